#include "rules/multiplier_bookings.h"

#include <algorithm>
#include <utility>

namespace tarn {

namespace {

using Chain = MultiplierBookings::Chain;
constexpr std::uint32_t kEnd = MultiplierBookings::kEnd;

std::uint16_t& chainNumber(MultiplierBookings& b, const MultiplierSlot& slot) {
  const int n = slot.kind == MultiplierSlot::kVariant ? kMultiplierTableSize + slot.index : slot.index;
  return b.chainOf[static_cast<std::size_t>(bandIndex(slot.band) * MultiplierBookings::kSlotsPerBand + n)];
}

// The chain of a slot; a slot not booked at since the bookings were cleared gets an empty one. A
// reference holds until the next slot gets its chain.
Chain& chainOf(MultiplierBookings& b, const MultiplierSlot& slot) {
  std::uint16_t& number = chainNumber(b, slot);
  if (number == 0) {
    b.chains.emplace_back();
    number = static_cast<std::uint16_t>(b.chains.size());
  }
  return b.chains[number - 1u];
}

// Where position p stands in a chain: the position before it (kEnd when it would be first) and
// whether the chain holds p.
struct ChainPlace {
  std::uint32_t before = kEnd;
  bool held = false;
};
ChainPlace placeIn(const MultiplierBookings& b, const Chain& c, std::uint32_t p) {
  ChainPlace place;
  for (std::uint32_t at = c.first; at != kEnd && at <= p; at = b.next[at]) {
    if (at == p) {
      place.held = true;
      break;
    }
    place.before = at;
  }
  return place;
}

void unlink(MultiplierBookings& b, Chain& c, std::uint32_t p, std::uint32_t before) {
  const std::uint32_t after = b.next[p];
  if (before == kEnd) c.first = after;
  else b.next[before] = after;
  if (c.last == p) c.last = before;
  b.next[p] = kEnd;
}

// Links p into a chain after `before` (kEnd: first); `next` grows to hold p.
void link(MultiplierBookings& b, Chain& c, std::uint32_t p, std::uint32_t before) {
  if (b.next.size() <= p) b.next.resize(p + std::size_t{1}, kEnd);
  std::uint32_t& into = before == kEnd ? c.first : b.next[before];
  b.next[p] = into;
  into = p;
  if (b.next[p] == kEnd) c.last = p;
}

// The mark of a table entry's QSO counted for its prefecture (delta +1) or no longer (-1).
void countPrefecture(MultiplierBookings& b, MultiplierList& list, const Settings& s, const RuleSwitches& sw,
                     const MultiplierSlot& slot, const QsoRecord& q, int delta) {
  if (slot.kind != MultiplierSlot::kTable) return;
  const auto band = static_cast<std::size_t>(slot.band);
  const auto pref = static_cast<std::size_t>(prefectureOf(s, sw, q));
  b.prefMarks[band][pref] = static_cast<std::uint32_t>(static_cast<int>(b.prefMarks[band][pref]) + delta);
  list.prefWorked[band][pref] = b.prefMarks[band][pref] > 0 ? 1 : 0;
}

void snapshotOpenNames(MultiplierBookings& b, const MultiplierList& list) {
  b.openNames.clear();
  if (!list.openList) return;
  for (int i = 1; i <= list.multiplierCount; ++i) b.openNames.push_back(list.table[static_cast<std::size_t>(i)].name);
}

// The open list grew since the bookings last looked: every entry they knew moved to the place of its
// name, and its positions with it (entries are only ever inserted, in byte order).
void followOpenList(MultiplierBookings& b, const MultiplierList& list) {
  if (!list.openList || static_cast<int>(b.openNames.size()) == list.multiplierCount) return;
  const int known = static_cast<int>(b.openNames.size());
  std::vector<int> moved(static_cast<std::size_t>(known) + 1, 0);
  int j = 1;
  for (int i = 1; i <= known; ++i) {
    while (j <= list.multiplierCount && list.table[static_cast<std::size_t>(j)].name != b.openNames[static_cast<std::size_t>(i - 1)]) ++j;
    if (j > list.multiplierCount) {  // a name gone: not a list that only grows
      b.standing = false;
      snapshotOpenNames(b, list);
      return;
    }
    moved[static_cast<std::size_t>(i)] = j++;
  }
  // From the last entry down every target is free: no entry after it moved there.
  for (int band = 0; band < kBandTableSize; ++band) {
    for (int i = known; i >= 1; --i) {
      const int to = moved[static_cast<std::size_t>(i)];
      if (to == i) continue;
      const Band onBand = static_cast<Band>(band);
      std::swap(chainNumber(b, {MultiplierSlot::kTable, onBand, i}), chainNumber(b, {MultiplierSlot::kTable, onBand, to}));
    }
  }
  snapshotOpenNames(b, list);
}

}  // namespace

void clearBookings(MultiplierBookings& b, const MultiplierList& list, std::size_t nodes) {
  b.chainOf.assign(static_cast<std::size_t>(kBandTableSize * MultiplierBookings::kSlotsPerBand), 0);
  b.chains.clear();
  b.next.clear();
  // The headroom the duplicate index's links get: the first QSOs after a replay copy nothing.
  if (b.next.capacity() < nodes) b.next.reserve(nodes + nodes / 8);
  for (auto& row : b.prefMarks) row.fill(0);
  snapshotOpenNames(b, list);
  b.booked = 0;
  b.standing = true;
}

bool bookingsStand(const MultiplierBookings& b, std::size_t nodes) { return b.standing && b.booked == nodes; }

void bookMultiplier(MultiplierBookings& b, MultiplierList& list, const Settings& s, const RuleSwitches& sw,
                    std::size_t position, QsoRecord& q) {
  const MultiplierSlot slot = multiplierSlot(list, s, sw, q);
  const int prefecture = markSlot(list, s, sw, slot, q);
  if (!b.standing || position != b.booked) {
    b.standing = false;
    return;
  }
  followOpenList(b, list);
  ++b.booked;
  if (slot.kind == MultiplierSlot::kNone) return;
  Chain& c = chainOf(b, slot);
  link(b, c, static_cast<std::uint32_t>(position), c.last);
  if (prefecture >= 0) ++b.prefMarks[static_cast<std::size_t>(slot.band)][static_cast<std::size_t>(prefecture)];
}

bool moveBooking(MultiplierBookings& b, MultiplierList& list, const Settings& s, const RuleSwitches& sw,
                 LogNodes& nodes, std::size_t position, const QsoRecord& was, std::vector<std::size_t>& marked) {
  if (!bookingsStand(b, nodes.size()) || position >= nodes.size()) return false;
  const auto p = static_cast<std::uint32_t>(position);
  QsoRecord& now = nodes[position].qso;
  followOpenList(b, list);
  const MultiplierSlot to = multiplierSlot(list, s, sw, now);   // an open list may take in its key
  followOpenList(b, list);
  const MultiplierSlot from = multiplierSlot(list, s, sw, was);
  if (!b.standing) return false;
  // The old booking must be where the replay put it: booked at its place, first exactly when marked.
  if (from.kind != MultiplierSlot::kNone) {
    const ChainPlace at = placeIn(b, chainOf(b, from), p);
    if (!at.held || (at.before == kEnd) != (was.newMulti != 0)) {
      b.standing = false;
      return false;
    }
  } else if (was.newMulti != 0) {
    b.standing = false;
    return false;
  }
  if (from == to) {  // the same slot, at the same place in log order: the marks stand
    now.newMulti = was.newMulti;
    if (was.newMulti != 0) {
      countPrefecture(b, list, s, sw, from, was, -1);
      countPrefecture(b, list, s, sw, to, now, +1);
    }
    return true;
  }
  // Both slots have their chains before either is held: a slot getting its chain may move the others.
  if (to.kind != MultiplierSlot::kNone) chainOf(b, to);
  Chain* old = from.kind != MultiplierSlot::kNone ? &chainOf(b, from) : nullptr;
  Chain* booked = to.kind != MultiplierSlot::kNone ? &chainOf(b, to) : nullptr;
  if (old != nullptr) {
    unlink(b, *old, p, placeIn(b, *old, p).before);
    if (was.newMulti != 0) {
      countPrefecture(b, list, s, sw, from, was, -1);
      if (old->first == kEnd) {
        setSlotWorked(list, from, false);
      } else {  // the next QSO of the slot in log order takes the mark over
        QsoRecord& following = nodes[old->first].qso;
        following.newMulti = 1;
        countPrefecture(b, list, s, sw, from, following, +1);
        marked.push_back(old->first);
      }
    }
  }
  now.newMulti = 0;
  if (booked == nullptr) return true;
  const std::uint32_t before = placeIn(b, *booked, p).before;
  link(b, *booked, p, before);
  if (before != kEnd) return true;
  const std::uint32_t later = b.next[p];
  if (later == kEnd) {
    setSlotWorked(list, to, true);
  } else {  // the QSO that carried the mark comes later now
    QsoRecord& q = nodes[later].qso;
    q.newMulti = 0;
    countPrefecture(b, list, s, sw, to, q, -1);
    marked.push_back(later);
  }
  now.newMulti = 1;
  countPrefecture(b, list, s, sw, to, now, +1);
  return true;
}

}  // namespace tarn
