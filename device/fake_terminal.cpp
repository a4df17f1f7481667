// The page on show as text and attribute letters, through the terminal's own glyph mapping.
#include "device/fake_terminal.h"

#include "screen/glyph_map.h"
#include "base/sjis.h"

namespace tarn {

namespace {

const TextCell* rowOf(const TextScreen& s, int y) { return cellAt(s, 1, y); }

// Cells [from, to) of row y, 0-based columns.
std::string rowText(const TextScreen& s, int y, int from, int to) {
  std::string out;
  const TextCell* row = rowOf(s, y);
  if (row == nullptr) return out;
  RowGlyphs glyphs;
  rowGlyphs(row, glyphs);
  for (int x = from; x < to; ++x) {
    const Glyph& g = glyphs[x];
    bool secret = (row[x].attribute & kAttrVisible) == 0;
    if (g.width == 0) {
      if (x == from) appendUtf8(kPlaceholderGlyph, out);  // the right half of a pair cut off
      continue;
    }
    if (g.width == 2 && x + 1 >= to) {
      appendUtf8(kPlaceholderGlyph, out);  // the left half of a pair cut off
      continue;
    }
    if (secret) out.append(g.width, ' ');
    else appendUtf8(g.codePoint, out);
  }
  return out;
}

}  // namespace

std::string screenLine(const TextScreen& s, int y) { return rowText(s, y, 0, kScreenColumns); }

std::string screenText(const TextScreen& s) {
  std::string out;
  for (int y = 1; y <= kScreenRows; ++y) {
    std::string line = screenLine(s, y);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    if (y < kScreenRows) out += '\n';
  }
  return out;
}

std::string textAt(const TextScreen& s, int x, int y, int count) {
  if (y < 1 || y > kScreenRows || count <= 0) return {};
  int from = x < 1 ? 0 : x - 1;
  int to = x - 1 + count > kScreenColumns ? kScreenColumns : x - 1 + count;
  if (from >= to) return {};
  return rowText(s, y, from, to);
}

char attributeLetter(std::uint8_t attribute) {
  if ((attribute & kAttrVisible) == 0) return '.';
  static constexpr char kLetters[] = "kbrmgcyw";
  char c = kLetters[attribute >> 5];
  return (attribute & kAttrReverse) ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string attributeLine(const TextScreen& s, int y) {
  std::string out;
  if (const TextCell* row = rowOf(s, y))
    for (int x = 0; x < kScreenColumns; ++x) out += attributeLetter(row[x].attribute);
  return out;
}

std::string attributeMap(const TextScreen& s) {
  std::string out;
  for (int y = 1; y <= kScreenRows; ++y) {
    out += attributeLine(s, y);
    if (y < kScreenRows) out += '\n';
  }
  return out;
}

std::uint8_t attributeAt(const TextScreen& s, int x, int y) {
  const TextCell* c = cellAt(s, x, y);
  return c ? c->attribute : 0;
}

}  // namespace tarn
