// The frame every operator tool runs in: a window of the window stack with the cursor hidden, reverse
// video off while it shows, and on the way out the window closed (the screen under it comes back cell
// for cell), reverse video on again when the tool was called from edit mode (edit mode draws its
// cursor line in reverse) and the cursor shown again.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {

class ToolWindow {
 public:
  // Opens the window (absolute rectangle, frame included) and clears its inside; `open()` tells
  // whether it opened.
  ToolWindow(TextScreen& screen, WindowStack& windows, int x1, int y1, int x2, int y2, std::string_view title,
             std::uint8_t titleColour, std::uint8_t frameColour, bool editMode);
  ~ToolWindow();
  ToolWindow(const ToolWindow&) = delete;
  ToolWindow& operator=(const ToolWindow&) = delete;
  bool open() const { return open_; }

 private:
  TextScreen& screen_;
  WindowStack& windows_;
  bool editMode_;
  bool open_;
};

// The frame colour of the tools' windows: green, title and frame alike.
inline constexpr std::uint8_t kToolFrameColour = 4;

// Writes Shift-JIS text at the window-relative (x, y) of the console window in the text colour,
// cut so that nothing lands past the window's right edge and no double-byte character is cut in half;
// nothing when (x, y) lies outside the window.
void writeInWindow(TextScreen& screen, int x, int y, std::uint16_t colour, std::string_view text);

}  // namespace tarn
