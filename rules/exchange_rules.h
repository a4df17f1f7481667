// The contest's rule book as the logger applies it to one QSO.
//
// The exchange becomes a multiplier key (first word, JARL cut, CUT/LCUT/TAIL/LTAIL), the key is looked
// up in the multiplier list (lookupMultiplier), a logged QSO books its multiplier per band and gets its
// newMulti flag (markMultiplier), and the point tables give a QSO its starting points.
// The rules read Settings (CUT, TAIL, JARL, LOCAL, the point tables ...) and three switches.
// WARC bands (13..15): valid exchanges are checked as on any other band, but such QSOs book no
// multiplier; no per-band table is touched for them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/qso_record.h"
#include "config/settings.h"
#include "base/jarl_cut.h"
#include "base/contest_variant.h"
#include "rules/multiplier_list.h"

namespace tarn {

// The command-line switches the rules read besides the settings (the switches that change a setting,
// "-NP" for CUT 0 and "-6D" for the point table, are applied to Settings by the command line).
struct RuleSwitches {
  bool multiplierCheck = true;   // cleared by -NC: every exchange valid, booked on entry 1
  bool cutEnabled = true;        // cleared by -NP
  ContestVariant contestVariant = ContestVariant::kNormal;
};

// The multiplier key of a QSO's exchange, with the two numbers the look-up needs.
struct MultiplierKey {
  std::string key;
  int prefectureDigits = 0;   // number formed by the word's first two characters, 0 if none
  long keyValue = 0;          // the key as a decimal number, 0 when it is not one
};
MultiplierKey multiplierKey(const Settings& s, const RuleSwitches& sw, const QsoRecord& qso);

// What lookupMultiplier gives besides an index: no valid number, and a valid number that is no
// multiplier (UNLISTEDMULTI, a full open list, or a QSO flagged with "#" whose exchange after the "#"
// is no multiplier).
inline constexpr int kNotValid = 0;
inline constexpr int kNoMultiplier = -1;
// Index into the multiplier table (>= 1); in contest variants 2 and 3 on bands 0..9 the prefecture or
// subprefecture number itself; kNotValid or kNoMultiplier. The open list may grow (a new key is
// inserted).
int lookupMultiplier(MultiplierList& list, const Settings& s, const RuleSwitches& sw, const QsoRecord& qso);
// An exchange is valid when lookupMultiplier is not kNotValid.
bool exchangeValid(MultiplierList& list, const Settings& s, const RuleSwitches& sw, const QsoRecord& qso);
// Where a QSO books its multiplier: on its band, an entry of the multiplier table (kTable), or in
// contest variants 2 and 3 the place of its prefecture or subprefecture number in variantWorked
// (kVariant); kNone for a QSO that books none (no multiplier, a WARC band, MULCK / LMULCK off).
struct MultiplierSlot {
  enum Kind : std::uint8_t { kNone, kTable, kVariant };
  Kind kind = kNone;
  Band band = Band::k1_9;
  int index = 0;
  friend bool operator==(const MultiplierSlot&, const MultiplierSlot&) = default;
};
// The look-up may grow the open list.
MultiplierSlot multiplierSlot(MultiplierList& list, const Settings& s, const RuleSwitches& sw, const QsoRecord& qso);
// Whether a slot is worked on its band (false for kNone).
bool slotWorked(const MultiplierList& list, const MultiplierSlot& slot);
// Marks a slot worked on its band or no longer, with bandMultCount (not for kNone).
void setSlotWorked(MultiplierList& list, const MultiplierSlot& slot, bool worked);
// Books the QSO on its slot: newMulti is set when the slot was not yet worked on the band, which it
// then is (bandMultCount, and for a table entry prefWorked of the QSO's prefecture). The prefecture
// marked; -1 when none was (no new multiplier, or one of the variants' places).
int markSlot(MultiplierList& list, const Settings& s, const RuleSwitches& sw, const MultiplierSlot& slot,
             QsoRecord& qso);
// Books the QSO's multiplier on its band and sets its newMulti (markSlot of its multiplierSlot).
void markMultiplier(MultiplierList& list, const Settings& s, const RuleSwitches& sw, QsoRecord& qso);
// Prefecture number 1..50 of the exchange (of a flagged QSO: of what follows the "#"), or 0.
int prefectureOf(const Settings& s, const RuleSwitches& sw, const QsoRecord& qso);
// The local test on the strict first word (MULCK / LMULCK rules).
bool isLocal(const Settings& s, const QsoRecord& qso);
// The local test of the points rule: on the joined non-blank characters of the exchange.
bool isLocalForPoints(const Settings& s, const QsoRecord& qso);

}  // namespace tarn
