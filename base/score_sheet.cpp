#include "base/score_sheet.h"

namespace tarn {

void countScore(ScoreSheet& sheet, int band, int points, bool multiplier) {
  if (band < 0 || band >= kBandTableSize) return;
  BandScore& b = sheet.bands[static_cast<std::size_t>(band)];
  ++b.qsos;
  b.points += points;
  if (multiplier) ++b.multipliers;
}

ScoreSheet tallyRecords(std::span<const QsoRecord> records) {
  ScoreSheet sheet;
  for (const QsoRecord& q : records) countScore(sheet, q.band, q.points, q.newMulti != 0);
  return sheet;
}

BandScore scoreTotals(const ScoreSheet& sheet) {
  BandScore t;
  for (const BandScore& b : sheet.bands) {
    t.qsos += b.qsos;
    t.points += b.points;
    t.multipliers += b.multipliers;
  }
  return t;
}

std::int64_t totalScore(const ScoreSheet& sheet) {
  const BandScore t = scoreTotals(sheet);
  return t.points * t.multipliers;
}

}  // namespace tarn
