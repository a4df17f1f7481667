#include "screen/windows.h"

#include "base/runtime_error.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace tarn {
namespace {

// The console window set again from 0-based corners (setConsoleWindow takes 1-based ones).
void setWindow0(TextScreen& s, int x1, int y1, int x2, int y2) { setConsoleWindow(s, x1 + 1, y1 + 1, x2 + 1, y2 + 1); }

// Redraws the frame of window `node`; the console window is its inside afterwards, cursor at (1, 1).
void reframe(TextScreen& s, const WindowNode& node, const FrameSet& set, uint8_t titleColour) {
  setConsoleWindow(s, node.x1, node.y1, node.x2, node.y2);
  drawFrame(s, node.title, set, titleColour, node.frameColour);
}

// Columns of one saved row: x1 - 1 .. x2 + 1 (0-based), kept on the screen.
struct SavedColumns {
  int first, last;
};
SavedColumns savedColumns(const ConsoleState& c) {
  return {std::max(c.x1 - 1, 0), std::min(c.x2 + 1, kScreenColumns - 1)};
}

}  // namespace

WindowState windowState(const TextScreen& s) {
  const ConsoleState& c = s.console;
  WindowState w;
  w.x1 = static_cast<uint8_t>(c.x1);
  w.y1 = static_cast<uint8_t>(c.y1);
  w.x2 = static_cast<uint8_t>(c.x2);
  w.y2 = static_cast<uint8_t>(c.y2);
  w.cursorX = static_cast<uint8_t>(c.cursorX);
  w.cursorY = static_cast<uint8_t>(c.cursorY);
  w.colour = static_cast<uint8_t>(c.textColour & 0xFF);
  return w;
}

void unframe(TextScreen& s) {
  const ConsoleState& c = s.console;
  setWindow0(s, c.x1 - 1, c.y1 - 1, c.x2 + 1, c.y2 + 1);
}

uint16_t areaSize(const TextScreen& s) {
  return static_cast<uint16_t>((consoleWidth(s) + 2) * consoleHeight(s) * 4);
}

void saveArea(const TextScreen& s, std::vector<uint8_t>& buffer) {
  buffer.assign(areaSize(s), 0);
  const ConsoleState& c = s.console;
  const TextPage& page = activeCells(s);
  const SavedColumns cols = savedColumns(c);
  std::size_t at = 0;
  for (int row = c.y1; row <= c.y2; ++row) {
    for (int col = cols.first; col <= cols.last; ++col) {
      const uint16_t code = page[row * kScreenColumns + col].code;
      buffer[at++] = static_cast<uint8_t>(code & 0xFF);
      buffer[at++] = static_cast<uint8_t>(code >> 8);
    }
    for (int col = cols.first; col <= cols.last; ++col) {
      buffer[at++] = page[row * kScreenColumns + col].attribute;
      buffer[at++] = 0;
    }
  }
}

void restoreArea(TextScreen& s, const std::vector<uint8_t>& buffer) {
  if (buffer.size() != areaSize(s)) return;
  const ConsoleState& c = s.console;
  TextPage& page = activeCells(s);
  const SavedColumns cols = savedColumns(c);
  std::size_t at = 0;
  for (int row = c.y1; row <= c.y2; ++row) {
    for (int col = cols.first; col <= cols.last; ++col) {
      page[row * kScreenColumns + col].code = static_cast<uint16_t>(buffer[at] | (buffer[at + 1] << 8));
      at += 2;
    }
    for (int col = cols.first; col <= cols.last; ++col) {
      page[row * kScreenColumns + col].attribute = buffer[at];
      at += 2;
    }
  }
}

void fillClipped(TextScreen& s, int x, int y, int count, uint8_t ch, uint8_t colour) {
  const int width = consoleWidth(s);
  if (x < 1 || x > width || y < 1 || y > consoleHeight(s) || count <= 0) return;
  const int n = std::min(count, width - x + 1);
  const uint8_t attribute = frameColourToAttribute(colour);
  for (int i = 0; i < n; ++i) putCell(s, s.console.x1 + x + i, s.console.y1 + y, attribute, ch);
}

