#include "app/station_figures.h"

#include <algorithm>

#include "base/jarl_cut.h"
#include "base/station_duplicates.h"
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

std::string groupKey(const QsoRecord& q) { return dupeKey(q) + static_cast<char>(q.band); }

// A counted QSO's points as the station counts them, before any count-high pairing.
std::uint8_t stationPoints(const Settings& s, const QsoRecord& q) {
  QsoRecord copy = q;
  settlePoints(s, copy, nullptr);
  return copy.points;
}

// The points the counted QSOs of one call on one band count together.
std::int32_t groupPoints(const Settings& s, const StationGroup& g) {
  std::int32_t sum = 0;
  int cw = -1, phone = -1;   // the best of each mode group
  for (const StationGroupQso& m : g) {
    if (!m.counted || !countedQso(m.q)) continue;
    sum += m.points;
    if (m.q.mode == kModeCw) cw = std::max<int>(cw, m.points);
    else if (isPhoneGroup(modeOf(m.q))) phone = std::max<int>(phone, m.points);
  }
  if (countHighAcross(s) && cw >= 0 && phone >= 0) sum -= std::min(cw, phone);
  return sum;
}

// Sorts the QSOs of one call and band (each with its record `q` and its position's place) into the
// station's order and settles each: `counted` is, for each QSO in that order, whether the station
// counts it (not its duplicate). The order holds the year turn when the QSOs are of December and
// January.
template <typename Qso>
void settleGroup(const std::vector<std::string>& names, bool modeRule, std::vector<Qso>& g,
                 std::vector<StationCounted>& earlier, std::vector<bool>& counted) {
  counted.assign(g.size(), true);
  if (g.size() == 1) return;
  bool december = false, january = false;
  for (const Qso& m : g) {
    december |= m.q.month == 12;
    january |= m.q.month == 1;
  }
  const bool turns = december && january;
  std::stable_sort(g.begin(), g.end(), [&](const Qso& a, const Qso& b) {
    return stationBefore(stationTime(a.q, turns), names[a.position], stationTime(b.q, turns), names[b.position]);
  });
  earlier.clear();
  for (std::size_t i = 0; i < g.size(); ++i) {
    counted[i] = !settleStationQso(earlier, g[i].position, g[i].q.mode, modeRule).duplicate;
    if (counted[i]) earlier.push_back({g[i].position, g[i].q.mode});
  }
}

// The place of a position among the names booked (the own, from the settings, is the first).
std::uint16_t positionPlace(StationFigures& f, const Settings& s, std::string_view name) {
  if (f.positions.empty()) f.positions.push_back(s.netName);
  for (std::size_t i = 0; i < f.positions.size(); ++i)
    if (f.positions[i] == name) return static_cast<std::uint16_t>(i);
  f.positions.emplace_back(name);
  return static_cast<std::uint16_t>(f.positions.size() - 1);
}
constexpr std::uint16_t kOwnPlace = 0;

// A QSO the station counts booked (sign +1) or taken out (-1), but for its points.
void bookCounted(StationFigures& f, const Settings& s, const RuleSwitches& sw, const StationGroupQso& m, int sign) {
  bookSlot(f, s, sw, m.q, sign, m.position != kOwnPlace);
  if (!countedQso(m.q)) return;   // WARC bands are counted nowhere
  f.statistics.qsoCount[m.q.band] += sign;
  if (m.q.mode == kModeCw) f.statistics.cwCount[m.q.band] += sign;
}

bool flagged(const QsoRecord& q) { return exchangeAfterFlagView({q.exchange.data(), q.exchange.size()}).has_value(); }

// The QSOs of a group the station counts, for its claim, each with the station's points: with
// COUNTHIGH and MODE the lower of the best CW and the best phone QSO claimed counts none (a QSO
// flagged with "#" is not claimed, so it pairs with none).
void claimGroup(const Settings& s, const StationGroup& g, LogNodes& all) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t cw = kNone, phone = kNone;   // places in `all`
  for (const StationGroupQso& m : g) {
    if (!m.counted) continue;
    const std::size_t at = all.size();
    QsoRecord& q = all.emplace_back(LogNode{m.q}).qso;
    if (!countedQso(q)) continue;
    q.points = m.points;
    if (flagged(q)) continue;
    std::size_t* side = q.mode == kModeCw ? &cw : isPhoneGroup(modeOf(q)) ? &phone : nullptr;
    if (side != nullptr && (*side == kNone || all[*side].qso.points < q.points)) *side = at;
  }
  if (countHighAcross(s) && cw != kNone && phone != kNone)
    all[all[cw].qso.points < all[phone].qso.points ? cw : phone].qso.points = 0;
}

void clearBookings(StationFigures& f, const MultiplierList& list, const Settings& s) {
  f.list = list;
  resetMultiplierTables(f.list);
  clearStatistics(f.statistics);
  clearSlots(f.slotQsos);
  clearSlots(f.othersSlotTimes);
  for (auto& row : f.prefectureQsos) row.fill(0);
  f.groups.clear();
  f.positions.assign(1, s.netName);
  f.flaggedQsos = 0;
  f.own.clear();
}

