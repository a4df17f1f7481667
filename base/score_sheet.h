// The score figures of a log, band by band, as the logger's status table shows them and TXTLOG claims
// them: QSOs, points and multipliers of bands 1.9 MHz .. 10 GHz (the WARC bands count nowhere), and
// the score = total points x total multipliers, one formula for both programs.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/qso_record.h"

namespace tarn {

struct BandScore {
  std::int64_t qsos = 0;
  std::int64_t points = 0;
  std::int64_t multipliers = 0;
  friend bool operator==(const BandScore&, const BandScore&) = default;
};

struct ScoreSheet {
  std::array<BandScore, kBandTableSize> bands{};
  friend bool operator==(const ScoreSheet&, const ScoreSheet&) = default;
};

// Counts one QSO on its band (nothing for a band outside 0..12).
void countScore(ScoreSheet& sheet, int band, int points, bool multiplier);

// The figures of the records as stored: every QSO of bands 0..12 with its settled points, and a
// multiplier for every QSO whose newMulti is set.
ScoreSheet tallyRecords(std::span<const QsoRecord> records);

BandScore scoreTotals(const ScoreSheet& sheet);
std::int64_t totalScore(const ScoreSheet& sheet);

}  // namespace tarn
