#include "tools/super_check.h"

#include <algorithm>

#include "base/sjis.h"
#include "tools/tool_window.h"

namespace tarn {

namespace {

constexpr std::uint8_t kPanelText = 0xE1;   // the panels' lines
constexpr std::uint8_t kPanelHint = 0xC1;   // the closing hint on the bottom frame row

}  // namespace

ScpList loadScpList(std::string_view fileBytes) {
  const std::string text = textToSjis(fileBytes);
  ScpList list;
  list.text.reserve(text.size());
  list.starts.reserve(text.size() / 8 + 2);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && (line.front() == ';' || line.front() == '#')) continue;
    list.text.append(line.substr(0, kScpEntryWidth));
    list.starts.push_back(static_cast<std::uint32_t>(list.text.size()));
  }
  return list;
}

bool wildMatch(std::string_view pattern, std::string_view candidate) {
  if (pattern.find('?') == std::string_view::npos) return candidate.find(pattern) != std::string_view::npos;
  if (pattern.size() > candidate.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != candidate[i]) return false;
  return true;
}

std::string partialCall(const QsoRecord& q) {
  std::string out(1, q.call[0]);
  for (std::size_t i = 1; i < q.call.size() && q.call[i] != ' '; ++i) out += q.call[i];
  return out;
}

void showSuperCheck(Wait& wait, const ScpList& list,
                    const QsoRecord& qso, bool editMode) {
  TextScreen& s = *wait.page;
  WindowStack& windows = wait.windows;
  const std::string typed = partialCall(qso);
  ToolWindow window(s, windows, 13, 3, 78, 17, "Super Check Partial", 2, 2, editMode);
  if (!window.open()) return;
  int count = 0;
  int column = 1;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const std::string_view e = list.entry(k);
    if (e.find(typed) == std::string_view::npos) continue;
    ++count;
    if (count == 13 && column < 3) {
      count = 1;
      ++column;
    } else if (count == 13) {
      writeInWindow(s, 2, 13, 2, "Hit any key, ESC to quit");
      if (waitAnyKey(wait)) return;
      clearWindow(s);
      count = 1;
      column = 1;
    }
    writeInWindow(s, 21 * column - 19, count, 7, e);
  }
  writeInWindow(s, 2, 13, 7, "Hit any key");
  waitAnyKey(wait);
  clearWindow(s);
}

void SuperCheckPanel::draw(const QsoRecord& q) {
  KeptConsole kept(screen_);
  setConsoleWindow(screen_, 3, 3, 26, 20);
  drawFrame(screen_, "SuperCheck2", kRoundedFrameSet, 2, 2);
  writeAt(screen_, 7, 20, kPanelHint, "Shift");
  writeAt(screen_, 13, 20, kPanelHint, "NFER");
  writeAt(screen_, 18, 20, kPanelHint, "to");
  writeAt(screen_, 21, 20, kPanelHint, "close");
  for (int y = 4; y <= 19; ++y)
    for (int x = 4; x <= 25; ++x) putCell(screen_, x, y, kPanelText, ' ');
  const std::string typed = partialCall(q);
  if (typed == " ") return;
  int count = 0;
  for (std::size_t k = 0; k < list_.size() && count < 16; ++k) {
    const std::string_view e = list_.entry(k);
    if (!wildMatch(typed, e)) continue;
    ++count;
    writeAt(screen_, 5, count + 3, kPanelText, e.substr(0, 21));
  }
}

}  // namespace tarn