// q of the position at `place` booked (sign +1) or taken out (-1): its call and band's QSOs settled
// again, each whose standing changed booked or taken out, and their points counted again.
void book(StationFigures& f, const Settings& s, const RuleSwitches& sw, std::uint16_t place, const QsoRecord& q,
          int sign) {
  const std::string key = groupKey(q);
  auto& groups = f.groups.part(key);
  auto at = sign > 0 ? groups.try_emplace(key).first : groups.find(key);
  if (at == groups.end()) return;   // never booked: nothing to take out
  StationGroup& g = at->second;
  const std::int32_t before = groupPoints(s, g);
  if (sign > 0) {
    g.push_back({q, place, stationPoints(s, q), false});
  } else {
    auto m = std::find_if(g.begin(), g.end(), [&](const StationGroupQso& x) { return x.position == place && x.q == q; });
    if (m == g.end()) return;
    if (m->counted) bookCounted(f, s, sw, *m, -1);
    g.erase(m);
  }
  if (flagged(q)) {
    if (sign > 0) ++f.flaggedQsos;
    else if (f.flaggedQsos > 0) --f.flaggedQsos;
  }
  std::vector<bool>& counted = f.settled;
  settleGroup(f.positions, s.mode, g, f.settling, counted);
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (g[i].counted == counted[i]) continue;
    g[i].counted = counted[i];
    bookCounted(f, s, sw, g[i], counted[i] ? +1 : -1);
  }
  if (countedQso(q)) f.statistics.pointsTotal[q.band] += groupPoints(s, g) - before;
  if (g.empty()) groups.erase(at);
}

}  // namespace

void bookStationQso(StationFigures& f, const Settings& s, const RuleSwitches& sw, const std::string& position,
                    const QsoRecord& q) {
  book(f, s, sw, positionPlace(f, s, position), q, +1);
}

void unbookStationQso(StationFigures& f, const Settings& s, const RuleSwitches& sw, const std::string& position,
                      const QsoRecord& q) {
  book(f, s, sw, positionPlace(f, s, position), q, -1);
}

void bookOwnQso(StationFigures& f, const Settings& s, const RuleSwitches& sw, const QsoRecord& q) {
  positionPlace(f, s, s.netName);
  book(f, s, sw, kOwnPlace, q, +1);
  f.own.push_back(q);
}

void followOwnLog(StationFigures& f, const Settings& s, const RuleSwitches& sw, const LogNodes& own) {
  // The two runs of records side by side: where they part, a few records ahead on either side are
  // searched for the other's record (an insertion or a deletion); found nowhere near, the record
  // changed. Whatever is matched wrongly is only booked out and in again: the figures stand for the
  // set of the records whatever the order.
  constexpr std::size_t kLookAhead = 8;
  positionPlace(f, s, s.netName);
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
    for (std::size_t k = 0; k < skipOld; ++k) book(f, s, sw, kOwnPlace, f.own[i + k], -1);
    for (std::size_t k = 0; k < skipNew; ++k) book(f, s, sw, kOwnPlace, own[j + k].qso, +1);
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
  clearBookings(f, list, s);
  std::size_t all = own.size();
  for (const auto& [position, records] : others) all += records.size();
  f.groups.reserve(all);
  for (const LogNode& n : own) bookOwnQso(f, s, sw, n.qso);
  for (const auto& [position, records] : others)
    for (const QsoRecord& q : records) bookStationQso(f, s, sw, position, q);
}

ScoreSheet stationClaimedSheet(StationFigures& f, const Settings& s, const RuleSwitches& sw) {
  if (f.flaggedQsos == 0) return scoreSheetOf(f.statistics, f.list);
  LogNodes all;
  for (const auto& part : f.groups.parts())
    for (const auto& [key, g] : part) claimGroup(s, g, all);
  MultiplierList list = f.list;
  return claimedScoreSheet(all, list, s, sw);
}

ScoreSheet stationClaimReplay(MultiplierList& list, const Settings& s, const RuleSwitches& sw, const LogNodes& own,
                              const std::map<std::string, std::vector<QsoRecord>>& others) {
  // Every QSO by call and band, settled there from scratch.
  std::vector<std::string> names{s.netName};
  std::unordered_map<std::string, StationGroup> groups;
  for (const LogNode& n : own) groups[groupKey(n.qso)].push_back({n.qso, kOwnPlace, stationPoints(s, n.qso), false});
  for (const auto& [position, records] : others) {
    names.push_back(position);
    const auto place = static_cast<std::uint16_t>(names.size() - 1);
    for (const QsoRecord& q : records) groups[groupKey(q)].push_back({q, place, stationPoints(s, q), false});
  }
  LogNodes all;
  std::vector<StationCounted> earlier;
  std::vector<bool> counted;
  for (auto& [key, g] : groups) {
    settleGroup(names, s.mode, g, earlier, counted);
    for (std::size_t i = 0; i < g.size(); ++i) g[i].counted = counted[i];
    claimGroup(s, g, all);
  }
  return claimedScoreSheet(all, list, s, sw);
}

}  // namespace tarn
