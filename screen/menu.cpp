#include "screen/menu.h"

#include "base/sjis.h"

#include <algorithm>
#include <vector>

namespace tarn {

std::string_view menuTitle(uint16_t id) {
  switch (id) {
    case 1: return "Main";
    case 2: return "Band";
    case 3: return "Mode";
    default: return "";
  }
}

namespace {

constexpr uint8_t kMenuColour = 4;  // green frame and title

void writeEntry(TextScreen& s, const std::vector<std::string>& list, int i, bool highlighted) {
  setReverse(s, highlighted);
  gotoXY(s, 1, i);
  writeString(s, list[static_cast<std::size_t>(i - 1)]);
  setReverse(s, false);
}

}  // namespace

uint16_t menuSelect(Wait& wait, MenuSelections& selections,
                    uint16_t id, std::span<const std::string> entries, uint8_t x, uint8_t y,
                    bool reverseAfter) {
  TextScreen& s = *wait.page;
  WindowStack& stack = wait.windows;
  std::vector<std::string> list;
  for (const std::string& e : entries) {
    if (e.empty() || list.size() == static_cast<std::size_t>(kMenuEntries)) break;
    list.push_back(truncateText(e, kMenuEntryLength));
  }
  const int n = static_cast<int>(list.size());
  if (n == 0) return 0;
  const bool remembers = id >= 1 && id <= kMenuIds;
  int cur = remembers ? selections.remembered[id - 1] : 1;
  if (cur < 1 || cur > n) cur = 1;
  int w = 0;
  for (const std::string& e : list) w = std::max(w, static_cast<int>(e.size()));

  const bool savedDoubleByte = doubleByteMode(s);
  setDoubleByteMode(s, true);
  setReverse(s, false);
  hideCursor(s);
  const bool shown = openWindow(s, stack, x, y, static_cast<uint8_t>(std::min(x + w + 2, 255)),
                                static_cast<uint8_t>(std::min(y + n + 1, 255)), menuTitle(id), kMenuColour,
                                kMenuColour);
  if (shown) {
    clearWindow(s);
    for (int i = 1; i <= n; ++i) writeEntry(s, list, i, false);
    writeEntry(s, list, cur, true);
    for (;;) {
      const KeyCode k = waitKey(wait);
      if (k == key::esc) {
        cur = 0;
      } else if (k == key::up) {
        writeEntry(s, list, cur, false);
        cur = cur == 1 ? n : cur - 1;
        writeEntry(s, list, cur, true);
      } else if (k == key::down) {
        writeEntry(s, list, cur, false);
        cur = cur == n ? 1 : cur + 1;
        writeEntry(s, list, cur, true);
      }
      if (characterOf(k) == 0x0D || cur == 0) break;
    }
  } else {
    cur = 0;  // a menu that does not fit on the screen cannot be shown, so nothing is chosen
  }
  if (cur != 0 && remembers) selections.remembered[id - 1] = static_cast<uint16_t>(cur);
  if (shown) closeWindow(s, stack);
  setDoubleByteMode(s, savedDoubleByte);
  if (reverseAfter) setReverse(s, true);
  showCursor(s);
  return static_cast<uint16_t>(cur);
}

bool noticeWindow(Wait& wait, uint8_t x1, uint8_t y1, uint8_t x2,
                  uint8_t y2, std::string_view title, std::string_view message, uint8_t titleColour,
                  uint8_t frameColour) {
  TextScreen& s = *wait.page;
  WindowStack& stack = wait.windows;
  hideCursor(s);
  const bool shown = openWindow(s, stack, x1, y1, x2, y2, title, titleColour, frameColour);
  if (shown) {
    clearWindow(s);
    writeString(s, message);
  }
  const bool escaped = waitAnyKey(wait);
  if (shown) closeWindow(s, stack);
  showCursor(s);
  return escaped;
}

void invalidNumberNotice(Wait& wait) {
  TextScreen& s = *wait.page;
  saveRow(s, 24);
  writeAt(s, 2, 24, kAttrYellow, "Invalid");
  writeAt(s, 10, 24, kAttrYellow, "number");
  waitAnyKey(wait);
  restoreRow(s, 24);
}

}  // namespace tarn
