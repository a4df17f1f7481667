// Shift-JIS and UTF-8 text as any bytes, and any screen cells: what reaches the terminal is
// well-formed UTF-8 with no control code, every cell is drawn by a safe glyph, and a row takes
// exactly its 80 columns.
#include "base/sjis.h"
#include "fuzz/fuzz_target.h"
#include "screen/glyph_map.h"

namespace tarn::fuzz {

void textGlyphsTarget(std::string_view input) {
  const std::string utf8 = sjisToUtf8(input);
  expect(isValidUtf8(utf8), "Shift-JIS becomes well-formed UTF-8");

  const std::string toSjis = textToSjis(input);
  bool ascii = true;
  for (char c : input) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii || !isValidUtf8(input)) expect(toSjis == input, "text that is not UTF-8 is kept as it is");

  const std::string shown = plainTerminalText(input);
  expect(isValidUtf8(shown), "plain terminal text is well-formed UTF-8");
  expect(!holdsControl(shown), "plain terminal text holds no control code");
  for (std::size_t i = 0; i < shown.size();) {
    const Utf8Char c = decodeUtf8(shown, i);
    expect(c.length > 0 && isSafeCodePoint(c.codePoint), "plain terminal text holds only safe characters");
    i += c.length;
  }

  // One row of cells: two bytes of code each, the attribute from the code's low byte.
  std::array<TextCell, kScreenColumns> row{};
  for (int col = 0; col < kScreenColumns; ++col) {
    const std::size_t at = static_cast<std::size_t>(col) * 2;
    if (at + 1 >= input.size()) break;
    row[col].code = static_cast<std::uint16_t>(static_cast<unsigned char>(input[at]) |
                                               static_cast<unsigned char>(input[at + 1]) << 8);
    row[col].attribute = static_cast<std::uint8_t>(input[at]);
  }
  RowGlyphs glyphs;
  rowGlyphs(row.data(), glyphs);
  int columns = 0;
  for (int col = 0; col < kScreenColumns; ++col) {
    const Glyph& g = glyphs[col];
    expect(g.width <= 2, "a glyph takes at most two columns");
    if (g.width == 0) {
      expect(col > 0 && glyphs[col - 1].width == 2, "only the right cell of a double-width glyph is empty");
      continue;
    }
    expect(g.width == 1 || col + 1 < kScreenColumns, "a double-width glyph fits the row");
    expect(isSafeCodePoint(g.codePoint), "every glyph drawn is safe for the terminal");
    std::string drawn;
    appendUtf8(g.codePoint, drawn);
    expect(!holdsControl(drawn), "no glyph drawn is a control code");
    columns += g.width;
  }
  expect(columns == kScreenColumns, "a row is drawn in exactly 80 columns");
}

}  // namespace tarn::fuzz
