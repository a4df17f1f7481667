#include "app/station_figures.h"

#include <algorithm>

#include "base/jarl_cut.h"
#include "config/settings.h"
#include "rules/dupe_check.h"
#include "rules/exchange_rules.h"

namespace tarn {
namespace {

// What a slot holds: in place for a list file's entries and the variants' numbers; by name for the
// open list's entries, which move as the list grows. Null when `add` is off and the slot holds
// nothing yet.
template <typename T>
T* slotEntry(StationFigures::SlotTable<T>& c, const MultiplierList& list, const MultiplierSlot& slot, bool add) {
  if (slot.kind == MultiplierSlot::kTable && list.openList) {
    std::string key{static_cast<char>(slot.band)};
    key += list.table[static_cast<std::size_t>(slot.index)].name;
    if (add) return &c.named[key];
    auto at = c.named.find(key);
    return at == c.named.end() ? nullptr : &at->second;
  }
  constexpr int kPerBand = kMultiplierTableSize + kVariantIndexCount;
  const int place = slot.kind == MultiplierSlot::kVariant ? kMultiplierTableSize + slot.index : slot.index;
  if (c.inPlace.empty()) c.inPlace.resize(static_cast<std::size_t>(kBandTableSize * kPerBand));
  return &c.inPlace[static_cast<std::size_t>(bandIndex(slot.band) * kPerBand + place)];
}

// One more QSO on a slot (sign +1) or one less (-1): true when the slot became worked or no longer is.
bool countSlot(StationFigures& f, const MultiplierSlot& slot, int sign) {
  std::uint32_t* n = slotEntry(f.slotQsos, f.list, slot, sign > 0);
  if (sign > 0) return (*n)++ == 0;
  if (n == nullptr || *n == 0) return false;   // never booked: nothing to take out
  return --*n == 0;
}

// When a QSO was logged, in an order that holds within a contest (month, day, hour and minute).
std::uint32_t loggedAt(const QsoRecord& q) {
  return (static_cast<std::uint32_t>(q.month) * 32 + q.day) * 2400 + static_cast<std::uint32_t>(std::max<int>(q.time, 0));
}

// Another position's QSO on a slot (sign +1), or one less (-1).
void timeSlot(StationFigures& f, const MultiplierSlot& slot, const QsoRecord& q, int sign) {
  std::vector<std::uint32_t>* times = slotEntry(f.othersSlotTimes, f.list, slot, sign > 0);
  if (sign > 0) {
    times->push_back(loggedAt(q));
  } else if (times != nullptr) {
    auto at = std::find(times->begin(), times->end(), loggedAt(q));
    if (at != times->end()) times->erase(at);
  }
}

template <typename T>
void clearSlots(StationFigures::SlotTable<T>& c) {
  for (T& v : c.inPlace) v = T{};
  c.named.clear();
}

// The multiplier of q booked (sign +1) or taken out (-1); `other`: a QSO of another position.
void bookSlot(StationFigures& f, const Settings& s, const RuleSwitches& sw, const QsoRecord& q, int sign, bool other) {
  const MultiplierSlot slot = multiplierSlot(f.list, s, sw, q);
  if (slot.kind == MultiplierSlot::kNone) return;
  if (other) timeSlot(f, slot, q, sign);
  if (!countSlot(f, slot, sign)) return;
  setSlotWorked(f.list, slot, sign > 0);
  if (slot.kind != MultiplierSlot::kTable) return;
  const auto band = static_cast<std::size_t>(slot.band);
  const auto pref = static_cast<std::size_t>(prefectureOf(s, sw, q));
  std::uint32_t& m = f.prefectureQsos[band][pref];
  m = sign > 0 ? m + 1 : (m > 0 ? m - 1 : 0);
  f.list.prefWorked[band][pref] = m > 0 ? 1 : 0;
}

bool countHighAcross(const Settings& s) { return s.countHigh && s.mode; }

// The points one call's QSOs on one band count together.
std::int32_t groupPoints(const StationPointsGroup& g) {
  if (g.cw.empty() || g.phone.empty()) return g.sum;
  return g.sum - std::min(*std::max_element(g.cw.begin(), g.cw.end()), *std::max_element(g.phone.begin(), g.phone.end()));
}

std::string groupKey(const QsoRecord& q) { return dupeKey(q) + static_cast<char>(q.band); }

// A counted QSO's points as the station counts them, before any count-high pairing.
std::uint8_t stationPoints(const Settings& s, const QsoRecord& q) {
  QsoRecord copy = q;
  settlePoints(s, copy, nullptr);
  return copy.points;
}

void countStationQso(StationFigures& f, const Settings& s, const QsoRecord& q, int sign) {
  if (!countedQso(q)) return;   // WARC bands are counted nowhere
  Statistics& stats = f.statistics;
  stats.qsoCount[q.band] += sign;
  if (q.mode == kModeCw) stats.cwCount[q.band] += sign;
  const std::uint8_t points = stationPoints(s, q);
  if (!countHighAcross(s)) {
    stats.pointsTotal[q.band] += sign * points;
    return;
  }
  const std::string key = groupKey(q);
  StationPointsGroup& g = f.groups[key];
  const std::int32_t before = groupPoints(g);
  std::vector<std::uint8_t>* side = q.mode == kModeCw ? &g.cw : isPhoneGroup(modeOf(q)) ? &g.phone : nullptr;
  if (sign > 0) {
    g.sum += points;
    if (side != nullptr) side->push_back(points);
  } else {
    g.sum -= points;
    if (side != nullptr) {
      auto at = std::find(side->begin(), side->end(), points);
      if (at != side->end()) side->erase(at);
    }
  }
  stats.pointsTotal[q.band] += groupPoints(g) - before;
  if (g.sum == 0 && g.cw.empty() && g.phone.empty()) f.groups.erase(key);
}

bool flagged(const QsoRecord& q) { return exchangeAfterFlagView({q.exchange.data(), q.exchange.size()}).has_value(); }

void clearBookings(StationFigures& f, const MultiplierList& list) {
  f.list = list;
  resetMultiplierTables(f.list);
  clearStatistics(f.statistics);
  clearSlots(f.slotQsos);
  clearSlots(f.othersSlotTimes);
  for (auto& row : f.prefectureQsos) row.fill(0);
  f.groups.clear();
  f.flaggedQsos = 0;
  f.own.clear();
}

// q booked (sign +1) or taken out (-1); `other`: a QSO of another position.
void book(StationFigures& f, const Settings& s, const RuleSwitches& sw, const QsoRecord& q, int sign, bool other) {
  bookSlot(f, s, sw, q, sign, other);
  countStationQso(f, s, q, sign);
  if (!flagged(q)) return;
  if (sign > 0) ++f.flaggedQsos;
  else if (f.flaggedQsos > 0) --f.flaggedQsos;
}

}  // namespace

void bookStationQso(StationFigures& f, const Settings& s, const RuleSwitches& sw, const QsoRecord& q) {
  book(f, s, sw, q, +1, true);
}

void unbookStationQso(StationFigures& f, const Settings& s, const RuleSwitches& sw, const QsoRecord& q) {
  book(f, s, sw, q, -1, true);
}

void bookOwnQso(StationFigures& f, const Settings& s, const RuleSwitches& sw, const QsoRecord& q) {
  book(f, s, sw, q, +1, false);
  f.own.push_back(q);
}

void followOwnLog(StationFigures& f, const Settings& s, const RuleSwitches& sw, const LogNodes& own) {
  // The two runs of records side by side: where they part, a few records ahead on either side are
  // searched for the other's record (an insertion or a deletion); found nowhere near, the record
  // changed. Whatever is matched wrongly is only booked out and in again: the figures stand for the
  // set of the records whatever the order.
  constexpr std::size_t kLookAhead = 8;
  const std::size_t was = f.own.size(), now = own.size();
  std::size_t i = 0, j = 0;
  while (i < was || j < now) {
    if (i < was && j < now && f.own[i] == own[j].qso) {
      ++i;
      ++j;
      continue;
    }
    std::size_t skipOld = 0, skipNew = 0;   // records deleted / inserted before the next match
    bool found = false;
    for (std::size_t d = 1; d <= kLookAhead && !found; ++d) {
      if (j < now && i + d < was && f.own[i + d] == own[j].qso) {
        skipOld = d;
        found = true;
      } else if (i < was && j + d < now && f.own[i] == own[j + d].qso) {
        skipNew = d;
        found = true;
      }
    }
    if (!found) {   // changed in place, or the rest of one side is gone or new
      skipOld = i < was ? 1 : 0;
      skipNew = j < now ? 1 : 0;
    }
    for (std::size_t k = 0; k < skipOld; ++k) book(f, s, sw, f.own[i + k], -1, false);
    for (std::size_t k = 0; k < skipNew; ++k) book(f, s, sw, own[j + k].qso, +1, false);
    i += skipOld;
    j += skipNew;
  }
  f.own.clear();
  for (const LogNode& n : own) f.own.push_back(n.qso);
}

MultiplierInfo stationMultiplierInfo(StationFigures& f, const Settings& s, const RuleSwitches& sw, const QsoRecord& q,
                                     MultiplierInfo own) {
  if (own.kind != MultiplierInfo::Kind::kMultiplier) return own;
  const MultiplierSlot slot = multiplierSlot(f.list, s, sw, q);
  if (slot.kind == MultiplierSlot::kNone) return own;
  for (int b = 0; b < kBandTableSize; ++b) {
    MultiplierSlot onBand = slot;
    onBand.band = static_cast<Band>(b);
    if (slot.kind == MultiplierSlot::kVariant && b >= kVariantBands) continue;
    const std::vector<std::uint32_t>* times = slotEntry(f.othersSlotTimes, f.list, onBand, false);
    if (times == nullptr || times->empty()) continue;
    own.worked[static_cast<std::size_t>(b)] = true;
    if (onBand.band == slot.band && *std::min_element(times->begin(), times->end()) <= loggedAt(q))
      own.newMultiplier = false;
  }
  return own;
}

void stationQsoCame(StationFigures& f, const QsoRecord& q, int nowTime, std::int32_t secondsOfDay) {
  const int minutes = q.time / 100 * 60 + q.time % 100;
  const int nowMinutes = nowTime / 100 * 60 + nowTime % 100;
  const int age = (nowMinutes - minutes + 24 * 60) % (24 * 60);
  if (age > 1) return;
  f.came.push_back(secondsOfDay);
  if (f.came.size() > 2 * kRateSlots) f.came.erase(f.came.begin(), f.came.end() - kRateSlots);
}

RateHistory stationRates(const StationFigures& f, const RateHistory& own) {
  // The last 100 of the two runs merged by time, taken from the end (a time up to 12 hours before
  // another is before it, so the runs go on over midnight).
  auto after = [](std::int32_t a, std::int32_t b) {
    const std::int32_t d = ((a - b) % 86400 + 86400) % 86400;
    return d > 0 && d < 43200;
  };
  std::vector<std::int32_t> last;
  std::size_t i = own.logged.size();
  std::size_t j = f.came.size();
  while (last.size() < static_cast<std::size_t>(kRateSlots) && (i > 0 || j > 0)) {
    const bool theirs = j > 0 && (i == 0 || after(f.came[j - 1], own.logged[i - 1]));
    last.push_back(theirs ? f.came[--j] : own.logged[--i]);
  }
  RateHistory rates;
  for (auto t = last.rbegin(); t != last.rend(); ++t) recordRate(rates, 0, *t);
  return rates;
}

void rebookStation(StationFigures& f, const MultiplierList& list, const Settings& s, const RuleSwitches& sw,
                   const LogNodes& own, const std::map<std::string, std::vector<QsoRecord>>& others) {
  clearBookings(f, list);
  if (countHighAcross(s)) {
    std::size_t all = own.size();
    for (const auto& [position, records] : others) all += records.size();
    f.groups.reserve(all);
  }
  for (const LogNode& n : own) bookOwnQso(f, s, sw, n.qso);
  for (const auto& [position, records] : others)
    for (const QsoRecord& q : records) bookStationQso(f, s, sw, q);
}

ScoreSheet stationClaimedSheet(StationFigures& f, const Settings& s, const RuleSwitches& sw, const LogNodes& own,
                               const std::map<std::string, std::vector<QsoRecord>>& others) {
  if (f.flaggedQsos == 0) return scoreSheetOf(f.statistics, f.list);
  MultiplierList list = f.list;
  return stationClaimReplay(list, s, sw, own, others);
}

ScoreSheet stationClaimReplay(MultiplierList& list, const Settings& s, const RuleSwitches& sw, const LogNodes& own,
                              const std::map<std::string, std::vector<QsoRecord>>& others) {
  LogNodes all;
  auto take = [&](const QsoRecord& q) {
    LogNode& n = all.emplace_back(LogNode{q});
    if (countedQso(n.qso)) n.qso.points = stationPoints(s, n.qso);
  };
  for (const LogNode& n : own) take(n.qso);
  for (const auto& [position, records] : others)
    for (const QsoRecord& q : records) take(q);
  if (countHighAcross(s)) {
    // The best CW and the best phone QSO of each call and band: the lower of the two counts nothing.
    struct Best {
      LogNode* cw = nullptr;
      LogNode* phone = nullptr;
    };
    std::unordered_map<std::string, Best> best;
    for (LogNode& n : all) {
      if (!countedQso(n.qso)) continue;
      LogNode** side = n.qso.mode == kModeCw ? &best[groupKey(n.qso)].cw
                       : isPhoneGroup(modeOf(n.qso)) ? &best[groupKey(n.qso)].phone
                                                     : nullptr;
      if (side != nullptr && (*side == nullptr || (*side)->qso.points < n.qso.points)) *side = &n;
    }
    for (auto& [key, b] : best) {
      if (b.cw == nullptr || b.phone == nullptr) continue;
      (b.cw->qso.points < b.phone->qso.points ? b.cw : b.phone)->qso.points = 0;
    }
  }
  return claimedScoreSheet(all, list, s, sw);
}

}  // namespace tarn
