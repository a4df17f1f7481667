#include "screen/glyph_map.h"

#include <gtest/gtest.h>

#include "device/fake_terminal.h"
#include "base/sjis.h"

namespace tarn {
namespace {

std::uint32_t U32(char32_t c) { return static_cast<std::uint32_t>(c); }

TEST(GlyphMap, SingleByteCodes) {
  struct Case { std::uint8_t code; char32_t glyph; };
  for (Case c : {Case{'A', U'A'}, Case{' ', U' '}, Case{'~', U'~'}, Case{0xA1, U'｡'}, Case{0xB1, U'ｱ'},
                 Case{0xDF, U'ﾟ'}, Case{0x80, U'▁'}, Case{0x86, U'▇'}, Case{0x87, U'█'}, Case{0x93, U'├'},
                 Case{0x95, U'─'}, Case{0x96, U'│'}, Case{0x98, U'┌'}, Case{0x99, U'┐'}, Case{0x9A, U'└'},
                 Case{0x9B, U'┘'}, Case{0x9C, U'╭'}, Case{0x9D, U'╮'}, Case{0x9E, U'╰'}, Case{0x9F, U'╯'},
                 Case{0x1B, U'␛'}, Case{0x00, U'␀'}, Case{0x08, U'␈'}, Case{0x7F, U'␡'},
                 Case{0x88, kPlaceholderGlyph}, Case{0xA0, kPlaceholderGlyph}, Case{0xE0, kPlaceholderGlyph},
                 Case{0xFF, kPlaceholderGlyph}}) {
    EXPECT_EQ(U32(singleByteGlyph(c.code)), U32(c.glyph)) << std::hex << int(c.code);
  }
}

TEST(GlyphMap, EveryCellCodeGivesASafeGlyph) {
  // The guarantee behind the terminal: whatever a cell holds, alone or beside any partner, the glyph
  // is a printable code point of width 1 or 2 (or the covered right half of a pair).
  TextCell row[kScreenColumns]{};
  RowGlyphs glyphs;
  for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
    row[0].code = static_cast<std::uint16_t>(code);
    row[1].code = static_cast<std::uint16_t>(code | 0x80);   // the matching right half, when it is a pair
    row[79].code = static_cast<std::uint16_t>(code);         // a left half with no room for its partner
    rowGlyphs(row, glyphs);
    for (int x : {0, 1, 79}) {
      const Glyph& g = glyphs[x];
      ASSERT_TRUE(g.width == 0 ? g.codePoint == U' ' : isSafeCodePoint(g.codePoint)) << std::hex << code;
      ASSERT_LE(g.width, 2) << std::hex << code;
    }
    ASSERT_NE(glyphs[79].width, 2) << std::hex << code;
  }
}

TEST(GlyphMap, UnsafeCodePoints) {
  for (char32_t cp : {0x1Bu, 0x9Bu, 0x85u, 0x200Bu, 0x200Eu, 0x202Eu, 0x2066u, 0xFEFFu, 0xE000u, 0xD800u, 0xFE0Fu})
    EXPECT_FALSE(isSafeCodePoint(cp)) << std::hex << U32(cp);
  for (char32_t cp : {0x41u, 0x3042u, 0x2500u, 0xFF61u, 0x1F600u}) EXPECT_TRUE(isSafeCodePoint(cp)) << std::hex << U32(cp);
}

// Text for the plain terminal before and after the screen: nothing in it can act on the terminal.
TEST(GlyphMap, PlainTerminalTextShowsControlsAsTheScreenDoes) {
  struct Row {
    std::string_view in, out;
  };
  const Row rows[] = {
      {"KEYPORT: /dev/parport0", "KEYPORT: /dev/parport0"},
      {"/tmp/x\x1b" "c", "/tmp/x\u241b" "c"},                  // ESC c: reset
      {"/tmp/\x1b[6n", "/tmp/\u241b[6n"},                      // ESC [6n: the answer would arrive as keys
      {"a\tb\r\n\x7f", "a\u2409b\u240d\u240a\u2421"},
      {"\xc2\x9b" "2J", "\u2426" "2J"},                       // C1 CSI
      {"\xe2\x80\xae" "txt", "\u2426txt"},                   // right-to-left override
      {"\xe2\x80\x8b", "\u2426"},                            // zero-width space
      {"\x93\xfa" "x", "\u2426\u2426x"},                      // not UTF-8 (Shift-JIS bytes)
      {"\xe6\x97", "\u2426\u2426"},                           // cut short
      {"東京 ｱ", "東京 ｱ"},
  };
  for (const Row& r : rows) EXPECT_EQ(plainTerminalText(r.in), r.out) << r.in;
}

TEST(GlyphMap, PairsAndBrokenPairs) {
  TextScreen s;
  writeText(s, 1, 1, 7, sjis("漢字") + "A" + sjis("∥～①"));  // CP932 forms, NEC row 13
  EXPECT_EQ(textAt(s, 1, 1, 11), "漢字A∥ ～① ");  // ∥ and ① are one column wide on a UTF-8 terminal: padded
  int width = 0;
  EXPECT_EQ(U32(jisGlyph(sjisToJis(0x8A, 0xBF), &width)), U32(U'漢'));
  EXPECT_EQ(width, 2);
  // A JIS character that a UTF-8 terminal draws one column wide is padded with a blank.
  EXPECT_EQ(U32(jisGlyph(sjisToJis(0x83, 0x9F), &width)), U32(U'Α'));
  EXPECT_EQ(width, 1);
  TextScreen t;
  writeText(t, 1, 1, 7, sjis("Α") + "|");
  EXPECT_EQ(textAt(t, 1, 1, 3), "Α |");
  // Half pairs: the left half overwritten leaves a lone right half; the right half overwritten leaves
  // a lone left half. Both show the placeholder, never a wrong or shifted character.
  writeText(s, 10, 2, 7, sjis("漢字"));
  putCell(s, 10, 2, 0xE1, 'x');
  putCell(s, 13, 2, 0xE1, 'y');
  EXPECT_EQ(textAt(s, 10, 2, 4), "x\u2426\u2426y");
  // A code outside JIS X 0208 (row 0x7F) has no glyph.
  TextScreen u;
  TextCell* c = cellAt(u, 1, 1);
  c[0].code = leftHalfCode(0x7F21);
  c[1].code = rightHalfCode(0x7F21);
  EXPECT_EQ(textAt(u, 1, 1, 2), "\u2426 ");
  // The vendor extensions of files written elsewhere show; user-defined characters do not.
  TextScreen v;
  writeText(v, 1, 1, 7, "\xFB\xFC" "\xFA\xB1" "\xF0\x40");
  EXPECT_EQ(textAt(v, 1, 1, 6), "髙﨑\u2426 ");
}

TEST(FakeTerminal, TextAndAttributeMap) {
  TextScreen s;
  writeAt(s, 1, 1, 0xE1, "JA1ABC");
  writeText(s, 8, 1, 14 | kTextReverse, sjis("東京"));
  putCell(s, 80, 1, 0x21, 0x96);
  putCell(s, 2, 2, 0xE0, 'S');  // secret: blank
  EXPECT_EQ(screenLine(s, 1), "JA1ABC 東京" + std::string(68, ' ') + "│");
  EXPECT_EQ(attributeLine(s, 1).substr(0, 12), "wwwwwwwYYYYw");
  EXPECT_EQ(attributeLine(s, 1).back(), 'b');
  EXPECT_EQ(attributeLine(s, 2).substr(0, 3), "w.w");
  EXPECT_EQ(attributeAt(s, 8, 1), 0xC5);
  EXPECT_EQ(attributeAt(s, 0, 1), 0);
  EXPECT_EQ(textAt(s, 8, 1, 4), "東京");
  EXPECT_EQ(textAt(s, 9, 1, 2), "\u2426\u2426");   // both halves cut
  const std::string text = screenText(s);
  EXPECT_EQ(text.substr(0, text.find('\n')), screenLine(s, 1));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);
  EXPECT_EQ(text.substr(text.find('\n') + 1, 2), "\n\n");  // row 2 holds only a secret cell: blank
  showPage(s, 1);
  EXPECT_EQ(screenLine(s, 1), std::string(80, ' '));
}

}  // namespace
}  // namespace tarn
