// Small conversions shared by the whole logger and by TXTLOG: numbers to text for the status displays,
// text to numbers for the settings and the time field, trimming and case folding for the data files,
// and two matchers. Every helper works on bytes (Shift-JIS allowed) and returns a counted string of at
// most 255 bytes.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace tarn {

inline constexpr std::size_t kMaxText = 255;

// A counted string cut silently at its capacity (255 bytes unless told).
std::string cutText(std::string_view text, std::size_t capacity = kMaxText);

// True when something stands under the name (matched without regard to case); nothing is opened.
bool fileExists(const std::string& name);

// Trailing spaces removed.
std::string trimRight(std::string_view text);

// Spaces put in front until text is width long; width is taken as at most 10, and the result holds at
// most 10 bytes (a longer text is cut to its first 10 bytes).
std::string padLeft(std::string_view text, int width);

// Decimal, minus sign when negative, no leading spaces or zeros.
std::string intText(std::int16_t value);
std::string longText(std::int32_t value);
std::string byteText(std::uint8_t value);

// The integer part kept to its first 3 characters, ".", then the first decimal digit truncated:
// 12.37 -> "12.3", 1234.5 -> "123.5", 0 -> "0.0". Negative or non-finite values give "0.0".
std::string rateText(double value);

// "On" or "Off".
std::string onOffText(bool on);

// The decimal value after leading spaces; 0 when the text is not a valid number (empty text gives 0,
// "4a" gives 0, a value outside -32768..32767 gives 0).
std::int16_t textToInt(std::string_view text);

// Every occurrence of the byte oldChar[0] in text replaced by newText; nothing when oldChar is empty
// or equals newText.
void replaceChar(std::string_view oldChar, std::string_view newText, std::string& text);

// a..z to A..Z; every other byte (Shift-JIS included) unchanged.
std::string upperCase(std::string_view text);

// n copies of ch.
std::string repeatChar(char ch, std::uint8_t n);

// Byte-wise comparison (bytes unsigned); a prefix is the smaller; equal texts give true.
bool lessOrEqual(std::string_view a, std::string_view b);

// Matches text against the call pattern: A..Z and 0..9 stand for themselves, "#" any digit, "." any
// upper-case letter, "*" ends the match with true, any other pattern byte accepts any byte. A letter,
// digit, "#" or "." beyond the end of the text does not match; the empty pattern matches everything.
bool patternMatch(std::string_view pattern, std::string_view text);

// The leading run of digits, the power token "1KW" counted as part of it:
// 1005H -> 1005, 10051KW -> 10051KW, 1KW -> 1KW, H1005 -> "". Always the start of the text (of its
// first 255 bytes); the view form points into it.
std::string leadingNumber(std::string_view text);
std::string_view leadingNumberView(std::string_view text);

// Month (1..12) and day of the month of the system date (local time); `now` for tests.
std::uint16_t todayMonth(std::time_t now = std::time(nullptr));
std::uint16_t todayDay(std::time_t now = std::time(nullptr));

}  // namespace tarn
