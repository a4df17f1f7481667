#include "base/config_line.h"

#include "base/qso_record.h"
#include "base/sjis.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace tarn {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> splitConfigLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(i, end - i);
    lines.emplace_back(wholeCharacters(line, kConfigLineMax));
    i = end;
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

std::optional<ConfigLine> parseConfigLine(std::string_view line) {
  line = wholeCharacters(line, kConfigLineMax);
  if (line.empty() || line[0] == ';') return std::nullopt;
  if (auto semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
  std::size_t k = 0;
  while (k < line.size() && !isBlank(line[k])) ++k;
  ConfigLine out;
  out.keyword = upperAscii(line.substr(0, k));
  std::size_t v = k;
  while (v < line.size() && isBlank(line[v])) ++v;
  out.value = std::string(line.substr(v));
  return out;
}

ProgramInfo programInfoAsked(std::span<const std::string> args) {
  for (const std::string& a : args) {
    if (a == "--help") return ProgramInfo::kHelp;
    if (a == "--version") return ProgramInfo::kVersion;
  }
  return ProgramInfo::kNone;
}

std::string upperAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::optional<int> rangeInteger(std::string_view value, int lo, int hi) {
  std::size_t i = 0;
  while (i < value.size() && value[i] == ' ') ++i;
  std::string_view digits = value.substr(i);
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  long long n = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  if (n < lo || n > hi) return std::nullopt;
  return static_cast<int>(n);
}

int plainInteger(std::string_view value) {
  auto n = rangeInteger(value, -32768, 32767);
  return n ? *n : 0;
}

std::optional<double> realNumber(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && value[i] == ' ') ++i;
  std::string_view t = value.substr(i);
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  // A plain decimal number: digits with at most one point, at least one digit, optional leading minus.
  std::size_t j = 0, digits = 0, points = 0;
  if (j < t.size() && t[j] == '-') ++j;
  for (; j < t.size(); ++j) {
    if (t[j] >= '0' && t[j] <= '9') ++digits;
    else if (t[j] == '.' && points == 0) ++points;
    else return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return std::strtod(std::string(t).c_str(), nullptr);
}

bool startsWithOn(std::string_view upperValue) { return upperValue.substr(0, 2) == "ON"; }

std::string withDefaultExtension(std::string_view name, std::string_view extension,
                                 std::size_t capacity) {
  std::string s(name.substr(0, capacity));
  if (s.find('.') == std::string::npos) s += extension;
  return s;
}

int pointTableBand(std::string_view name) {
  std::string_view head = name.substr(0, 3);
  for (int b = 0; b < kBandNames; ++b)
    if (head == bandLabel(b).substr(0, 3)) return b;
  return -1;
}

}  // namespace tarn
