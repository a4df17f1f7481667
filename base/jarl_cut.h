// Exchange-text rules shared by the logger and the converter TXTLOG.
//
// Everything here is pure text work on the received exchange and the call sign: the first words of an
// exchange, the JARL cut (the leading number, "1KW" counting as digits), the CUT/TAIL shaping of a
// multiplier key, the local-list prefix test and the prefix multiplier of a call. The logger's local
// test asks for a minimum length (LOCMIN); the converter's does not, so each has its own function.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarn {

inline constexpr int kLocalListSize = 30;   // local codes, entries 1..30 (index 0..29)
inline constexpr int kLocalCodeWidth = 6;

// The strict first word: positions 1.. up to the first blank; empty when position 1 is blank.
std::string strictFirstWord(std::string_view exchange);
std::string_view strictFirstWordView(std::string_view exchange);
// The lenient first word: position 1 is always taken (a blank included), then up to the next blank.
std::string lenientFirstWord(std::string_view exchange);
std::string_view lenientFirstWordView(std::string_view exchange);
// The non-blank characters of the exchange, joined in order (the text of the points rule).
std::string joinedNonBlank(std::string_view exchange);

// The exchange of a QSO flagged for a later check ("#" in its strict first word, put there by SHIFT
// RETURN): what follows the last "#" of that word, blanks after it kept. nullopt when the exchange
// carries no flag.
std::optional<std::string> exchangeAfterFlag(std::string_view exchange);
// The same as a view into the exchange.
std::optional<std::string_view> exchangeAfterFlagView(std::string_view exchange);

// The JARL cut: the leading run of digits, the first "1KW" of the text counting as three digits.
// 1001H -> 1001, 10011KW -> 10011KW, 1001050 -> 1001050, H1001 -> "".
std::string jarlCut(std::string_view text);

// CUT rule: c < 0 removes the first |c| characters, c >= 0 the last c (all when shorter).
std::string applyCut(std::string_view text, int c);
// TAIL rule: t > 0 keeps the last t characters, t < 0 the first |t| (all when shorter), 0 nothing.
std::string applyTail(std::string_view text, int t);
// Each of these rules keeps a part of the text as it is, so the views below point into the text:
// the multiplier key of an exchange is built without a copy.
std::string_view jarlCutView(std::string_view text);
std::string_view applyCutView(std::string_view text, int c);
std::string_view applyTailView(std::string_view text, int t);

// The CUT/LCUT/TAIL/LTAIL values of the exchange rules.
struct KeyShape {
  int cut = 1;
  int lcut = 1;
  int tail = 0;
  int ltail = 0;
};
// Shapes a multiplier key: LCUT/LTAIL when local, else CUT/TAIL; the cut only when cutEnabled.
std::string shapeKey(std::string_view word, bool local, const KeyShape& shape, bool cutEnabled);
std::string_view shapeKeyView(std::string_view word, bool local, const KeyShape& shape, bool cutEnabled);

// The local list is active only when its entry 1 is not empty.
bool localListActive(std::span<const std::string> localList);
// Converter's local test: the list is active and some non-empty entry is a prefix of text.
bool hasLocalPrefix(std::span<const std::string> localList, std::string_view text);
// Logger's local test: hasLocalPrefix and the text is at least locMin characters long.
bool isLocalText(std::span<const std::string> localList, int locMin, std::string_view text);

// Prefix multiplier of a call (the call up to its first blank). rule 1 ("NORMAL"): its first three
// characters. rule 2 ("WPX"): a digit after the first "/" replaces the third character
// (JA1ABC/3 -> JA3); a suffix "JD1" or "JR6" after the "/" is the prefix; else the first three.
std::string prefixMultiplier(std::string_view call, int rule);

}  // namespace tarn
