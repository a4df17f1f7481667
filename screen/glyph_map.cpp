// Cell codes to glyphs. A JIS X 0208 pair is converted through CP932 the first time it is shown, with
// the width a UTF-8 terminal gives it.
#include "screen/glyph_map.h"

#include <iconv.h>
#include <locale.h>

#include <array>
#include <atomic>
#include <cwchar>
#include <mutex>

#include "base/sjis.h"

namespace tarn {

namespace {

// Rows 0x21..0x7E are JIS X 0208; rows 0x7F..0x98 are what the Shift-JIS rule gives the lead bytes
// 0xF0..0xFC: user-defined characters (private use, never shown) and the vendor extensions of
// 0xFA..0xFC that files written on other systems hold (髙, 﨑, roman numerals).
constexpr int kLastJisRow = 0x98;
constexpr int kJisRows = kLastJisRow - 0x21 + 1;

// Terminal width of cp as a UTF-8 locale reports it, independent of the program's own locale.
int utf8Width(char32_t cp, locale_t utf8) {
  locale_t old = uselocale(utf8);
  int w = wcwidth(static_cast<wchar_t>(cp));
  uselocale(old);
  return w;
}

// Each pair's glyph is converted the first time it is shown and kept: a screen shows a few dozen of
// the eleven thousand pairs, and converting them all costs more than the rest of a start-up's drawing.
// An entry holds the code point << 2 | width, kNothingSafe when there is nothing safe to show, 0 while
// not converted yet.
constexpr std::uint32_t kNothingSafe = 1;

class JisTable {
 public:
  std::uint32_t entry(std::size_t index) {
    std::uint32_t e = entries_[index].load(std::memory_order_acquire);
    if (e != 0) return e;
    std::lock_guard lock(mutex_);
    e = entries_[index].load(std::memory_order_relaxed);
    if (e == 0) {
      e = convert(index);
      entries_[index].store(e, std::memory_order_release);
    }
    return e;
  }

 private:
  std::uint32_t convert(std::size_t index) {
    if (!opened_) {
      opened_ = true;
      cd_ = iconv_open("UTF-32LE", "CP932");
      utf8_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    }
    if (cd_ == reinterpret_cast<iconv_t>(-1) || utf8_ == static_cast<locale_t>(0)) return kNothingSafe;
    const int j1 = 0x21 + static_cast<int>(index / 94), j2 = 0x21 + static_cast<int>(index % 94);
    std::uint16_t s = jisToSjis(static_cast<std::uint16_t>(j1 << 8 | j2));
    char in[2] = {static_cast<char>(s >> 8), static_cast<char>(s & 0xFF)};
    unsigned char out[8] = {};
    char* src = in;
    char* dst = reinterpret_cast<char*>(out);
    std::size_t srcLeft = 2, dstLeft = sizeof out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft != 0 ||
        sizeof out - dstLeft != 4)
      return kNothingSafe;
    char32_t cp = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    int w = utf8Width(cp, utf8_);
    if (!isSafeCodePoint(cp) || w < 1 || w > 2) return kNothingSafe;
    return static_cast<std::uint32_t>(cp) << 2 | static_cast<std::uint32_t>(w);
  }

  std::array<std::atomic<std::uint32_t>, kJisRows * 94> entries_{};
  std::mutex mutex_;
  bool opened_ = false;  // the converter and the locale stay open to the end of the process
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  locale_t utf8_ = static_cast<locale_t>(0);
};

JisTable& jisTable() {
  static JisTable table;
  return table;
}

}  // namespace

