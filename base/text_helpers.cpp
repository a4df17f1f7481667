// Number and text helpers: fixed output, because it lands in fixed screen columns and in comparisons.
#include "base/text_helpers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/file_names.h"

namespace tarn {

std::string cutText(std::string_view text, std::size_t capacity) {
  return std::string(text.substr(0, capacity));
}

bool fileExists(const std::string& name) {
  // stat, not open: a FIFO under the name must not wait for a writer.
  struct stat st {};
  return ::stat(resolveFileName(name).c_str(), &st) == 0;
}

std::string trimRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return cutText(text.substr(0, n));
}

std::string padLeft(std::string_view text, int width) {
  constexpr std::size_t kMaxPad = 10;
  std::size_t w = width < 0 ? 0 : static_cast<std::size_t>(width);
  if (w > kMaxPad) w = kMaxPad;
  std::string out(text.substr(0, kMaxPad));
  if (out.size() < w) out.insert(0, w - out.size(), ' ');
  return out;
}

std::string intText(std::int16_t value) { return std::to_string(value); }
std::string longText(std::int32_t value) { return std::to_string(value); }
std::string byteText(std::uint8_t value) { return std::to_string(value); }

std::string rateText(double value) {
  if (!std::isfinite(value) || value < 0) value = 0;
  if (value > 1e15) value = 1e15;
  double whole = std::floor(value);
  // The small allowance keeps 2.3 from showing as 2.2 through binary rounding.
  int tenth = static_cast<int>((value - whole) * 10 + 1e-9);
  if (tenth > 9) tenth = 9;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", whole);
  std::string digits(buf);
  return digits.substr(0, 3) + "." + std::to_string(tenth);
}

std::string onOffText(bool on) { return on ? "On" : "Off"; }

std::int16_t textToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return 0;
  long value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > 32768) return 0;
  }
  if (negative) value = -value;
  if (value > 32767) return 0;
  return static_cast<std::int16_t>(value);
}

void replaceChar(std::string_view oldChar, std::string_view newText, std::string& text) {
  if (oldChar.empty() || oldChar == newText) return;
  std::string out;
  for (char c : text) {
    if (c == oldChar[0]) out += newText;
    else out += c;
  }
  text = cutText(out);
}

std::string upperCase(std::string_view text) {
  std::string out = cutText(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string repeatChar(char ch, std::uint8_t n) { return std::string(n, ch); }

bool lessOrEqual(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    auto x = static_cast<std::uint8_t>(a[i]), y = static_cast<std::uint8_t>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() <= b.size();
}

bool patternMatch(std::string_view pattern, std::string_view text) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char p = pattern[i];
    if (p == '*') return true;
    bool letter = p >= 'A' && p <= 'Z', digit = p >= '0' && p <= '9';
    if (!letter && !digit && p != '#' && p != '.') continue;  // any other byte accepts any byte
    if (i >= text.size()) return false;
    char t = text[i];
    if ((letter || digit) && t != p) return false;
    if (p == '#' && !(t >= '0' && t <= '9')) return false;
    if (p == '.' && !(t >= 'A' && t <= 'Z')) return false;
  }
  return true;
}

std::string_view leadingNumberView(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kMaxText));
  // The first "1KW" counts as three digits wherever it stands; a "%" of the text counts as one.
  const std::size_t token = text.find("1KW");
  std::size_t n = 0;
  while (n < text.size()) {
    if (n == token) n += 3;
    else if ((text[n] >= '0' && text[n] <= '9') || text[n] == '%') ++n;
    else break;
  }
  return text.substr(0, n);
}

std::string leadingNumber(std::string_view text) { return std::string(leadingNumberView(text)); }

std::uint16_t todayMonth(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  return static_cast<std::uint16_t>(tm.tm_mon + 1);
}

std::uint16_t todayDay(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  return static_cast<std::uint16_t>(tm.tm_mday);
}

}  // namespace tarn
