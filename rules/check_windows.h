// What the checks show the operator: the DUPE report, the partial-check listing, the "Multipliers
// Info" line and the "Needed" window, drawn from the answers of the duplicate and multiplier checks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/qso_record.h"
#include "rules/dupe_check.h"
#include "rules/log_nodes.h"
#include "rules/multiplier_info.h"

namespace tarn {

struct Settings;
struct TextScreen;
struct Wait;
struct MultiplierList;
struct RuleSwitches;

// What the check windows draw on and read.
struct CheckView {
  Wait& wait;  // the page, the window stack and the keyboard
  std::uint8_t frameColour;
  const Settings& settings;
  const RuleSwitches& switches;
  MultiplierList& multipliers;
  const LogNodes& nodes;
  // The station's other positions' QSOs by position (each in its file's order): the partial checks
  // list their matches after the own log's, each position's under its name. Null: the own log only.
  const std::map<std::string, std::vector<QsoRecord>>* others = nullptr;
};

// Another position's QSO as the station's checks list it.
struct PositionQso {
  const std::string* position;
  const QsoRecord* qso;
};
// The other positions' QSOs that `take` accepts, position by position in name order, each position's
// in the order of its file: the order in which the checks list them after the own log's. None when
// `others` is null.
std::vector<PositionQso> otherPositionsQsos(const std::map<std::string, std::vector<QsoRecord>>* others,
                                            const std::function<bool(const QsoRecord&)>& take);
// Where a line has no room for another position's name: its first three letters (blanks after a
// shorter name).
inline constexpr std::size_t kPositionMarkWidth = 3;
inline std::string positionMark(const std::string& position) {
  std::string mark = position.substr(0, kPositionMarkWidth);
  mark.resize(kPositionMarkWidth, ' ');
  return mark;
}

// Where the DUPE report shows and what it sounds.
struct DupeReport {
  std::optional<std::size_t> previous;   // the earlier QSO the check found (DupeCheckResult::previous)
  int entryRow = 21;      // the entry line is at screen row entryRow + 2
  bool editMode = false;
  std::function<void(int hz, int ms)> beep;   // empty: silent (-B-)
  std::string workedAt{};   // without `previous`: the other position whose QSO made it a duplicate
};

// The DUPE notice, the beep (750 Hz, 400 ms) and the earlier QSO on row 24 until a key: the own log's,
// or the first QSO of the station at `workedAt` on the band (and mode, with MODE) followed by that
// position's name.
void reportDuplicate(const CheckView& v, const QsoRecord& qso, const DupeReport& report);
// Lists the matches in the "Partial Check" window, 12 lines a page: the own log's, then each other
// position's under a line with its name (again at the top of a page that goes on with them).
void showPartialCheck(const CheckView& v, const QsoRecord& qso, PartialKind kind, bool allBands);
// The lines of the "Multipliers Info" window, then the log window's header again.
void drawMultiplierInfo(TextScreen& screen, std::uint8_t frameColour, bool serials, const MultiplierInfo& info);
// The "Needed" window (f9).
void showNeeded(const CheckView& v, const QsoRecord& qso);

}  // namespace tarn
