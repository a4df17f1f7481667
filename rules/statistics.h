// Per-band statistics behind the status table, the final points of each QSO, and the QSO rates.
//
// Statistics hold bands 0..12 only. QSOs on the WARC bands (13..15) are logged and shown but counted
// nowhere: no QSO count, no points total, no multiplier (the contest has no such bands).
// The rate ring keeps the time of day (seconds) of the last 100 QSOs logged since start, -1 = empty.
#pragma once

#include <array>
#include <cstdint>

#include "base/qso_record.h"
#include "base/score_sheet.h"
#include "rules/log_nodes.h"

namespace tarn {

struct Settings;
struct RuleSwitches;
struct MultiplierList;
struct DupeIndex;

struct Statistics {
  std::array<std::int32_t, kBandTableSize> qsoCount{};
  std::array<std::int32_t, kBandTableSize> cwCount{};
  std::array<std::int32_t, kBandTableSize> pointsTotal{};
  friend bool operator==(const Statistics&, const Statistics&) = default;
};

void clearStatistics(Statistics& stats);
// Settles the QSO's final points and counts it. partner: the count-high partner the duplicate check
// left (a QSO held in LogStore, whose points may change too), or nullptr.
void countQso(Statistics& stats, const Settings& s, QsoRecord& qso, QsoRecord* partner);
// Resets the multiplier tables and the statistics and replays markMultiplier, the duplicate check
// (with COUNTHIGH) and countQso over every node in log order; rebuilds the duplicate index first.
void recomputeStatistics(Statistics& stats, MultiplierList& list, DupeIndex& index, LogNodes& nodes,
                         const Settings& s, const RuleSwitches& sw);

// The status table's figures band by band, in the form TXTLOG counts a log file: one score formula
// for both programs (base/score_sheet.h).
ScoreSheet scoreSheetOf(const Statistics& stats, const MultiplierList& list);
std::int64_t totalQsos(const Statistics& stats);
std::int64_t totalPoints(const Statistics& stats);
std::int64_t totalMultipliers(const MultiplierList& list);
// Total points times total multipliers.
std::int64_t totalScore(const Statistics& stats, const MultiplierList& list);

inline constexpr int kRateSlots = 100;

struct RateHistory {
  std::array<std::int32_t, kRateSlots> slots = emptySlots();   // slot n (1..100) at [n-1]
  int index = 1;                                              // the slot the next QSO takes
  double rate10 = 0.0;                                        // QSOs per hour over the last 10
  double rate100 = 0.0;                                       // and over the last 100
  static constexpr std::array<std::int32_t, kRateSlots> emptySlots() {
    std::array<std::int32_t, kRateSlots> a{};
    a.fill(-1);
    return a;
  }
};

void clearRateHistory(RateHistory& rates);
// Stores the time of a QSO just logged (seconds since midnight) and recomputes both rates.
void recordRate(RateHistory& rates, std::int32_t secondsOfDay);

}  // namespace tarn
