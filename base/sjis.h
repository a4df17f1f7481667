// Shift-JIS (CP932) byte helpers and the conversions between the program's Shift-JIS and UTF-8.
//
// Inside the program every text is a string of Shift-JIS bytes. A lead byte (0x81..0x9F, 0xE0..0xFC)
// and the byte after it form one double-byte character; every other byte is one single-byte character.
// Positions given to byteKind are 1-based, as the algorithms of the screen writers count them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

// True when b is the first byte of a Shift-JIS double-byte character (0x81..0x9F or 0xE0..0xFC).
constexpr bool isLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// True when b can be the second byte of a Shift-JIS double-byte character (0x40..0x7E or 0x80..0xFC).
constexpr bool isTrailByte(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// What the byte at the 1-based position pos of text is: 1 the first byte of a double-byte character,
// 2 its second byte, 0 a single-byte character (also 0 when pos lies outside the text).
int byteKind(std::string_view text, std::size_t pos);

// text cut to n bytes; when the last byte kept is then the first byte of a double-byte character,
// it is dropped too, so a character is never cut in half.
std::string truncateText(std::string_view text, std::size_t n);
// The same cut as a view into text.
std::string_view wholeCharacters(std::string_view text, std::size_t n);

// The JIS X 0208 code of the Shift-JIS pair (b1, b2): first JIS byte in the high half (0x88 0xEA -> 0x306C).
std::uint16_t sjisToJis(std::uint8_t b1, std::uint8_t b2);

// The Shift-JIS pair of a JIS X 0208 code (high byte first JIS byte); the inverse of sjisToJis for
// codes whose second byte lies in 0x21..0x7E and first byte in 0x21..0x98 (0x7F..0x98: the rows the
// lead bytes 0xF0..0xFC give).
std::uint16_t jisToSjis(std::uint16_t jis);

// A UTF-8 literal of the program's own messages in Shift-JIS (CP932). Characters CP932 cannot hold
// become "?". Use once per message: static const std::string kMsg = sjis("...");
std::string sjis(std::string_view utf8);

// A text read from a file: when it is valid UTF-8 and holds non-ASCII bytes it is converted to CP932
// (characters CP932 cannot hold become "?"); anything else (Shift-JIS, plain ASCII) comes back unchanged.
std::string textToSjis(std::string_view bytes);

// True when bytes is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view bytes);

// One UTF-8 character: its code point and its length in bytes. Length 0 when the bytes at the
// position do not start a well-formed character (a stray continuation byte, an invalid lead byte, an
// overlong form, a surrogate, beyond U+10FFFF): the caller skips one byte. `incomplete` is set instead
// when the text ends inside a character that further bytes could still complete.
struct Utf8Char {
  char32_t codePoint = 0;
  std::size_t length = 0;
  bool incomplete = false;
};
// The character at text[i] (i < text.size()): the one UTF-8 decoder of both programs.
Utf8Char decodeUtf8(std::string_view text, std::size_t i);

// Shift-JIS text as UTF-8 for people and tests: ASCII stays, half-width katakana and double-byte
// characters are converted through CP932; a byte or pair CP932 does not know becomes U+FFFD.
// Control bytes are passed through unchanged: this is not a display filter (screen/glyph_map is).
std::string sjisToUtf8(std::string_view sjisText);
// Appends the UTF-8 form of one code point.
void appendUtf8(char32_t cp, std::string& out);

}  // namespace tarn
