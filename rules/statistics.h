// Per-band statistics behind the status table, the final points of each QSO, and the QSO rates.
//
// Statistics hold bands 0..12 only. QSOs on the WARC bands (13..15) are logged and shown but counted
// nowhere: no QSO count, no points total, no multiplier (the contest has no such bands).
// The rate ring keeps the time of day (seconds) of the last 100 QSOs logged since start, -1 = empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/qso_record.h"
#include "base/score_sheet.h"
#include "rules/log_nodes.h"

namespace tarn {

struct Settings;
struct RuleSwitches;
struct MultiplierList;
struct DupeIndex;
struct MultiplierBookings;

struct Statistics {
  std::array<std::int32_t, kBandTableSize> qsoCount{};
  std::array<std::int32_t, kBandTableSize> cwCount{};
  std::array<std::int32_t, kBandTableSize> pointsTotal{};
  friend bool operator==(const Statistics&, const Statistics&) = default;
};

void clearStatistics(Statistics& stats);
// Whether the statistics count a QSO: bands 0..12 and the four modes.
bool countedQso(const QsoRecord& qso);
// Settles the final points of a counted QSO and, with a count-high partner, the partner's; true when
// the partner's points were settled too.
bool settlePoints(const Settings& s, QsoRecord& qso, QsoRecord* partner);
// Settles the QSO's final points and counts it. partner: the count-high partner the duplicate check
// left (a QSO held in LogStore, whose points may change too), or nullptr.
void countQso(Statistics& stats, const Settings& s, QsoRecord& qso, QsoRecord* partner);
// Resets the multiplier tables and the statistics and replays markMultiplier, the duplicate check
// (with COUNTHIGH) and countQso over every node in log order; rebuilds the duplicate index first.
// Given bookings, they are built on the way (rules/multiplier_bookings.h).
void recomputeStatistics(Statistics& stats, MultiplierList& list, DupeIndex& index, LogNodes& nodes,
                         const Settings& s, const RuleSwitches& sw, MultiplierBookings* bookings = nullptr);

// Everything the replay of a log derives from it, as rebookChangedQso keeps it.
struct LogFigures {
  Statistics& stats;
  MultiplierList& list;
  MultiplierBookings& bookings;
  DupeIndex& index;
  LogNodes& nodes;
  const Settings& settings;
  const RuleSwitches& switches;
};
// Node `position` was changed in place from `was` (the node holds the new record): the figures become
// what a replay of the whole log gives, by booking again only what the change can touch: its
// multiplier booking and the marks of its old and new slot, the duplicate index, with COUNTHIGH the
// points of the QSOs of its old and new duplicate key on its old and new band, the statistics by
// difference. `settled` receives the other nodes whose points or newMulti changed. False, with
// nothing done, when the bookings do not stand for the log: the caller replays it.
bool rebookChangedQso(const LogFigures& f, std::size_t position, const QsoRecord& was,
                      std::vector<std::size_t>& settled);

// The status table's figures band by band, in the form TXTLOG counts a log file: one score formula
// for both programs (base/score_sheet.h).
ScoreSheet scoreSheetOf(const Statistics& stats, const MultiplierList& list);
// The score the submitted logs claim: the status table's without the QSOs flagged with "#" for a
// later check. The other QSOs counted, with their settled points, and on each band the multipliers
// they book (one first booked on a flagged QSO counts once a QSO claimed on the band has it).
ScoreSheet claimedScoreSheet(const LogNodes& nodes, MultiplierList& list, const Settings& s, const RuleSwitches& sw);
std::int64_t totalQsos(const Statistics& stats);
std::int64_t totalPoints(const Statistics& stats);
std::int64_t totalMultipliers(const MultiplierList& list);
// Total points times total multipliers.
std::int64_t totalScore(const Statistics& stats, const MultiplierList& list);

inline constexpr int kRateSlots = 100;

// The ring of the last 100 QSOs logged since start, derived from the QSOs of the log that were logged
// since start: their times of day in log order (a QSO logged is the next node of the log; one inserted
// in edit mode before such a QSO is one of them, at its record's hour and minute; a deleted one leaves
// them, and the one logged before the oldest in the ring comes back into it).
struct RateHistory {
  std::array<std::int32_t, kRateSlots> slots = emptySlots();   // slot n (1..100) at [n-1]
  int index = 1;                                              // the slot the next QSO takes
  double rate10 = 0.0;                                        // QSOs per hour over the last 10
  double rate100 = 0.0;                                       // and over the last 100
  std::vector<std::int32_t> logged;   // seconds of day of the QSOs logged since start, in log order
  std::size_t firstLogged = 0;        // the log position of the first of them
  static constexpr std::array<std::int32_t, kRateSlots> emptySlots() {
    std::array<std::int32_t, kRateSlots> a{};
    a.fill(-1);
    return a;
  }
};

// Stores the time of a QSO just logged (seconds since midnight), which becomes node `position` of the
// log, and recomputes both rates.
void recordRate(RateHistory& rates, std::size_t position, std::int32_t secondsOfDay);
// Node `position` of the log was deleted: the ring and both rates as if it had never been logged.
void rateQsoDeleted(RateHistory& rates, std::size_t position);
// A QSO was inserted as node `position`, its record's time hour x 100 + minute: one of the QSOs
// logged since start when it stands before one of them.
void rateQsoInserted(RateHistory& rates, std::size_t position, int recordTime);

}  // namespace tarn
