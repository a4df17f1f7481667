#include "tools/sub_screen.h"

#include <algorithm>

#include "base/sjis.h"

namespace tarn {

namespace {

// One line of the file as it is shown: CR dropped, tabs expanded to the next multiple of 8 columns.
std::string shownLine(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\r') continue;
    if (c == '\t') {
      out.append(8 - out.size() % 8, ' ');
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string subScreenPage(const BlockReader& read) {
  std::string page;
  std::size_t lineLength = 0;
  int lines = 0;
  char block[16384];
  while (lines < kScreenRows) {
    const std::size_t n = read(block, sizeof block);
    if (n == 0) break;
    for (std::size_t i = 0; i < n && lines < kScreenRows; ++i) {
      if (block[i] == '\n') {
        page += '\n';
        lineLength = 0;
        ++lines;
      } else if (lineLength++ <= kSubScreenLineCap) {
        page += block[i];
      }
    }
  }
  return page;
}

void fillSubScreen(TextScreen& s, std::string_view text) {
  // The first 25 lines, each cut far past column 80 (back to an ASCII byte, so no character is cut in
  // half), so an endless file or line costs no more than the page shows.
  constexpr std::size_t kLineCap = kSubScreenLineCap;
  std::string shown;
  for (int row = 0; row < kScreenRows && !text.empty(); ++row) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, std::min(end, kLineCap)));
    if ((end == std::string_view::npos ? text.size() : end) > kLineCap)
      while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0x80)) line.pop_back();
    shown += line + "\n";
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  const std::string sjisText = textToSjis(shown);
  const int page = s.activePage;
  showPage(s, 1);
  clearPage(s);
  std::string_view rest = sjisText;
  for (int row = 1; row <= kScreenRows && !rest.empty(); ++row) {
    const std::size_t end = rest.find('\n');
    writeText(s, 1, row, 7, shownLine(rest.substr(0, end)));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  showPage(s, page);
}

void showSubScreen(Wait& wait, SubScreenState& state, const std::string& fileName,
                   const SubScreenReader& read) {
  TextScreen& s = *wait.page;
  if (!state.filled) {
    const SubScreenFile file = read(fileName);
    fillSubScreen(s, file.problem.empty() ? file.bytes : fileName + " が読めません\n(" + file.problem + ")\n");
    state.filled = true;
  }
  const bool cursor = s.console.cursorVisible;
  hideCursor(s);
  showPage(s, 1);
  waitKey(wait);
  showPage(s, 0);
  if (cursor) showCursor(s);
}

}  // namespace tarn
