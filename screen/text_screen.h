// The 80 x 25 text screen: two pages of character cells, the direct cell writers and the console.
//
// Cells: the cell (x, y), x 1..80 from the left and y 1..25 from the top, has index (y-1)*80 + (x-1).
// A cell's 16-bit code is either a single-byte character (the byte itself, high byte 0: ASCII 0x20..0x7E,
// half-width katakana 0xA1..0xDF, graphic characters 0x80..0x9F and 0xE0..0xFF) or one half of a
// double-width JIS X 0208 character J1 J2: left cell low byte J1-0x20 and high byte J2, right cell the same
// with bit 7 of the low byte set. A double-width code never has a high byte of 0.
//
// Pages: page 0 is the main screen, page 1 the second screen (the sub-screen text). Every writer, direct
// or console, writes the page on show (`activePage`); switching pages leaves the other page as it was.
// The terminal device draws the page on show. Nothing here ever writes outside the cell arrays, whatever
// coordinates or lengths it is given: writes falling outside the 80 x 25 cells are dropped.
//
// The screen belongs to the main thread: other threads hand their data over and the main thread writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarn {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCells = kScreenColumns * kScreenRows;

// Screen attribute bits (as the display holds them).
inline constexpr std::uint8_t kAttrVisible = 0x01;    // clear: the cell is shown blank (secret)
inline constexpr std::uint8_t kAttrBlink = 0x02;
inline constexpr std::uint8_t kAttrReverse = 0x04;
inline constexpr std::uint8_t kAttrUnderline = 0x08;
inline constexpr std::uint8_t kAttrVerticalLine = 0x10;  // a line at the left of the cell
inline constexpr std::uint8_t kAttrColourMask = 0xE0;    // bits 5 blue, 6 red, 7 green
// The eight colours with the visible bit.
inline constexpr std::uint8_t kAttrBlack = 0x01, kAttrBlue = 0x21, kAttrRed = 0x41, kAttrMagenta = 0x61,
                              kAttrGreen = 0x81, kAttrCyan = 0xA1, kAttrYellow = 0xC1, kAttrWhite = 0xE1;

// Text colour bits (the console's 16-bit text attribute, also writeText's colour).
inline constexpr std::uint16_t kTextColourBits = 0x0007;  // 1 blue, 2 green, 4 red
inline constexpr std::uint16_t kTextBlink = 0x0100;
inline constexpr std::uint16_t kTextReverse = 0x0200;
inline constexpr std::uint16_t kTextUnderline = 0x0400;
inline constexpr std::uint16_t kTextVerticalLine = 0x0800;
inline constexpr std::uint16_t kTextSecret = 0x8000;

// Frame colour (window functions): bits 0..2 colour (1 blue, 2 red, 4 green), 4 blink, 5 reverse,
// 6 underline, 7 vertical line. Always gives a visible cell.
constexpr std::uint8_t frameColourToAttribute(std::uint8_t f) {
  return static_cast<std::uint8_t>(((f & 7) << 5) | ((f & 0xF0) >> 3) | 1);
}
// Text colour as writeText converts it (bit 15, secret, plays no part: always visible).
constexpr std::uint8_t textColourToAttribute(std::uint16_t t) {
  return static_cast<std::uint8_t>(((t & 1) << 5) | ((t & 2) << 6) | ((t & 4) << 4) | ((t & 0x0F00) >> 7) | 1);
}
// Text colour as console output shows it: as above, but secret (bit 15) gives an invisible cell.
constexpr std::uint8_t consoleAttribute(std::uint16_t t) {
  return static_cast<std::uint8_t>(textColourToAttribute(t) & ((t & kTextSecret) ? ~kAttrVisible : 0xFF));
}

struct TextCell {
  std::uint16_t code = 0x20;       // see the top of this file
  std::uint8_t attribute = kAttrWhite;
  friend bool operator==(const TextCell&, const TextCell&) = default;
};

// Cell codes of a double-width character given by its JIS X 0208 code (first byte high).
constexpr std::uint16_t leftHalfCode(std::uint16_t jis) {
  return static_cast<std::uint16_t>((((jis >> 8) - 0x20) & 0xFF) | ((jis & 0xFF) << 8));
}
constexpr std::uint16_t rightHalfCode(std::uint16_t jis) {
  return static_cast<std::uint16_t>(leftHalfCode(jis) | 0x80);
}
constexpr bool isDoubleWidthCode(std::uint16_t code) { return (code >> 8) != 0; }
constexpr bool isRightHalfCode(std::uint16_t code) { return isDoubleWidthCode(code) && (code & 0x80); }
// The JIS X 0208 code that a double-width cell (either half) stands for.
constexpr std::uint16_t cellJis(std::uint16_t code) {
  return static_cast<std::uint16_t>(((((code & 0x7F) + 0x20) & 0xFF) << 8) | (code >> 8));
}

using TextPage = std::array<TextCell, kScreenCells>;
using RowBuffer = std::array<TextCell, kScreenColumns>;

