// Romaji typed into a received exchange turned into half-width katakana, for the listing of phone QSOs.
//
// The table holds 108 romaji spellings (all distinct) and their kana as Shift-JIS single bytes
// (A1h..DFh). The kana form takes the longest spelling the text starts with, writes a small tsu for a
// doubled consonant, and copies the rest unchanged once nothing matches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct RomajiEntry {
  std::string romaji;  // upper-case letters, "-", or the half-width long-vowel mark
  std::string kana;    // half-width katakana, Shift-JIS
};

struct RomajiTable {
  std::vector<RomajiEntry> entries;
  std::size_t longestRomaji = 0;
};

inline constexpr std::size_t kRomajiEntryCount = 108;

RomajiTable buildRomajiTable();

// The kana form of a romaji text: longest matches, a small tsu for a doubled letter, the rest as is.
std::string kanaForm(const RomajiTable& table, std::string_view text);

// A received exchange with its romaji converted: the leading number (JARL cut) followed by the kana
// form of the text from its first letter on, padded with blanks to the length of the exchange. An
// exchange without a letter (a "1KW" counts as digits) comes back unchanged.
std::string romajiToKana(const RomajiTable& table, std::string_view exchange);

}  // namespace tarn
