// Duplicate, partial and multiplier checks of the QSO being typed, against the in-memory log.
//
// The answers are those of a walk of LogStore from its first node: the first duplicate in log order,
// the previous QSO (the duplicate, or the last node when there is none), the count-high partner. To
// keep the operator from waiting on a long log, DupeIndex keeps the positions of the nodes of every
// dupeCall in log order; it follows appends by itself (syncDupeIndex) and is rebuilt whenever the log
// shrank or a position it holds no longer carries its key. Edit mode changes nodes in place: it must
// call rebuildDupeIndex (recomputeStatistics does) before the next check.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/log_store.h"
#include "core/qso_record.h"
#include "screen/keyboard.h"

namespace tarn {

struct Tarn;
struct Settings;
struct TextScreen;
struct MultiplierList;
struct RuleSwitches;
struct EntryLayout;

struct DupeIndex {
  std::unordered_map<std::string, std::vector<std::size_t>> positions;  // dupeCall -> node positions
  std::size_t indexed = 0;   // nodes taken in so far
};

// Check results, overwritten by every check. Positions are node positions of LogStore, -1 for none.
struct DupeCheckResult {
  bool duplicate = false;
  bool workedOtherBand = false;
  long previous = -1;          // the duplicate found, otherwise the last node visited
  long countHighPartner = -1;  // an earlier QSO of the station on the band in the other mode group
};

struct DupeCheckState {
  DupeIndex index;
  DupeCheckResult result;
  // Sounds the duplicate beep (hz, ms) without waiting; empty: silent.
  std::function<void(int hz, int ms)> beep;
};

// The duplicate key of a QSO: its call up to the first blank, a "/" suffix at position 5 or later cut.
std::string dupeKey(const QsoRecord& qso);

// Takes in the nodes appended since the last call; rebuilds when the log shrank.
void syncDupeIndex(DupeIndex& index, const LogStore& log);
void rebuildDupeIndex(DupeIndex& index, const LogStore& log);

// True for the phone group of the MODE rule: SSB and FM (AM is not in it).
bool isPhoneGroup(int mode);

// Normal check: duplicate on the same band (with MODE: CW against SSB/FM is no duplicate, and with
// countHigh that node becomes the count-high partner), or worked on another band.
DupeCheckResult checkDuplicate(DupeIndex& index, const LogStore& log, const QsoRecord& qso, bool modeRule,
                               bool countHigh);
// Edit-mode check: the node at editedPosition is never a duplicate of itself; with MODE only the same
// mode is a duplicate; workedOtherBand and the partner are not set.
DupeCheckResult checkDuplicateInEdit(const LogStore& log, const QsoRecord& qso, long editedPosition,
                                     bool modeRule);

// The exchange of the first logged QSO with the same key; empty when there is none.
std::string earlierExchange(DupeIndex& index, const LogStore& log, const QsoRecord& qso);

// ---- Partial checks ----

enum class PartialKind { kCall, kExchange, kPattern };
// True when the node matches what was typed (rules of the call, exchange and "@" pattern checks).
bool partialMatches(PartialKind kind, const QsoRecord& typed, const QsoRecord& node);
// Positions of the matching nodes in log order (other bands skipped unless allBands).
std::vector<std::size_t> partialMatchesOf(const LogStore& log, PartialKind kind, const QsoRecord& typed,
                                          bool allBands);
// One result line of the partial-check window (time, call, report, exchange, band, mode, power).
struct PartialLine {
  std::string text;           // 38 bytes
  int reportColumn = 0;       // 1-based column of the report inside the line
  int powerColumn = 0;        // 1-based column of the power letter
};
PartialLine partialLine(const QsoRecord& q, int exchangeWidth, bool oldPower);

// ---- What the operator sees (they draw on t.screen and read t.keyboard) ----

// The DUPE notice, the beep (750 Hz, 400 ms; silent with -B-) and the earlier QSO on row 24 until a key.
void reportDuplicate(Tarn& t, const QsoRecord& qso);
// Lists the matches in the "Partial Check" window, 12 a page.
void showPartialCheck(Tarn& t, const QsoRecord& qso, PartialKind kind, bool allBands);
// The "Multipliers Info" window after a QSO is logged.
void showMultiplierInfo(Tarn& t, const QsoRecord& qso);
// The "Needed" window (f9).
void showNeeded(Tarn& t, const QsoRecord& qso);

}  // namespace tarn
