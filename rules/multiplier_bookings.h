// Where every QSO of the log booked its multiplier, so that a QSO changed in place moves its own booking
// and the marks it touches without a replay of the whole log.
//
// For each band 0..12 and slot (the entries 0..1500 of the multiplier table, then the 65 places of the
// variants' prefecture numbers) the positions of the QSOs booked there, in log order: the first of them
// carries the slot's newMulti mark, and the slot is worked while any QSO is booked there. For each band
// and prefecture the number of marked QSOs of a table entry with that prefecture: prefWorked is set
// while there is one. The bookings stand for the log while they were built by a replay from the first
// node and have followed every QSO booked since (booked == the number of nodes). The open list's
// entries are inserted by any look-up (an exchange checked on the entry line too), which moves the
// entries after them: the bookings keep the entry names they last saw and follow the moves.
// The positions of a slot are a chain in log order: the slot's first and last position, and for every
// position the next one booked on its slot. Memory: 4 bytes per QSO, 8 per band and slot booked at, and
// 2 per band and slot (40 KB) that lead to them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/qso_record.h"
#include "rules/exchange_rules.h"
#include "rules/log_nodes.h"
#include "rules/multiplier_list.h"

namespace tarn {

struct MultiplierBookings {
  static constexpr int kSlotsPerBand = kMultiplierTableSize + kVariantIndexCount;
  static constexpr std::uint32_t kEnd = 0xFFFFFFFFu;
  struct Chain {
    std::uint32_t first = kEnd;   // kEnd: nothing booked on the slot
    std::uint32_t last = kEnd;
  };
  // For each band and slot ([band * kSlotsPerBand + slot]) the number of its chain plus one; 0 while
  // nothing was booked there since the bookings were cleared.
  std::vector<std::uint16_t> chainOf;
  std::vector<Chain> chains;
  std::vector<std::uint32_t> next;   // [position]: the next position booked on its slot, or kEnd (up to
                                     // the last position booked)
  std::array<std::array<std::uint32_t, kPrefectureCount + 1>, kBandTableSize> prefMarks{};
  std::vector<std::string> openNames;                   // open list: the names of entries 1..count
  std::size_t booked = 0;                               // nodes taken in
  bool standing = false;
};
static_assert(kBandTableSize * MultiplierBookings::kSlotsPerBand < 0xFFFF, "a chain's number fits in chainOf");

// Empty bookings for a replay from the first node (the multiplier tables just reset), with room for a
// log of `nodes` nodes.
void clearBookings(MultiplierBookings& b, const MultiplierList& list, std::size_t nodes = 0);
// Whether the bookings stand for a log of `nodes` nodes.
bool bookingsStand(const MultiplierBookings& b, std::size_t nodes);
// markMultiplier of the QSO that is or becomes node `position`, remembered when it is the next node the
// bookings take in; otherwise they no longer stand for the log (the next replay builds them again).
void bookMultiplier(MultiplierBookings& b, MultiplierList& list, const Settings& s, const RuleSwitches& sw,
                    std::size_t position, QsoRecord& q);
// Node `position` was changed in place from `was` (the node holds the new record): its booking moves
// to its new slot and its newMulti is settled; the node that took over the mark of its old slot, or
// lost the mark of its new one, is settled too and its position added to `marked`. False, with nothing
// changed, when the bookings do not stand for the log.
bool moveBooking(MultiplierBookings& b, MultiplierList& list, const Settings& s, const RuleSwitches& sw,
                 LogNodes& nodes, std::size_t position, const QsoRecord& was, std::vector<std::size_t>& marked);

}  // namespace tarn
