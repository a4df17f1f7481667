#include "rules/multiplier_bookings.h"

#include <algorithm>
#include <utility>

namespace tarn {

namespace {

std::uint16_t& listOf(MultiplierBookings& b, const MultiplierSlot& slot) {
  const int n = slot.kind == MultiplierSlot::kVariant ? kMultiplierTableSize + slot.index : slot.index;
  return b.listOf[static_cast<std::size_t>(bandIndex(slot.band) * MultiplierBookings::kSlotsPerBand + n)];
}

// The positions booked on a slot; a slot not booked at since the bookings were cleared gets its list.
std::vector<std::uint32_t>& positionsOf(MultiplierBookings& b, const MultiplierSlot& slot) {
  std::uint16_t& list = listOf(b, slot);
  if (list == 0) {
    if (b.listsInUse == b.lists.size()) b.lists.emplace_back();
    list = static_cast<std::uint16_t>(++b.listsInUse);
  }
  return b.lists[list - 1u];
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
      std::swap(listOf(b, {MultiplierSlot::kTable, onBand, i}), listOf(b, {MultiplierSlot::kTable, onBand, to}));
    }
  }
  snapshotOpenNames(b, list);
}

}  // namespace

void clearBookings(MultiplierBookings& b, const MultiplierList& list) {
  b.listOf.assign(static_cast<std::size_t>(kBandTableSize * MultiplierBookings::kSlotsPerBand), 0);
  for (std::size_t i = 0; i < b.listsInUse; ++i) b.lists[i].clear();
  b.listsInUse = 0;
  for (auto& row : b.prefMarks) row.fill(0);
  snapshotOpenNames(b, list);
  b.booked = 0;
  b.standing = true;
}

bool bookingsStand(const MultiplierBookings& b, std::size_t nodes) { return b.standing && b.booked == nodes; }

void bookMultiplier(MultiplierBookings& b, MultiplierList& list, const Settings& s, const RuleSwitches& sw,
                    std::size_t position, QsoRecord& q) {
  const MultiplierSlot slot = multiplierSlot(list, s, sw, q);
  markSlot(list, s, sw, slot, q);
  if (!b.standing || position != b.booked) {
    b.standing = false;
    return;
  }
  followOpenList(b, list);
  ++b.booked;
  if (slot.kind == MultiplierSlot::kNone) return;
  positionsOf(b, slot).push_back(static_cast<std::uint32_t>(position));
  if (q.newMulti != 0 && slot.kind == MultiplierSlot::kTable) {
    const auto band = static_cast<std::size_t>(slot.band);
    ++b.prefMarks[band][static_cast<std::size_t>(prefectureOf(s, sw, q))];
  }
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
  std::vector<std::uint32_t>* old = nullptr;
  std::vector<std::uint32_t>::iterator at;
  if (from.kind != MultiplierSlot::kNone) {
    old = &positionsOf(b, from);
    at = std::lower_bound(old->begin(), old->end(), p);
    if (at == old->end() || *at != p || (at == old->begin()) != (was.newMulti != 0)) {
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
  if (old != nullptr) {
    old->erase(at);
    if (was.newMulti != 0) {
      countPrefecture(b, list, s, sw, from, was, -1);
      if (old->empty()) {
        setSlotWorked(list, from, false);
      } else {  // the next QSO of the slot in log order takes the mark over
        QsoRecord& next = nodes[old->front()].qso;
        next.newMulti = 1;
        countPrefecture(b, list, s, sw, from, next, +1);
        marked.push_back(old->front());
      }
    }
  }
  now.newMulti = 0;
  if (to.kind == MultiplierSlot::kNone) return true;
  std::vector<std::uint32_t>& booked = positionsOf(b, to);
  auto place = std::lower_bound(booked.begin(), booked.end(), p);
  const bool first = place == booked.begin();
  booked.insert(place, p);
  if (!first) return true;
  if (booked.size() == 1) {
    setSlotWorked(list, to, true);
  } else {  // the QSO that carried the mark comes later now
    QsoRecord& later = nodes[booked[1]].qso;
    later.newMulti = 0;
    countPrefecture(b, list, s, sw, to, later, -1);
    marked.push_back(booked[1]);
  }
  now.newMulti = 1;
  countPrefecture(b, list, s, sw, to, now, +1);
  return true;
}

}  // namespace tarn
