#include "rules/statistics.h"

#include <optional>

#include "config/settings.h"
#include "rules/dupe_check.h"
#include "rules/exchange_rules.h"
#include "rules/multiplier_list.h"
#include "rules/multiplier_bookings.h"

#include <algorithm>

namespace tarn {

void clearStatistics(Statistics& stats) { stats = Statistics{}; }

bool countedQso(const QsoRecord& qso) { return qso.band < kBandTableSize && qso.mode < kModeCount; }

bool settlePoints(const Settings& s, QsoRecord& qso, QsoRecord* partner) {
  const int band = qso.band;
  const int mode = qso.mode;
  const bool local = isLocalForPoints(s, qso);
  const auto& table = local ? s.lpt : s.pt;
  if (local) qso.points = s.lpt[band][mode];
  if (s.alphaPt) {
    const std::string_view w = strictFirstWordView({qso.exchange.data(), qso.exchange.size()});
    if (!w.empty()) {
      const int c = static_cast<unsigned char>(w.back());
      if (c >= 0x30 && c <= 0x5A) qso.points = s.charPoints[c - 0x30];
    }
  }
  if (s.countHigh && !s.alphaPt) qso.points = table[band][mode];
  if (!s.countHigh || partner == nullptr || !countedQso(*partner)) return false;
  const int mine = table[band][mode];
  const int theirs = table[partner->band][partner->mode];
  if (mine > theirs) {
    qso.points = static_cast<std::uint8_t>(mine);
    partner->points = 0;
  } else {
    qso.points = 0;
    partner->points = static_cast<std::uint8_t>(theirs);
  }
  return true;
}

void countQso(Statistics& stats, const Settings& s, QsoRecord& qso, QsoRecord* partner) {
  if (!countedQso(qso)) return;   // WARC bands are counted nowhere
  const int band = qso.band;
  ++stats.qsoCount[band];
  if (qso.mode == kModeCw) ++stats.cwCount[band];
  const int before = partner != nullptr ? partner->points : 0;
  if (settlePoints(s, qso, partner)) stats.pointsTotal[partner->band] += partner->points - before;
  stats.pointsTotal[band] += qso.points;
}

void recomputeStatistics(Statistics& stats, MultiplierList& list, DupeIndex& index, LogNodes& nodes,
                         const Settings& s, const RuleSwitches& sw, MultiplierBookings* bookings) {
  resetMultiplierTables(list);
  clearStatistics(stats);
  if (bookings != nullptr) clearBookings(*bookings, list, nodes.size());
  // The index is built again on the way, each node joining it after its own check.
  clearDupeIndex(index, nodes.size());
  std::size_t p = 0;
  for (LogNode& node : nodes) {
    QsoRecord& q = node.qso;
    if (bookings != nullptr) bookMultiplier(*bookings, list, s, sw, p, q);
    else markMultiplier(list, s, sw, q);
    const DupeCheckResult r = checkDuplicateAmongEarlier(index, p, q, s.mode, s.countHigh);
    QsoRecord* partner = s.countHigh && r.countHighPartner ? &nodes[*r.countHighPartner].qso : nullptr;
    countQso(stats, s, q, partner);
    ++p;
  }
}

namespace {

// A counted QSO's share of the statistics taken out (sign -1) or put back (+1).
void countShare(Statistics& stats, const QsoRecord& q, bool counts, int sign) {
  if (!countedQso(q)) return;
  if (counts) {
    stats.qsoCount[q.band] += sign;
    if (q.mode == kModeCw) stats.cwCount[q.band] += sign;
  }
  stats.pointsTotal[q.band] += sign * q.points;
}

}  // namespace

bool rebookChangedQso(const LogFigures& f, std::size_t position, const QsoRecord& was,
                      std::vector<std::size_t>& settled) {
  LogNodes& nodes = f.nodes;
  const Settings& s = f.settings;
  if (position >= nodes.size() || !bookingsStand(f.bookings, nodes.size())) return false;
  std::vector<std::size_t> marked;
  if (!moveBooking(f.bookings, f.list, s, f.switches, nodes, position, was, marked)) return false;
  syncDupeIndex(f.index, nodes);
  relinkDupeIndex(f.index, nodes, position, was);
  QsoRecord& now = nodes[position].qso;
  // The QSOs whose points the change can move: itself, and with COUNTHIGH every QSO of its old and
  // new key on its old and new band (their count-high partners are among them), settled again in log
  // order from the points they hold, as the replay settles them.
  std::vector<std::size_t> group{position};
  if (s.countHigh) {
    for (std::size_t p : keyPositionsOnBand(f.index, dupeCall(was), bandOf(was))) group.push_back(p);
    for (std::size_t p : keyPositionsOnBand(f.index, dupeCall(now), bandOf(now))) group.push_back(p);
    std::sort(group.begin(), group.end());
    group.erase(std::unique(group.begin(), group.end()), group.end());
  }
  std::vector<std::uint8_t> pointsBefore;
  for (std::size_t p : group) {
    const QsoRecord& q = p == position ? was : nodes[p].qso;
    countShare(f.stats, q, p == position, -1);
    pointsBefore.push_back(nodes[p].qso.points);
  }
  for (std::size_t p : group) {
    QsoRecord& q = nodes[p].qso;
    if (!countedQso(q)) continue;
    QsoRecord* partner = nullptr;
    if (s.countHigh) {
      const std::optional<std::size_t> at = checkDuplicateBefore(f.index, p, q, s.mode, true).countHighPartner;
      if (at) partner = &nodes[*at].qso;
    }
    settlePoints(s, q, partner);
  }
  for (std::size_t i = 0; i < group.size(); ++i) {
    const std::size_t p = group[i];
    countShare(f.stats, nodes[p].qso, p == position, +1);
    if (p != position && nodes[p].qso.points != pointsBefore[i]) settled.push_back(p);
  }
  for (std::size_t p : marked)
    if (p != position) settled.push_back(p);
  std::sort(settled.begin(), settled.end());
  settled.erase(std::unique(settled.begin(), settled.end()), settled.end());
  return true;
}

ScoreSheet scoreSheetOf(const Statistics& stats, const MultiplierList& list) {
  ScoreSheet sheet;
  for (std::size_t band = 0; band < sheet.bands.size(); ++band)
    sheet.bands[band] = {stats.qsoCount[band], stats.pointsTotal[band], list.bandMultCount[band]};
  return sheet;
}

ScoreSheet claimedScoreSheet(const LogNodes& nodes, MultiplierList& list, const Settings& s, const RuleSwitches& sw) {
  ScoreSheet sheet;
  // The multipliers claimed, band by band: the table's entries, then the variants' numbers.
  constexpr int kSlots = MultiplierBookings::kSlotsPerBand;
  std::vector<bool> claimed(static_cast<std::size_t>(kBandTableSize * kSlots));
  for (const LogNode& n : nodes) {
    const QsoRecord& q = n.qso;
    if (!countedQso(q) || exchangeAfterFlag({q.exchange.data(), q.exchange.size()})) continue;
    const MultiplierSlot slot = multiplierSlot(list, s, sw, q);
    bool multiplier = false;
    if (slot.kind != MultiplierSlot::kNone) {
      const int place = slot.kind == MultiplierSlot::kVariant ? kMultiplierTableSize + slot.index : slot.index;
      const auto at = static_cast<std::size_t>(bandIndex(slot.band) * kSlots + place);
      multiplier = !claimed[at];
      claimed[at] = true;
    }
    countScore(sheet, q.band, q.points, multiplier);
  }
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

namespace {

// The ring takes the next QSO's time and both rates follow.
void ringStep(RateHistory& rates, std::int32_t t) {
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

// The ring as the QSOs logged since start leave it: their last 100 taken in at the slots they had.
void rebuildRing(RateHistory& rates) {
  const std::size_t n = rates.logged.size();
  const std::size_t first = n > static_cast<std::size_t>(kRateSlots) ? n - kRateSlots : 0;
  rates.slots = RateHistory::emptySlots();
  rates.index = static_cast<int>(first % kRateSlots) + 1;
  rates.rate10 = rates.rate100 = 0.0;
  for (std::size_t i = first; i < n; ++i) ringStep(rates, rates.logged[i]);
}

}  // namespace

void recordRate(RateHistory& rates, std::size_t position, std::int32_t t) {
  if (rates.logged.empty()) rates.firstLogged = position;
  rates.logged.push_back(t);
  ringStep(rates, t);
}

void rateQsoDeleted(RateHistory& rates, std::size_t position) {
  if (rates.logged.empty()) return;
  if (position < rates.firstLogged) {   // read from the file: the QSOs logged since start move up
    --rates.firstLogged;
    return;
  }
  const std::size_t i = position - rates.firstLogged;
  if (i >= rates.logged.size()) return;
  rates.logged.erase(rates.logged.begin() + static_cast<std::ptrdiff_t>(i));
  rebuildRing(rates);
}

void rateQsoInserted(RateHistory& rates, std::size_t position, int recordTime) {
  if (rates.logged.empty()) return;
  if (position < rates.firstLogged) {
    ++rates.firstLogged;
    return;
  }
  const std::size_t i = std::min(position - rates.firstLogged, rates.logged.size());
  const std::int32_t seconds = recordTime / 100 * 3600 + recordTime % 100 * 60;
  rates.logged.insert(rates.logged.begin() + static_cast<std::ptrdiff_t>(i), seconds);
  rebuildRing(rates);
}

}  // namespace tarn
