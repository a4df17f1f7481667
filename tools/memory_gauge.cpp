#include "tools/memory_gauge.h"

#include "tools/tool_window.h"

namespace tarn {

namespace {

constexpr std::uint16_t kWhite = 7, kYellow = 14;

}  // namespace

std::uint64_t qsosThatFit(std::uint64_t available, double perQso) {
  if (!(perQso > 0)) return 0;
  return static_cast<std::uint64_t>(static_cast<double>(available) / perQso);
}

void drawMemoryGauge(TextScreen& s, std::uint64_t available, std::uint64_t qsos) {
  struct Word {
    std::string text;
    std::uint16_t colour;
  };
  const Word words[] = {{std::to_string(available), kWhite}, {"bytes", kWhite}, {"available", kWhite},
                        {"for", kWhite}, {std::to_string(qsos), kYellow}, {"more", kWhite}, {"QSOs", kWhite}};
  const int width = consoleWidth(s);
  gotoXY(s, 2, 2);
  bool first = true;
  for (const Word& w : words) {
    // A word that would run past the window's edge starts the next row instead of its blank.
    const bool fits = whereX(s) + static_cast<int>(w.text.size()) + (first ? 0 : 1) - 1 <= width;
    if (!fits && !first && whereY(s) < consoleHeight(s)) {
      gotoXY(s, 2, whereY(s) + 1);
    } else if (!first) {
      setTextColour(s, kWhite);
      writeString(s, " ");
    }
    setTextColour(s, w.colour);
    writeString(s, w.text);
    first = false;
  }
  setTextColour(s, kWhite);
}

void showMemoryGauge(Wait& wait, FreeMemory& memory,
                     double perQso, bool editMode) {
  TextScreen& screen = *wait.page;
  WindowStack& windows = wait.windows;
  ToolWindow window(screen, windows, 20, 5, 66, 9, "Memory Left", 10, 10, editMode);
  if (!window.open()) return;
  const std::uint64_t available = memory.bytesAvailable();
  drawMemoryGauge(screen, available, qsosThatFit(available, perQso));
  waitKey(wait);
}

}  // namespace tarn
