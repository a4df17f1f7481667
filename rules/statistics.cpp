#include "rules/statistics.h"

#include "config/settings.h"
#include "rules/dupe_check.h"
#include "rules/exchange_rules.h"
#include "rules/multiplier_list.h"

namespace tarn {

void clearStatistics(Statistics& stats) { stats = Statistics{}; }

void countQso(Statistics& stats, const Settings& s, QsoRecord& qso, QsoRecord* partner) {
  const int band = qso.band;
  const int mode = qso.mode;
  if (band >= kBandTableSize || mode >= kModeCount) return;   // WARC bands are counted nowhere
  ++stats.qsoCount[band];
  if (mode == kModeCw) ++stats.cwCount[band];
  const bool local = isLocalForPoints(s, qso);
  const auto& table = local ? s.lpt : s.pt;
  if (local) qso.points = s.lpt[band][mode];
  if (s.alphaPt) {
    const std::string w = strictFirstWord({qso.exchange.data(), qso.exchange.size()});
    if (!w.empty()) {
      const int c = static_cast<unsigned char>(w.back());
      if (c >= 0x30 && c <= 0x5A) qso.points = s.charPoints[c - 0x30];
    }
  }
  if (s.countHigh && !s.alphaPt) qso.points = table[band][mode];
  if (s.countHigh && partner != nullptr && partner->band < kBandTableSize && partner->mode < kModeCount) {
    const int mine = table[band][mode];
    const int theirs = table[partner->band][partner->mode];
    const int before = partner->points;
    if (mine > theirs) {
      qso.points = static_cast<std::uint8_t>(mine);
      partner->points = 0;
    } else {
      qso.points = 0;
      partner->points = static_cast<std::uint8_t>(theirs);
    }
    stats.pointsTotal[partner->band] += partner->points - before;
  }
  stats.pointsTotal[band] += qso.points;
}

void recomputeStatistics(Statistics& stats, MultiplierList& list, DupeIndex& index, LogNodes& nodes,
                         const Settings& s, const RuleSwitches& sw) {
  resetMultiplierTables(list);
  clearStatistics(stats);
  // The index is built again on the way, each node joining it after its own check.
  clearDupeIndex(index, nodes.size());
  for (std::size_t p = 0; p < nodes.size(); ++p) {
    QsoRecord& q = nodes[p].qso;
    markMultiplier(list, s, sw, q);
    const DupeCheckResult r = checkDuplicateAmongEarlier(index, p, q, s.mode, s.countHigh);
    QsoRecord* partner = r.countHighPartner >= 0 ? &nodes[static_cast<std::size_t>(r.countHighPartner)].qso
                                                 : nullptr;
    countQso(stats, s, q, s.countHigh ? partner : nullptr);
  }
}

ScoreSheet scoreSheetOf(const Statistics& stats, const MultiplierList& list) {
  ScoreSheet sheet;
  for (std::size_t band = 0; band < sheet.bands.size(); ++band)
    sheet.bands[band] = {stats.qsoCount[band], stats.pointsTotal[band], list.bandMultCount[band]};
  return sheet;
}

std::int64_t totalQsos(const Statistics& stats) {
  std::int64_t n = 0;
  for (auto v : stats.qsoCount) n += v;
  return n;
}

std::int64_t totalPoints(const Statistics& stats) {
  std::int64_t n = 0;
  for (auto v : stats.pointsTotal) n += v;
  return n;
}

std::int64_t totalMultipliers(const MultiplierList& list) {
  std::int64_t n = 0;
  for (auto v : list.bandMultCount) n += v;
  return n;
}

// The score by the formula TXTLOG's claim uses.
std::int64_t totalScore(const Statistics& stats, const MultiplierList& list) {
  return totalScore(scoreSheetOf(stats, list));
}

void clearRateHistory(RateHistory& rates) { rates = RateHistory{}; }

void recordRate(RateHistory& rates, std::int32_t t) {
  auto slot = [&](int n) -> std::int32_t& { return rates.slots[static_cast<std::size_t>(n - 1)]; };
  slot(rates.index) = t;
  int tenBack = rates.index - 9;
  if (tenBack < 1) tenBack += kRateSlots;
  const int hundredBack = rates.index == kRateSlots ? 1 : rates.index + 1;
  auto delta = [&](std::int32_t earlier) {
    std::int32_t d = t - earlier;
    if (d < 0) d += 86400;
    return d == 0 ? 1 : d;
  };
  rates.rate10 = slot(10) < 0 ? 0.0 : 10.0 / delta(slot(tenBack)) * 3600.0;
  rates.rate100 = slot(100) < 0 ? 0.0 : 100.0 / delta(slot(hundredBack)) * 3600.0;
  rates.index = rates.index == kRateSlots ? 1 : rates.index + 1;
}

}  // namespace tarn