bool isSafeCodePoint(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0xA0) || cp == 0xAD) return false;  // C0, DEL, C1, NBSP, SHY
  if (cp == 0x061C || cp == 0x180E) return false;                           // bidi mark, vowel separator
  if (cp >= 0x200B && cp <= 0x200F) return false;                           // zero width, LRM, RLM
  if (cp >= 0x2028 && cp <= 0x202E) return false;                           // separators, embeddings
  if (cp >= 0x2060 && cp <= 0x206F) return false;                           // joiners, isolates
  if (cp >= 0xD800 && cp <= 0xF8FF) return false;                           // surrogates, private use
  if (cp >= 0xFE00 && cp <= 0xFE0F) return false;                           // variation selectors
  if (cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFC) || cp == 0xFFFE || cp == 0xFFFF) return false;
  if (cp >= 0xE0000) return false;                                          // tags, private planes
  return true;
}

char32_t singleByteGlyph(std::uint8_t code) {
  if (code >= 0x20 && code <= 0x7E) return code;
  if (code < 0x20) return 0x2400 + code;  // control pictures
  if (code == 0x7F) return 0x2421;
  if (code >= 0xA1 && code <= 0xDF) return 0xFF61 + (code - 0xA1);
  if (code <= 0x86 && code >= 0x80) return 0x2581 + (code - 0x80);  // lower blocks 1/8 .. 7/8
  switch (code) {
    case 0x87: return 0x2588;  // full block
    case 0x93: return 0x251C;  // ├
    case 0x95: return 0x2500;  // ─
    case 0x96: return 0x2502;  // │
    case 0x98: return 0x250C;  // ┌
    case 0x99: return 0x2510;  // ┐
    case 0x9A: return 0x2514;  // └
    case 0x9B: return 0x2518;  // ┘
    case 0x9C: return 0x256D;  // ╭
    case 0x9D: return 0x256E;  // ╮
    case 0x9E: return 0x2570;  // ╰
    case 0x9F: return 0x256F;  // ╯
    default: return kPlaceholderGlyph;
  }
}

char32_t jisGlyph(std::uint16_t jis, int* width) {
  int j1 = jis >> 8, j2 = jis & 0xFF;
  *width = 1;
  if (j1 < 0x21 || j1 > kLastJisRow || j2 < 0x21 || j2 > 0x7E) return 0;
  const std::uint32_t e = jisTable().entry(static_cast<std::size_t>((j1 - 0x21) * 94 + (j2 - 0x21)));
  if (e == kNothingSafe) return 0;
  *width = static_cast<int>(e & 3);
  return static_cast<char32_t>(e >> 2);
}

std::string plainTerminalText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = decodeUtf8(utf8, i);
    if (c.length == 0) {
      appendUtf8(kPlaceholderGlyph, out);
      ++i;
      continue;
    }
    char32_t cp = c.codePoint;
    if (cp < 0x20 || cp == 0x7F) cp = singleByteGlyph(static_cast<std::uint8_t>(cp));
    else if (!isSafeCodePoint(cp)) cp = kPlaceholderGlyph;
    appendUtf8(cp, out);
    i += c.length;
  }
  return out;
}

void rowGlyphs(const TextCell* row, RowGlyphs& out) {
  for (int x = 0; x < kScreenColumns; ++x) {
    std::uint16_t code = row[x].code;
    if (!isDoubleWidthCode(code)) {
      out[x] = Glyph{singleByteGlyph(static_cast<std::uint8_t>(code)), 1};
      continue;
    }
    bool paired = !isRightHalfCode(code) && x + 1 < kScreenColumns &&
                  row[x + 1].code == static_cast<std::uint16_t>(code | 0x80);
    if (!paired) {
      out[x] = Glyph{kPlaceholderGlyph, 1};
      continue;
    }
    int width = 1;
    char32_t cp = jisGlyph(cellJis(code), &width);
    if (cp == 0) {
      out[x] = Glyph{kPlaceholderGlyph, 1};
      out[x + 1] = Glyph{U' ', 1};
    } else if (width == 2) {
      out[x] = Glyph{cp, 2};
      out[x + 1] = Glyph{U' ', 0};
    } else {
      out[x] = Glyph{cp, 1};
      out[x + 1] = Glyph{U' ', 1};
    }
    ++x;
  }
}

}  // namespace tarn
