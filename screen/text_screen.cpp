// Cell writers and the console on the two text pages. Every write goes through cellAt or a row span
// checked against the 80 x 25 cells, so no argument can reach outside the arrays.
#include "screen/text_screen.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "base/sjis.h"

namespace tarn {

namespace {

bool onScreen(int x, int y) { return x >= 1 && x <= kScreenColumns && y >= 1 && y <= kScreenRows; }
std::size_t indexOf(int x, int y) { return static_cast<std::size_t>((y - 1) * kScreenColumns + (x - 1)); }
constexpr TextCell kBlank{0x20, kAttrWhite};

}  // namespace

TextPage& activeCells(TextScreen& s) { return s.pages[s.activePage == 1 ? 1 : 0]; }
const TextPage& activeCells(const TextScreen& s) { return s.pages[s.activePage == 1 ? 1 : 0]; }

TextCell* cellAt(TextScreen& s, int x, int y) {
  return onScreen(x, y) ? &activeCells(s)[indexOf(x, y)] : nullptr;
}
const TextCell* cellAt(const TextScreen& s, int x, int y) {
  return onScreen(x, y) ? &activeCells(s)[indexOf(x, y)] : nullptr;
}

void putCell(TextScreen& s, int x, int y, std::uint8_t attribute, std::uint8_t ch) {
  if (TextCell* c = cellAt(s, x, y)) *c = TextCell{ch, attribute};
}

void writeAt(TextScreen& s, int x, int y, std::uint8_t attribute, std::string_view text) {
  if (!onScreen(x, y)) return;
  text = text.substr(0, std::min<std::size_t>(255, static_cast<std::size_t>(kScreenColumns + 1 - x)));
  for (std::size_t i = 0; i < text.size(); ++i)
    putCell(s, x + static_cast<int>(i), y, attribute, static_cast<std::uint8_t>(text[i]));
}

void writeText(TextScreen& s, int x, int y, std::uint16_t colour, std::string_view text) {
  std::string t(text.substr(0, 255));
  if (t.empty() || !onScreen(x, y)) return;
  auto room = static_cast<std::size_t>(kScreenColumns + 1 - x);
  if (t.size() > room) t = truncateText(t, room);
  std::uint8_t attribute = textColourToAttribute(colour);
  std::size_t n = t.size();
  TextCell* row = cellAt(s, x, y);
  for (std::size_t i = 0; i < n;) {
    auto b1 = static_cast<std::uint8_t>(t[i]);
    auto b2 = i + 1 < n ? static_cast<std::uint8_t>(t[i + 1]) : 0;
    bool validSecond = i + 1 < n && b2 >= 0x40 && b2 <= 0xFC && b2 != 0x7F;
    if (isLeadByte(b1) && validSecond) {
      std::uint16_t jis = sjisToJis(b1, b2);
      row[i] = TextCell{leftHalfCode(jis), attribute};
      row[i + 1] = TextCell{rightHalfCode(jis), attribute};
      i += 2;
    } else {
      row[i] = TextCell{b1, attribute};
      i += 1;
    }
  }
}

void centerLine(TextScreen& s, std::string_view text) {
  int column = (consoleWidth(s) - static_cast<int>(text.size())) / 2 + 1;
  gotoXY(s, column, whereY(s));
  writeString(s, text);
}

void saveRow(TextScreen& s, int y) {
  if (y < 1 || y > kScreenRows) return;
  std::copy_n(&activeCells(s)[indexOf(1, y)], kScreenColumns, s.rowBuffer.begin());
}

void restoreRow(TextScreen& s, int y) {
  if (y < 1 || y > kScreenRows) return;
  std::copy_n(s.rowBuffer.begin(), kScreenColumns, &activeCells(s)[indexOf(1, y)]);
}

void scrollUp(TextScreen& s, int x1, int y1, int x2, int y2) {
  x1 = std::max(x1, 1);
  x2 = std::min(x2, kScreenColumns);
  y1 = std::max(y1, 1);
  y2 = std::min(y2, kScreenRows);
  if (x2 < x1 || y2 < 1 || y1 > kScreenRows) return;
  TextPage& p = activeCells(s);
  for (int r = y1; r < y2; ++r)
    for (int c = x1; c <= x2; ++c) p[indexOf(c, r)] = p[indexOf(c, r + 1)];
  for (int c = x1; c <= x2; ++c) p[indexOf(c, y2)] = kBlank;
}

void clearPage(TextScreen& s) { activeCells(s).fill(kBlank); }

// ---- Console ----

void setConsoleWindow(TextScreen& s, int x1, int y1, int x2, int y2) {
  if (!onScreen(x1, y1) || !onScreen(x2, y2) || x2 < x1 || y2 < y1) return;
  s.console.x1 = x1 - 1;
  s.console.y1 = y1 - 1;
  s.console.x2 = x2 - 1;
  s.console.y2 = y2 - 1;
  s.console.cursorX = 1;
  s.console.cursorY = 1;
  s.console.pendingLead = 0;
}

int consoleWidth(const TextScreen& s) { return s.console.x2 - s.console.x1 + 1; }
int consoleHeight(const TextScreen& s) { return s.console.y2 - s.console.y1 + 1; }

void gotoXY(TextScreen& s, int x, int y) {
  if (x < 1 || y < 1 || x > consoleWidth(s) || y > consoleHeight(s)) return;
  s.console.cursorX = x;
  s.console.cursorY = y;
  s.console.pendingLead = 0;
}

int whereX(const TextScreen& s) { return s.console.cursorX; }
int whereY(const TextScreen& s) { return s.console.cursorY; }

namespace {

// The console's corners as set by the window stack may be anything; every row span is clipped here.
struct Span {
  int left, right, top, bottom;  // absolute 1-based, clipped to the screen
  bool empty() const { return right < left || bottom < top; }
};

Span windowSpan(const TextScreen& s) {
  return Span{std::max(s.console.x1 + 1, 1), std::min(s.console.x2 + 1, kScreenColumns),
              std::max(s.console.y1 + 1, 1), std::min(s.console.y2 + 1, kScreenRows)};
}

TextCell blankCell(const TextScreen& s) { return TextCell{0x20, consoleAttribute(s.console.textColour)}; }

void fillRow(TextScreen& s, const Span& w, int y, TextCell cell) {
  for (int x = w.left; x <= w.right; ++x)
    if (TextCell* c = cellAt(s, x, y)) *c = cell;
}

// Rows from `from` (absolute) to the window's bottom move up one; the bottom row becomes blank.
void shiftRowsUp(TextScreen& s, int from) {
  Span w = windowSpan(s);
  if (w.empty()) return;
  for (int y = std::max(from, w.top); y < w.bottom; ++y)
    for (int x = w.left; x <= w.right; ++x) *cellAt(s, x, y) = *cellAt(s, x, y + 1);
  if (from <= w.bottom) fillRow(s, w, w.bottom, blankCell(s));
}

void lineFeed(TextScreen& s) {
  if (s.console.cursorY < consoleHeight(s)) ++s.console.cursorY;
  else shiftRowsUp(s, s.console.y1 + 1);
}

// One character of `cells` cells (1 or 2) at the cursor, wrapping and scrolling as needed.
void putAtCursor(TextScreen& s, const TextCell* cells, int count) {
  ConsoleState& c = s.console;
  int width = consoleWidth(s);
  if (c.cursorX + count - 1 > width && c.cursorX > 1) {
    c.cursorX = 1;
    lineFeed(s);
  }
  for (int k = 0; k < count; ++k) {
    if (TextCell* cell = cellAt(s, c.x1 + c.cursorX + k, c.y1 + c.cursorY)) *cell = cells[k];
  }
  c.cursorX += count;
  if (c.cursorX > width) {
    c.cursorX = 1;
    lineFeed(s);
  }
}

// A lead byte still waiting for its second byte shows as a single-byte character.
void flushLead(TextScreen& s) {
  if (s.console.pendingLead == 0) return;
  TextCell single{s.console.pendingLead, consoleAttribute(s.console.textColour)};
  s.console.pendingLead = 0;
  putAtCursor(s, &single, 1);
}

void consoleByte(TextScreen& s, std::uint8_t b) {
  ConsoleState& c = s.console;
  std::uint8_t attribute = consoleAttribute(c.textColour);
  if (c.pendingLead != 0) {
    std::uint8_t lead = c.pendingLead;
    c.pendingLead = 0;
    if (b >= 0x40 && b <= 0xFC && b != 0x7F) {
      std::uint16_t jis = sjisToJis(lead, b);
      TextCell pair[2] = {{leftHalfCode(jis), attribute}, {rightHalfCode(jis), attribute}};
      putAtCursor(s, pair, 2);
      return;
    }
    TextCell single{lead, attribute};
    putAtCursor(s, &single, 1);
  }
  switch (b) {
    case 0x07: return;
    case 0x08:
      if (c.cursorX > 1) --c.cursorX;
      return;
    case 0x09: {  // to the next tab stop (every 8 columns of the window)
      TextCell blank{0x20, attribute};
      do putAtCursor(s, &blank, 1);
      while (c.cursorX > 1 && (c.cursorX - 1) % 8 != 0);
      return;
    }
    case 0x0A: lineFeed(s); return;
    case 0x0D: c.cursorX = 1; return;
    default: break;
  }
  if (c.doubleByteMode && isLeadByte(b)) {
    c.pendingLead = b;
    return;
  }
  TextCell single{b, attribute};
  putAtCursor(s, &single, 1);
}

}  // namespace

void clearWindow(TextScreen& s) {
  Span w = windowSpan(s);
  for (int y = w.top; y <= w.bottom; ++y) fillRow(s, w, y, blankCell(s));
  s.console.cursorX = 1;
  s.console.cursorY = 1;
  s.console.pendingLead = 0;
}

void deleteLine(TextScreen& s) { shiftRowsUp(s, s.console.y1 + s.console.cursorY); }

void writeString(TextScreen& s, std::string_view text) {
  for (char ch : text) consoleByte(s, static_cast<std::uint8_t>(ch));
}

void writeChar(TextScreen& s, char ch) { consoleByte(s, static_cast<std::uint8_t>(ch)); }

void writeNumber(TextScreen& s, long value) { writeString(s, std::to_string(value)); }

void newLine(TextScreen& s) {
  flushLead(s);
  s.console.cursorX = 1;
  lineFeed(s);
}

void writeLine(TextScreen& s, std::string_view text) {
  writeString(s, text);
  newLine(s);
}

void setTextColour(TextScreen& s, std::uint16_t colour) {
  constexpr std::uint16_t kBits = 0x000F | kTextBlink;
  s.console.textColour = static_cast<std::uint16_t>((s.console.textColour & ~kBits) | (colour & kBits));
}

void setTextAttribute(TextScreen& s, std::uint16_t textColour) { s.console.textColour = textColour; }

void setReverse(TextScreen& s, bool on) {
  s.console.textColour = static_cast<std::uint16_t>(on ? (s.console.textColour | kTextReverse)
                                                       : (s.console.textColour & ~kTextReverse));
}

void setSecret(TextScreen& s, bool on) {
  s.console.textColour = static_cast<std::uint16_t>(on ? (s.console.textColour | kTextSecret)
                                                       : (s.console.textColour & ~kTextSecret));
}

void hideCursor(TextScreen& s) { s.console.cursorVisible = false; }
void showCursor(TextScreen& s) { s.console.cursorVisible = true; }

void setDoubleByteMode(TextScreen& s, bool on) {
  if (!on) flushLead(s);
  s.console.doubleByteMode = on;
}

bool doubleByteMode(const TextScreen& s) { return s.console.doubleByteMode; }

void showPage(TextScreen& s, int page) {
  if (page == 0 || page == 1) s.activePage = page;
}

void presentScreen(TextScreen& s) {
  if (s.present) s.present(s);
}

void pauseMs(TextScreen& s, std::uint32_t ms) {
  presentScreen(s);
  if (s.sleepMs) s.sleepMs(ms);
  else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace tarn
