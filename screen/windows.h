// The window stack: framed dialogues that pop up over the main screen and vanish without a trace.
//
// Each open window is one WindowNode on the stack. When it opens it keeps the console state it hides
// (console window, cursor, text colour) and a copy of every cell it covers, widened by one column on
// each side so that a double-width character cut by the frame comes back whole. Closing the top window
// puts those cells back exactly and gives the console state back. The top window is the active one:
// its frame has rounded corners; a window below it is redrawn with rounded corners and its title in
// the frame colour while it is covered, and with square corners and its own title colour again when it
// becomes the top.
//
// Coordinates: openWindow takes an absolute rectangle, 1-based, frame included. drawFrame, writeClipped
// and fillClipped work on the current console window, with window-relative 1-based positions.
#pragma once

#include "screen/text_screen.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// The console state that a window hides and gives back when it closes.
struct WindowState {
  uint8_t x1 = 0, y1 = 0;  // top-left corner of the console window, 0-based absolute
  uint8_t x2 = 79, y2 = 24;  // bottom-right corner, 0-based absolute
  uint8_t cursorX = 1, cursorY = 1;  // cursor, 1-based inside that window
  uint8_t colour = 0;  // low byte of the console's text colour
};

// One open window: what it hides and how its frame is drawn.
struct WindowNode {
  std::unique_ptr<WindowNode> previous;  // the window below; null for the lowest
  WindowState saved;                     // console state taken when this window opened
  std::string title;                     // frame title, at most kMaxTitle bytes
  uint8_t titleColour = 0;               // frame colour of the title
  uint8_t frameColour = 0;               // frame colour of the frame
  std::vector<uint8_t> savedArea;        // the covered cells, as saveArea lays them out
  // The window's rectangle, absolute and 1-based, frame included: closing and redrawing the frame use
  // it, so a dialogue that leaves the console window changed cannot make the wrong cells come back.
  uint8_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The window stack; top is null while no window is open.
struct WindowStack {
  std::unique_ptr<WindowNode> top;
};

inline constexpr std::size_t kMaxTitle = 63;

// A frame character set: top-left, top edge, top-right, left edge, right edge, bottom-left,
// bottom edge, bottom-right (single-byte graphic characters).
using FrameSet = std::array<uint8_t, 8>;
inline constexpr FrameSet kSquareFrameSet = {0x98, 0x95, 0x99, 0x96, 0x96, 0x9A, 0x95, 0x9B};
inline constexpr FrameSet kRoundedFrameSet = {0x9C, 0x95, 0x9D, 0x96, 0x96, 0x9E, 0x95, 0x9F};

// The console state as a window keeps it.
WindowState windowState(const TextScreen& screen);

// Opens a window on the absolute rectangle (x1, y1)-(x2, y2), 1-based with the frame included: saves
// what it covers, draws a rounded frame with the title (cut to 63 bytes) and makes the console window
// its inside, cursor at (1, 1). The inside is not cleared. A window already open is redrawn as covered.
// A rectangle off the screen, crossed, or too small to have an inside opens nothing and leaves the
// screen, the console and the stack as they were: the result is false and the caller must not call
// closeWindow for it (that would close the window below).
bool openWindow(TextScreen& screen, WindowStack& stack, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                std::string_view title, uint8_t titleColour, uint8_t frameColour);

// True when the main page is on show and no window covers it: the indicators that every key wait draws
// straight into the page on show draw only then (not over a window, nor on the sub-screen's page).
bool mainScreenUncovered(const TextScreen& screen, const WindowStack& stack);

// Closes the top window: the cells it covered come back, the console state taken when it opened is
// restored (text colour low byte only: reverse and the other high bits are off), and the window below,
// if any, becomes active again with a square frame. Does nothing when no window is open.
void closeWindow(TextScreen& screen, WindowStack& stack);

// Frames the current console window with the given set and centres the title (cut to fit) on the top
// edge, then shrinks the console window to its inside with the cursor at (1, 1).
void drawFrame(TextScreen& screen, std::string_view title, const FrameSet& set, uint8_t titleColour,
               uint8_t frameColour);

// Widens the console window by one cell on every side (back from a frame's inside to the frame).
void unframe(TextScreen& screen);

// Bytes needed by saveArea for the current console window: (width + 2) x height x 4, whether or not
// the widening is cut at the screen edge.
uint16_t areaSize(const TextScreen& screen);

// Copies the cells of the current console window, widened by one column on each side (kept within
// columns 1..80), into `buffer` (resized to areaSize). Row by row: the 16-bit character codes of the
// row, then its attributes, two bytes each, low byte first.
void saveArea(const TextScreen& screen, std::vector<uint8_t>& buffer);

// Puts back cells saved by saveArea on the same console window. A buffer of the wrong size is ignored.
void restoreArea(TextScreen& screen, const std::vector<uint8_t>& buffer);

// Writes the bytes of text as single-byte characters from the window-relative (x, y) in a frame
// colour; nothing when (x, y) lies outside the console window; cut at the window's right edge.
void writeClipped(TextScreen& screen, int x, int y, std::string_view text, uint8_t colour);

// Writes ch count times from the window-relative (x, y), clipped like writeClipped.
void fillClipped(TextScreen& screen, int x, int y, int count, uint8_t ch, uint8_t colour);

}  // namespace tarn
