// The one mapping from screen cells to what the terminal shows.
//
// Total: every possible cell code gives a printable glyph of one or two columns, so no byte of cell
// content can reach the terminal as a control byte or an escape sequence.
//   - 0x20..0x7E: ASCII.  0xA1..0xDF: half-width katakana U+FF61...
//   - The graphic characters the program draws: 0x80..0x87 lower blocks, 0x93 ├, 0x95 ─, 0x96 │,
//     0x98..0x9B square corners, 0x9C..0x9F rounded corners.
//   - 0x00..0x1F and 0x7F: the control pictures U+2400.. and U+2421 (visible, one column).
//   - A double-width pair: its JIS X 0208 character through CP932 (also the vendor extensions of
//     the lead bytes 0xFA..0xFC, which the Shift-JIS rule puts in rows 0x93..0x98), two columns; a
//     character the terminal draws one column wide is padded with a blank in the right cell.
//   - Everything else (other graphic codes, a half pair, a code CP932 does not know, a private-use,
//     control, bidi or zero-width code point): the placeholder U+2426, one column.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/text_screen.h"

namespace tarn {

inline constexpr char32_t kPlaceholderGlyph = U'\u2426';

struct Glyph {
  char32_t codePoint = U' ';
  // Columns the code point takes: 1 or 2; 0 for the right cell of a double-width glyph (drawn by its
  // left neighbour). A width-1 glyph of a pair leaves the right cell as a blank of width 1.
  std::uint8_t width = 1;
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

using RowGlyphs = std::array<Glyph, kScreenColumns>;

// The glyph of a single-byte cell code.
char32_t singleByteGlyph(std::uint8_t code);
// The Unicode character of a JIS X 0208 code (first byte high), or 0 when there is none that is safe
// to show; its terminal width in *width (1 or 2).
char32_t jisGlyph(std::uint16_t jis, int* width);
// True when cp may be sent to a terminal as a character: not a control, bidi, zero-width, combining,
// private-use or unassigned-looking code point.
bool isSafeCodePoint(char32_t cp);
// A text for the plain terminal (before the screen starts and after it ends: notices, messages,
// the run-time error), UTF-8 in and out, cleaned as the screen cleans its cells: C0 controls and DEL
// become their control pictures, C1 controls, bidi, zero-width and private-use code points and
// malformed bytes the placeholder. Nothing in it can act on the terminal.
std::string plainTerminalText(std::string_view utf8);
// The glyphs of one row of 80 cells (pairs are matched here: a half without its partner is a placeholder).
void rowGlyphs(const TextCell* row, RowGlyphs& out);

}  // namespace tarn
