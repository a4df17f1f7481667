// Shift-JIS helpers and the CP932 conversions (glibc iconv; "CP932", which matches what the
// program's files hold on 5C, 7E, 8160 and the NEC rows, unlike "SHIFT_JIS").
#include "base/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace tarn {

int byteKind(std::string_view text, std::size_t pos) {
  if (pos < 1 || pos > text.size()) return 0;
  auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i - 1]); };
  if (pos == 1) return isLeadByte(at(1)) ? 1 : 0;
  std::size_t i = 1;
  while (i < pos) i += isLeadByte(at(i)) ? 2 : 1;
  if (i > pos) return 2;
  return isLeadByte(at(pos)) ? 1 : 0;
}

std::string_view wholeCharacters(std::string_view text, std::size_t n) {
  std::string_view out = text.substr(0, n);
  if (!out.empty() && byteKind(out, out.size()) == 1) out.remove_suffix(1);
  return out;
}

std::string truncateText(std::string_view text, std::size_t n) { return std::string(wholeCharacters(text, n)); }

std::uint16_t sjisToJis(std::uint8_t b1, std::uint8_t b2) {
  int base = b1 <= 0x9F ? (b1 - 0x80) * 2 : (b1 - 0xE0) * 2 + 0x40;
  bool lowHalf = (b2 >= 0x40 && b2 <= 0x7E) || (b2 >= 0x80 && b2 <= 0x9E);
  int upper = base + (lowHalf ? 0x1F : 0x20);
  int lower;
  if (b2 >= 0x40 && b2 <= 0x7E) lower = b2 - 0x1F;
  else if (b2 >= 0x80 && b2 <= 0x9E) lower = b2 - 0x20;
  else lower = b2 - 0x7E;
  return static_cast<std::uint16_t>(((upper & 0xFF) << 8) | (lower & 0xFF));
}

std::uint16_t jisToSjis(std::uint16_t jis) {
  int j1 = jis >> 8, j2 = jis & 0xFF;
  int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  int s2;
  if (j1 & 1) s2 = j2 + (j2 <= 0x5F ? 0x1F : 0x20);
  else s2 = j2 + 0x7E;
  return static_cast<std::uint16_t>(((s1 & 0xFF) << 8) | (s2 & 0xFF));
}

namespace {

// One iconv conversion descriptor for the length of a call.
struct Converter {
  iconv_t cd;
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: CP932 is not available");
  }
  ~Converter() { iconv_close(cd); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in; returns false (out untouched beyond what was converted) when in is not fully converted.
  bool convert(std::string_view in, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buf[64];
    while (srcLeft > 0) {
      char* dst = buf;
      std::size_t dstLeft = sizeof buf;
      std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
      out.append(buf, static_cast<std::size_t>(dst - buf));
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    return true;
  }
};

// Length of the UTF-8 sequence starting at text[i], or 0 when it is malformed or cut short.
std::size_t utf8Length(std::string_view text, std::size_t i) { return decodeUtf8(text, i).length; }

// UTF-8 to CP932, one character at a time where the whole text does not convert; unknown ones become "?".
std::string utf8ToCp932(std::string_view utf8) {
  Converter conv("CP932", "UTF-8");
  std::string out;
  if (conv.convert(utf8, out)) return out;
  out.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = utf8Length(utf8, i);
    if (n == 0) n = 1;
    std::string one;
    if (conv.convert(utf8.substr(i, n), one)) out += one;
    else out += '?';
    i += n;
  }
  return out;
}

}  // namespace

Utf8Char decodeUtf8(std::string_view text, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t c = b(i);
  std::size_t n;
  std::uint32_t cp;
  if (c < 0x80) return {c, 1, false};
  if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
  else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
  else return {};
  for (std::size_t k = 1; k < n; ++k) {
    if (i + k >= text.size()) return {0, 0, true};
    if ((b(i + k) & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return {};
  if (cp >= 0xD800 && cp <= 0xDFFF) return {};
  return {static_cast<char32_t>(cp), n, false};
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = utf8Length(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string sjis(std::string_view utf8) { return utf8ToCp932(utf8); }

std::string textToSjis(std::string_view bytes) {
  // A byte-order mark some editors put at the start of a UTF-8 file is no part of its first line.
  if (bytes.starts_with("\xEF\xBB\xBF") && isValidUtf8(bytes)) bytes.remove_prefix(3);
  bool ascii = true;
  for (char c : bytes) ascii = ascii && static_cast<std::uint8_t>(c) < 0x80;
  if (ascii || !isValidUtf8(bytes)) return std::string(bytes);
  return utf8ToCp932(bytes);
}

void appendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string sjisToUtf8(std::string_view text) {
  Converter conv("UTF-8", "CP932");
  std::string out;
  const std::string replacement = "\xEF\xBF\xBD";
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
    } else if (b >= 0xA1 && b <= 0xDF) {
      appendUtf8(static_cast<char32_t>(0xFF61 + (b - 0xA1)), out);
      ++i;
    } else if (isLeadByte(b) && i + 1 < text.size()) {
      std::string one;
      if (conv.convert(text.substr(i, 2), one)) {
        out += one;
        i += 2;
      } else {
        out += replacement;
        ++i;
      }
    } else {
      out += replacement;
      ++i;
    }
  }
  return out;
}

}  // namespace tarn
