#include "tools/sub_screen.h"

#include <algorithm>

#include "device/host_files.h"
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

// The first 25 lines of the file, each cut at 1024 bytes (far past column 80) and then back to its last
// ASCII byte when the cut fell inside a character. A missing file gives an empty page; anything else
// under the name that cannot be read (a folder, a FIFO, a device) gives the page its reason.
std::string readSubScreenFile(const std::string& fileName) {
  constexpr std::size_t kLineCap = 1024;
  const FileRead file = readWholeFile(fileName);
  if (file.state == FileState::kMissing) return {};
  if (file.state != FileState::kRead) return fileName + " が読めません\n(" + file.problem + ")\n";
  std::string_view rest = file.bytes;
  std::string text;
  for (int row = 0; row < kScreenRows && !rest.empty(); ++row) {
    const std::size_t end = rest.find('\n');
    std::string line(rest.substr(0, std::min(end, kLineCap)));
    const bool cut = end != std::string_view::npos ? end > kLineCap : rest.size() > kLineCap;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (cut && !line.empty() && (static_cast<unsigned char>(line.back()) & 0x80)) line.pop_back();
    text += line + "\n";
  }
  return text;
}

}  // namespace

void fillSubScreen(TextScreen& s, std::string_view text) {
  const int page = s.activePage;
  showPage(s, 1);
  clearPage(s);
  const std::string sjisText = textToSjis(text);
  std::string_view rest = sjisText;
  for (int row = 1; row <= kScreenRows && !rest.empty(); ++row) {
    const std::size_t end = rest.find('\n');
    writeText(s, 1, row, 7, shownLine(rest.substr(0, end)));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  showPage(s, page);
}

void showSubScreen(TextScreen& s, Keyboard& keyboard, SubScreenState& state, const std::string& fileName) {
  if (!state.filled) {
    fillSubScreen(s, readSubScreenFile(fileName));
    state.filled = true;
  }
  const bool cursor = s.console.cursorVisible;
  hideCursor(s);
  showPage(s, 1);
  waitKey(keyboard);
  showPage(s, 0);
  if (cursor) showCursor(s);
}

}  // namespace tarn