void writeClipped(TextScreen& s, int x, int y, std::string_view text, uint8_t colour) {
  const int width = consoleWidth(s);
  if (x < 1 || x > width || y < 1 || y > consoleHeight(s)) return;
  const int n = std::min(static_cast<int>(text.size()), width - x + 1);
  const uint8_t attribute = frameColourToAttribute(colour);
  for (int i = 0; i < n; ++i) {
    putCell(s, s.console.x1 + x + i, s.console.y1 + y, attribute, static_cast<uint8_t>(text[i]));
  }
}

void drawFrame(TextScreen& s, std::string_view title, const FrameSet& set, uint8_t titleColour,
               uint8_t frameColour) {
  const int w = consoleWidth(s);
  const int h = consoleHeight(s);
  fillClipped(s, 1, 1, 1, set[0], frameColour);
  fillClipped(s, 2, 1, w - 2, set[1], frameColour);
  fillClipped(s, w, 1, 1, set[2], frameColour);
  const std::string_view shown = title.substr(0, static_cast<std::size_t>(std::max(w - 2, 0)));
  writeClipped(s, (w - static_cast<int>(shown.size())) / 2 + 1, 1, shown, titleColour);
  for (int r = 2; r <= h - 1; ++r) {
    fillClipped(s, 1, r, 1, set[3], frameColour);
    fillClipped(s, w, r, 1, set[4], frameColour);
  }
  fillClipped(s, 1, h, 1, set[5], frameColour);
  fillClipped(s, 2, h, w - 2, set[6], frameColour);
  fillClipped(s, w, h, 1, set[7], frameColour);
  const ConsoleState& c = s.console;
  setWindow0(s, c.x1 + 1, c.y1 + 1, c.x2 - 1, c.y2 - 1);
  gotoXY(s, 1, 1);
}

namespace {

// The node, its title copy and its saved area come from the heap; running out of it ends the program
// through the run-time error report.
std::unique_ptr<WindowNode> newNode(std::string_view title) {
  try {
    auto node = std::make_unique<WindowNode>();
    node->title = std::string(title.substr(0, kMaxTitle));
    return node;
  } catch (const std::bad_alloc&) {
    throwRuntimeError(ENOMEM, "openWindow");
  }
}

}  // namespace

bool openWindow(TextScreen& s, WindowStack& stack, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2,
                std::string_view title, uint8_t titleColour, uint8_t frameColour) {
  // A window needs a frame on the screen around at least one inside cell.
  const bool valid = x1 >= 1 && y1 >= 1 && x2 <= kScreenColumns && y2 <= kScreenRows && x1 + 2 <= x2 &&
                     y1 + 2 <= y2;
  if (!valid) return false;
  std::unique_ptr<WindowNode> node = newNode(title);
  node->titleColour = titleColour;
  node->frameColour = frameColour;
  if (stack.top) reframe(s, *stack.top, kRoundedFrameSet, stack.top->frameColour);
  node->saved = windowState(s);
  node->x1 = x1;
  node->y1 = y1;
  node->x2 = x2;
  node->y2 = y2;
  setConsoleWindow(s, x1, y1, x2, y2);
  try {
    saveArea(s, node->savedArea);
  } catch (const std::bad_alloc&) {
    throwRuntimeError(ENOMEM, "openWindow");
  }
  drawFrame(s, node->title, kRoundedFrameSet, titleColour, frameColour);
  node->previous = std::move(stack.top);
  stack.top = std::move(node);
  return true;
}

void closeWindow(TextScreen& s, WindowStack& stack) {
  if (!stack.top) return;
  std::unique_ptr<WindowNode> node = std::move(stack.top);
  setConsoleWindow(s, node->x1, node->y1, node->x2, node->y2);
  restoreArea(s, node->savedArea);
  const WindowState& saved = node->saved;
  setWindow0(s, saved.x1, saved.y1, saved.x2, saved.y2);
  gotoXY(s, saved.cursorX, saved.cursorY);
  setTextAttribute(s, saved.colour);
  stack.top = std::move(node->previous);
  node.reset();
  if (stack.top) reframe(s, *stack.top, kSquareFrameSet, stack.top->titleColour);
}

bool mainScreenUncovered(const TextScreen& screen, const WindowStack& stack) {
  return screen.activePage == 0 && stack.top == nullptr;
}

}  // namespace tarn
