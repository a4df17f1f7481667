#include "tools/tool_window.h"

#include <string>

#include "base/sjis.h"

namespace tarn {

ToolWindow::ToolWindow(TextScreen& screen, WindowStack& windows, int x1, int y1, int x2, int y2,
                       std::string_view title, std::uint8_t titleColour, std::uint8_t frameColour, bool editMode)
    : screen_(screen), windows_(windows), editMode_(editMode) {
  hideCursor(screen_);
  setReverse(screen_, false);
  open_ = openWindow(screen_, windows_, static_cast<std::uint8_t>(x1), static_cast<std::uint8_t>(y1),
                     static_cast<std::uint8_t>(x2), static_cast<std::uint8_t>(y2), title, titleColour, frameColour);
  if (open_) clearWindow(screen_);
}

ToolWindow::~ToolWindow() {
  if (open_) closeWindow(screen_, windows_);
  if (editMode_) setReverse(screen_, true);
  showCursor(screen_);
}

void writeInWindow(TextScreen& screen, int x, int y, std::uint16_t colour, std::string_view text) {
  const int width = consoleWidth(screen);
  if (x < 1 || y < 1 || x > width || y > consoleHeight(screen)) return;
  const std::string cut = truncateText(text, static_cast<std::size_t>(width - x + 1));
  writeText(screen, screen.console.x1 + x, screen.console.y1 + y, colour, cut);
}

}  // namespace tarn
