#include "base/sjis.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(Sjis, SjisToJisExamples) {
  struct Case { std::uint8_t b1, b2; std::uint16_t jis; };
  for (Case c : {Case{0x88, 0xEA, 0x306C}, Case{0x82, 0xA0, 0x2422}, Case{0x81, 0x40, 0x2121},
                 Case{0xE0, 0x9F, 0x6021}, Case{0xEA, 0xA4, 0x7426}, Case{0x81, 0x7E, 0x215F},
                 Case{0x81, 0x80, 0x2160}, Case{0x9F, 0xFC, 0x5E7E}}) {
    EXPECT_EQ(sjisToJis(c.b1, c.b2), c.jis) << std::hex << int(c.b1) << " " << int(c.b2);
    EXPECT_EQ(jisToSjis(c.jis), (c.b1 << 8) | c.b2) << std::hex << c.jis;
  }
}

TEST(Sjis, JisToSjisIsTheInverseOverTheWholeTable) {
  // Rows 0x7F..0x98 are where the lead bytes 0xF0..0xFC land (user-defined and vendor characters).
  for (int j1 = 0x21; j1 <= 0x98; ++j1)
    for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
      std::uint16_t s = jisToSjis(static_cast<std::uint16_t>(j1 << 8 | j2));
      ASSERT_TRUE(isLeadByte(s >> 8));
      ASSERT_EQ(sjisToJis(s >> 8, s & 0xFF), j1 << 8 | j2);
    }
}

TEST(Sjis, LeadBytesAndByteKind) {
  for (int b : {0x81, 0x9F, 0xE0, 0xFC}) EXPECT_TRUE(isLeadByte(b)) << b;
  for (int b : {0x00, 0x41, 0x80, 0xA0, 0xA1, 0xDF, 0xFD, 0xFF}) EXPECT_FALSE(isLeadByte(b)) << b;
  const std::string text = "\x41\x88\xEA\x42";
  EXPECT_EQ(byteKind(text, 1), 0);
  EXPECT_EQ(byteKind(text, 2), 1);
  EXPECT_EQ(byteKind(text, 3), 2);
  EXPECT_EQ(byteKind(text, 4), 0);
  EXPECT_EQ(byteKind(text, 0), 0);
  EXPECT_EQ(byteKind(text, 9), 0);
  // Two pairs in a row: the second lead byte is a first byte, not the tail of the first pair.
  const std::string pairs = "\x88\xEA\x88\xEA";
  EXPECT_EQ(byteKind(pairs, 1), 1);
  EXPECT_EQ(byteKind(pairs, 3), 1);
  EXPECT_EQ(byteKind(pairs, 4), 2);
  // A second byte that looks like a lead byte is still a second byte.
  EXPECT_EQ(byteKind("\x88\x9F\x41", 2), 2);
}

TEST(Sjis, TruncateNeverCutsACharacter) {
  EXPECT_EQ(truncateText("\x41\x88\xEA", 2), "\x41");
  EXPECT_EQ(truncateText("\x41\x88\xEA", 3), "\x41\x88\xEA");
  EXPECT_EQ(truncateText("\x88\xEA\x41", 1), "");
  EXPECT_EQ(truncateText("ABC", 10), "ABC");
  EXPECT_EQ(truncateText("ABC", 0), "");
}

TEST(Sjis, Utf8ConversionsUseCp932) {
  // U+FF5E (fullwidth tilde) and U+2225 exist only in CP932's mapping, not in SHIFT_JIS's.
  EXPECT_EQ(sjis("日本"), "\x93\xFA\x96\x7B");
  EXPECT_EQ(sjis("～∥"), "\x81\x60\x81\x61");
  EXPECT_EQ(sjis("ｱ"), "\xB1");
  EXPECT_EQ(sjis("A\\~"), "A\\~");
  EXPECT_EQ(sjis("A😀B"), "A?B");  // no CP932 form
  EXPECT_EQ(sjisToUtf8("\x93\xFA\x96\x7B\xB1" "A"), "日本ｱA");
  EXPECT_EQ(sjisToUtf8("\x88"), "\xEF\xBF\xBD");      // lone lead byte at the end
  EXPECT_EQ(sjisToUtf8("\x88\x20" "A"), "\xEF\xBF\xBD A");  // broken pair: the second byte is kept
}

TEST(Sjis, TextToSjisConvertsOnlyValidUtf8) {
  const std::string shiftJis = "\x93\xFA\x96\x7B";
  EXPECT_EQ(textToSjis(shiftJis), shiftJis);                 // already Shift-JIS: unchanged
  EXPECT_EQ(textToSjis("JA1ABC 1005\n"), "JA1ABC 1005\n");   // ASCII: unchanged
  EXPECT_EQ(textToSjis("東京 1001\r\n"), sjis("東京") + " 1001\r\n");
  // A UTF-8 byte-order mark is dropped, so the first line of the file reads as written.
  EXPECT_EQ(textToSjis("\xEF\xBB\xBFSENDNR $Q\r\n"), "SENDNR $Q\r\n");
  EXPECT_EQ(textToSjis("\xEF\xBB\xBF東京\n"), sjis("東京") + "\n");
  // A Shift-JIS text that happens to be valid UTF-8 for a moment but breaks later stays as it is.
  const std::string mixed = "\xC3\xA9\x93\xFA";
  EXPECT_EQ(textToSjis(mixed), mixed);
  EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));   // surrogate
  EXPECT_FALSE(isValidUtf8("\xC0\xAF"));       // overlong
  EXPECT_TRUE(isValidUtf8("日本"));
}

// The one UTF-8 decoder: code point and length, malformed forms rejected (skip one byte), a
// character cut short by the end of the text reported as incomplete.
TEST(Sjis, DecodeUtf8) {
  struct Row {
    std::string_view bytes;
    char32_t codePoint;
    std::size_t length;
    bool incomplete;
  };
  const Row rows[] = {
      {"A", U'A', 1, false},          {"\x1b", 0x1B, 1, false},           {"\xC3\xA9x", 0xE9, 2, false},
      {"日", U'日', 3, false},        {"😀", 0x1F600, 4, false},           {"\xC2\x9B", 0x9B, 2, false},
      {"\xE6\x97", 0, 0, true},      {"\xF0\x9F\x98", 0, 0, true},       {"\xC3", 0, 0, true},
      {"\x80", 0, 0, false},          {"\xC0\xAF", 0, 0, false},          {"\xE0\x80\xAF", 0, 0, false},
      {"\xED\xA0\x80", 0, 0, false}, {"\xF4\x90\x80\x80", 0, 0, false}, {"\xC3" "A", 0, 0, false},
      {"\xFF", 0, 0, false},
  };
  for (const Row& r : rows) {
    const Utf8Char c = decodeUtf8(r.bytes, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(c.codePoint), static_cast<std::uint32_t>(r.codePoint)) << r.bytes;
    EXPECT_EQ(c.length, r.length) << r.bytes;
    EXPECT_EQ(c.incomplete, r.incomplete) << r.bytes;
  }
}

}  // namespace
}  // namespace tarn
