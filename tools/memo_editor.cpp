#include "tools/memo_editor.h"

#include <algorithm>

#include "base/sjis.h"
#include "screen/line_input.h"
#include "tools/tool_window.h"

namespace tarn {

namespace {

// The console's double-byte mode on while a window of this module is open, the former state back.
class DoubleByteOn {
 public:
  explicit DoubleByteOn(TextScreen& s) : s_(s), was_(doubleByteMode(s)) { setDoubleByteMode(s, true); }
  ~DoubleByteOn() { setDoubleByteMode(s_, was_); }
  DoubleByteOn(const DoubleByteOn&) = delete;
  DoubleByteOn& operator=(const DoubleByteOn&) = delete;

 private:
  TextScreen& s_;
  bool was_;
};

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

bool editMemo(Wait& wait, LogStore& log, QsoRecord& qso, bool editMode) {
  TextScreen& s = *wait.page;
  WindowStack& windows = wait.windows;
  DoubleByteOn doubleByte(s);
  ToolWindow window(s, windows, 3, 8, 78, 10, "Memo", 4, 4, editMode);
  if (!window.open()) return false;
  openMemoFile(log);   // the record count as the file holds it
  if (qso.memoNo > log.memoCount) {
    static const std::string kBroken = sjis("メモデータがおかしいです。メモを初期化してください。");
    writeInWindow(s, 1, 1, 7, kBroken);
    waitAnyKey(wait);
    return false;
  }
  const std::string old = qso.memoNo >= 1 ? readMemo(log, qso.memoNo) : std::string();
  std::string typed;
  bool escaped = false;
  showCursor(s);
  lineInput(wait, 1, 1, 73, InputGroups{}, old, typed, escaped);
  if (escaped || typed == old) return false;
  qso.memoNo = static_cast<std::int16_t>(appendMemo(log, typed));
  return true;
}

std::string scratchLine(std::string_view typed) {
  std::array<std::string, 3> words;
  std::size_t word = 0;
  bool afterWord = false;
  for (std::size_t i = 0; i < typed.size() && word < words.size(); ++i) {
    const char c = typed[i];
    if (c == ' ' || c == ',') {
      if (afterWord || i == 0) ++word;
      afterWord = false;
    } else {
      words[word] += c;
      afterWord = true;
    }
  }
  return " " + padded(words[0], 7) + padded(words[1], 12) + padded(words[2], 9);
}

void noteScratchLine(ScratchSheet& sheet, std::string line) {
  auto empty = std::find_if(sheet.slots.begin() + 1, sheet.slots.end(), [](const std::string& l) { return l.empty(); });
  if (empty == sheet.slots.end()) {
    std::rotate(sheet.slots.begin() + 1, sheet.slots.begin() + 2, sheet.slots.end());
    empty = sheet.slots.end() - 1;
  }
  *empty = std::move(line);
}

void copyScratchLine(const std::string& line, QsoRecord& qso) {
  for (std::size_t i = 0; i < qso.call.size(); ++i) qso.call[i] = i + 8 < line.size() ? line[i + 8] : ' ';
  for (std::size_t i = 0; i < qso.exchange.size() && i + 20 < line.size(); ++i) qso.exchange[i] = line[i + 20];
}

std::string scratchFrequency(std::int64_t hz) {
  if (hz < 1000) return {};
  std::string kHz = std::to_string(hz / 1000);
  return kHz.size() <= 7 ? kHz : std::string();
}

bool showScratchSheet(Wait& wait, ScratchSheet& sheet, QsoRecord& qso,
                      bool editMode, std::string_view frequency) {
  TextScreen& s = *wait.page;
  WindowStack& windows = wait.windows;
  DoubleByteOn doubleByte(s);
  int n = 0;
  std::size_t w = 0;
  while (n < kScratchSlots && !sheet.slots[static_cast<std::size_t>(n)].empty())
    w = std::max(w, sheet.slots[static_cast<std::size_t>(n++)].size());
  int cur = 1;
  {
    ToolWindow window(s, windows, 42, 3, 44 + static_cast<int>(w), 4 + n, "Scratch Sheet", 4, 4, editMode);
    if (!window.open()) return false;
    auto row = [&](int i, bool highlighted) {
      writeInWindow(s, 1, i, highlighted ? (kTextReverse | 7) : 7, sheet.slots[static_cast<std::size_t>(i - 1)]);
    };
    for (int i = 1; i <= n; ++i) row(i, i == cur);
    while (true) {
      const KeyCode k = waitKey(wait);
      if (k == key::esc) {
        cur = 0;
        break;
      }
      if (k == key::up || k == key::down) {
        row(cur, false);
        cur = k == key::up ? (cur == 1 ? n : cur - 1) : (cur == n ? 1 : cur + 1);
        row(cur, true);
      }
      if (characterOf(k) == '\r') break;
    }
    if (cur == 1) {
      ToolWindow input(s, windows, 47, 18, 78, 20, "", 4, 4, editMode);
      if (input.open()) {
        writeAt(s, 48, 18, kAttrYellow, "freq");
        writeAt(s, 56, 18, kAttrYellow, "call");
        writeAt(s, 66, 18, kAttrYellow, "exchange");
        const std::string offered = frequency.empty() ? std::string() : std::string(frequency) + " ";
        std::string typed;
        bool escaped = false;
        showCursor(s);
        // The line takes "," besides the groups: it separates the words as a space does.
        lineInput(wait, 1, 1, 28, InputGroups{.others = ","}, offered, typed, escaped,
                  static_cast<int>(offered.size()) + 1);
        if (!escaped) noteScratchLine(sheet, scratchLine(typed));
      }
    } else if (cur > 1) {
      copyScratchLine(sheet.slots[static_cast<std::size_t>(cur - 1)], qso);
    }
  }
  return cur > 1;
}

}  // namespace tarn