// The console: its window, cursor, colour and modes. Corners 0-based absolute (as the window stack keeps
// them); the cursor 1-based inside the window.
struct ConsoleState {
  int x1 = 0, y1 = 0, x2 = kScreenColumns - 1, y2 = kScreenRows - 1;
  int cursorX = 1, cursorY = 1;
  std::uint16_t textColour = 7;         // white
  bool cursorVisible = true;
  bool doubleByteMode = true;           // the console starts with it on
  std::uint8_t pendingLead = 0;         // a lead byte written alone, waiting for its second byte
};

struct TextScreen {
  std::array<TextPage, 2> pages{};
  int activePage = 0;                   // the page on show, 0 or 1; every writer writes it
  RowBuffer rowBuffer{};                // the one buffer of saveRow / restoreRow
  ConsoleState console;
  // Millisecond pause; empty means a real sleep. Tests put a fake here so they never sleep.
  std::function<void(std::uint32_t ms)> sleepMs;
  // Draws the page on the terminal; called by presentScreen (empty: nothing is drawn, as in tests).
  std::function<void(const TextScreen&)> present;
};

// The page on show.
TextPage& activeCells(TextScreen& s);
const TextPage& activeCells(const TextScreen& s);
// The cell (x, y) of the page on show, or nullptr outside the screen.
TextCell* cellAt(TextScreen& s, int x, int y);
const TextCell* cellAt(const TextScreen& s, int x, int y);

// ---- Direct cell writers: absolute 1-based coordinates, no console, no cursor movement. ----

// The cell (x, y) gets the single-byte character ch and the attribute.
void putCell(TextScreen& s, int x, int y, std::uint8_t attribute, std::uint8_t ch);
// Each byte of text becomes a single-byte character from (x, y) on, all with the attribute; cut at
// column 80 (and at 255 bytes); nothing when (x, y) is outside the screen.
void writeAt(TextScreen& s, int x, int y, std::uint8_t attribute, std::string_view text);
// Shift-JIS text with double-width characters from (x, y), clipped at column 80 without cutting a
// character; nothing when (x, y) is outside the screen. A lead byte without a valid second byte is
// written as a single-byte cell. All cells written get textColourToAttribute(colour).
void writeText(TextScreen& s, int x, int y, std::uint16_t colour, std::string_view text);
// Through the console: text centred on the cursor's row of the console window, in the text colour.
void centerLine(TextScreen& s, std::string_view text);
// Row y (whole cells) to and from the one row buffer.
void saveRow(TextScreen& s, int y);
void restoreRow(TextScreen& s, int y);
// Moves the rectangle (x1, y1)-(x2, y2) up one row and blanks its last row (spaces, 0xE1); the
// rectangle is clipped to the screen; nothing happens when x2 < x1.
void scrollUp(TextScreen& s, int x1, int y1, int x2, int y2);
// Every cell of the page on show blank (space, 0xE1).
void clearPage(TextScreen& s);

// ---- Console: coordinates relative to the console window, 1-based. ----

// The console window set to the absolute 1-based rectangle; ignored when outside the screen or with
// crossed corners. The cursor goes to (1, 1).
void setConsoleWindow(TextScreen& s, int x1, int y1, int x2, int y2);
int consoleWidth(const TextScreen& s);
int consoleHeight(const TextScreen& s);
// Cursor moved to (x, y) of the window; ignored outside the window.
void gotoXY(TextScreen& s, int x, int y);
int whereX(const TextScreen& s);
int whereY(const TextScreen& s);
// The window filled with spaces in the text colour; the cursor at (1, 1).
void clearWindow(TextScreen& s);
// The cursor's row of the window deleted: rows below move up, the last row becomes blank.
void deleteLine(TextScreen& s);
// Written at the cursor in the text colour, wrapping at the window's right edge and scrolling the
// window at its bottom. CR goes to column 1, LF to the next row, BS one column back, TAB to the next
// multiple of 8 columns, BEL is ignored;
// other bytes are characters. In double-byte output mode a lead byte and the byte after it make one
// double-width character (moved to the next row when it would not fit).
void writeString(TextScreen& s, std::string_view text);
void writeChar(TextScreen& s, char ch);
void writeNumber(TextScreen& s, long value);
// writeString then a new line (column 1 of the next row, scrolling at the bottom).
void writeLine(TextScreen& s, std::string_view text);
void newLine(TextScreen& s);
// Sets the colour bits 0..3 and 8 (blink) of the text colour; the other bits stay.
void setTextColour(TextScreen& s, std::uint16_t colour);
// The whole text colour (window state restore).
void setTextAttribute(TextScreen& s, std::uint16_t textColour);
// Reverse video on or off (bit 9 of the text colour).
void setReverse(TextScreen& s, bool on);
void setSecret(TextScreen& s, bool on);
void hideCursor(TextScreen& s);
void showCursor(TextScreen& s);
void setDoubleByteMode(TextScreen& s, bool on);
bool doubleByteMode(const TextScreen& s);
// Shows page 0 (main) or 1 (second screen); other values are ignored.
void showPage(TextScreen& s, int page);
// Draws the screen (through `present`), then waits ms milliseconds (through `sleepMs`).
void pauseMs(TextScreen& s, std::uint32_t ms);
// Draws the screen through `present` when set; the key reader calls it before it waits for a key.
void presentScreen(TextScreen& s);

}  // namespace tarn
