// The contest's rule book as the logger applies it to one QSO.
//
// The exchange becomes a multiplier key (first word, JARL cut, CUT/LCUT/TAIL/LTAIL), the key is looked
// up in the multiplier list (lookupMultiplier), a logged QSO books its multiplier per band and gets its
// newMulti flag (markMultiplier), and the point tables give a QSO its starting points.
// ContestRules is the part of the settings and command-line switches these rules read; the logging
// core fills it once after the configuration file and the command line.
// WARC bands (13..15): valid exchanges are checked as on any other band, but such QSOs book no
// multiplier and start with 0 points; no per-band table is ever touched for them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/qso_record.h"
#include "rules/jarl_cut.h"
#include "rules/multiplier_list.h"

namespace tarn {

using PointTable = std::array<std::array<std::uint8_t, kModeCount>, kBandTableSize>;
inline constexpr int kCharPointFirst = 0x30;   // "0"
inline constexpr int kCharPointLast = 0x5A;    // "Z"

struct ContestRules {
  KeyShape shape;                   // CUT, LCUT, TAIL, LTAIL
  bool jarl = false;                // JARL
  bool undefMulti = false;          // UNDEFMULTI (also set by PXMULTI)
  bool unlistedMulti = false;       // UNLISTEDMULTI
  bool countHigh = false;           // COUNTHIGH
  bool alphaPt = false;             // ALPHAPT given
  std::array<std::uint8_t, kCharPointLast - kCharPointFirst + 1> charPoints = filled(1);
  int pxMulti = 0;                  // 0 off, 1 NORMAL, 2 WPX
  bool mulckOff = false;            // MULCK OFF
  bool lmulckOff = false;           // LMULCK OFF
  std::array<std::string, kLocalListSize> localList{};   // LOCAL entries 1..30
  int locMin = 4;                   // LOCMIN
  PointTable firstPoints = filledTable(1);    // PT / XPT
  PointTable secondPoints = filledTable(1);   // LPT / XLPT
  bool multiplierCheck = true;      // cleared by -NC
  bool cutEnabled = true;           // cleared by -NP (which also sets CUT to 0)
  int contestVariant = 1;           // 1 normal, 2 -FD, 3 -6D
  bool mode = false;                // MODE / -M: duplicates separated by CW versus phone

  static constexpr std::array<std::uint8_t, kCharPointLast - kCharPointFirst + 1> filled(std::uint8_t v) {
    std::array<std::uint8_t, kCharPointLast - kCharPointFirst + 1> a{};
    a.fill(v);
    return a;
  }
  static constexpr PointTable filledTable(std::uint8_t v) {
    PointTable t{};
    for (auto& row : t) row.fill(v);
    return t;
  }
};

// The multiplier key of a QSO's exchange, with the two numbers the look-up needs.
struct MultiplierKey {
  std::string key;
  int prefectureDigits = 0;   // number formed by the word's first two characters, 0 if none
  long keyValue = 0;          // the key as a decimal number, 0 when it is not one
};
MultiplierKey multiplierKey(const ContestRules& rules, const QsoRecord& qso);

// Index into the multiplier table (>= 1); in contest variants 2 and 3 on bands 0..9 the prefecture or
// subprefecture number itself; 0 = not valid; -1 = valid but no multiplier (UNLISTEDMULTI).
// The open list may grow (a new key is inserted).
int lookupMultiplier(MultiplierList& list, const ContestRules& rules, const QsoRecord& qso);
// An exchange is valid when lookupMultiplier is not 0.
bool exchangeValid(MultiplierList& list, const ContestRules& rules, const QsoRecord& qso);
// Books the QSO's multiplier on its band and sets its newMulti.
void markMultiplier(MultiplierList& list, const ContestRules& rules, QsoRecord& qso);
// Prefecture number 1..50 of the exchange, or 0.
int prefectureOf(const ContestRules& rules, const QsoRecord& qso);
// The local test on the strict first word (MULCK / LMULCK rules).
bool isLocal(const ContestRules& rules, const QsoRecord& qso);
// The local test of the points rule: on the joined non-blank characters of the exchange.
bool isLocalForPoints(const ContestRules& rules, const QsoRecord& qso);
// The points every QSO starts with: first point table [band][mode]; 0 on the WARC bands.
int pointsTableEntry(const ContestRules& rules, int band, int mode);
// Serial as shown on the entry line: "007 ", "099 ", "123 ", "1234".
std::string serialText(int serial);

}  // namespace tarn
