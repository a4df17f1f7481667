// What the "Multipliers Info" line says about a QSO: its multiplier's names and the bands it is worked
// on, as the multiplier tables stand, and whether the QSO booked it first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/qso_record.h"

namespace tarn {

struct Settings;
struct RuleSwitches;
struct MultiplierList;

struct MultiplierInfo {
  enum class Kind : std::uint8_t {
    kNotChecked,     // the multiplier check is off (-NC): the line is left as it is
    kMultiplier,     // the exchange names a multiplier
    kNoMultiplier,   // valid, no multiplier (UNLISTEDMULTI)
    kInvalid,        // no valid number
  };
  Kind kind = Kind::kNotChecked;
  // Shift-JIS. place: the prefecture (in the contest variants' own numbers, the prefecture or
  // subprefecture the number names); empty with UNDEFMULTI. entry: the list entry's name where it is
  // not the place's, or with UNDEFMULTI the entry's name.
  std::string place;
  std::string entry;
  std::array<bool, kBandTableSize> worked{};   // the multiplier is worked on band 0..12
  bool newMultiplier = false;                  // the QSO's newMulti
};

// The prefecture or subprefecture name of a number in the contest variants' own numbers, and whether
// it is worked on a band (0..9).
std::string_view variantNumberName(int number);
bool variantNumberWorked(const MultiplierList& list, Band band, int number);

// The line for a QSO (a QSO flagged with "#" is the multiplier of what follows the "#"). The look-up
// may grow the open list, as every look-up does.
MultiplierInfo multiplierInfo(MultiplierList& list, const Settings& s, const RuleSwitches& sw, const QsoRecord& qso);

}  // namespace tarn
