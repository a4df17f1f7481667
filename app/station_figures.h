// The station's figures for the status table, the score, the Info window and the rates: every
// position's QSOs booked into a multiplier list and statistics of their own (the position's own
// figures, and the marks and points its log holds, are untouched).
//
// The figures are those of the set of the station's QSOs, whatever the order they came in: a slot is
// worked on a band while any QSO is booked there (each slot counts its QSOs, so a QSO that changes or
// goes is taken out as it was booked and the rest stands), a prefecture while any QSO of a table entry
// with it is. Points are each QSO's as the position's own rules settle them without a partner.
//
// The QSOs of one call on one band are kept together, in the station's order, and settled as the
// converter's merged log settles them (base/station_duplicates.h): a station two positions worked on
// the band (and mode group, with MODE) while they were apart counts once, the later QSO being the
// station's duplicate (no QSO, no points, no multiplier, not in Multipliers Info), and since the
// order does not depend on which position counts, nor on the order the QSOs came in, every position
// shows the same figures. With COUNTHIGH and MODE the counted QSOs of a call on a band count their
// points together: where it was worked in CW and in SSB or FM, at one position or at two, the lower
// of the best CW and the best phone QSO counts nothing, as a log's own count-high partner does.
//
// A QSO that comes, changes or goes at another position is booked by itself; the own log is followed
// QSO by QSO as it is logged, and once edit mode ends by what changed between the records it booked
// and the log as it is then.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/qso_record.h"
#include "base/score_sheet.h"
#include "base/spread_map.h"
#include "base/station_duplicates.h"
#include "rules/log_nodes.h"
#include "rules/multiplier_info.h"
#include "rules/multiplier_list.h"
#include "rules/statistics.h"

namespace tarn {

struct Settings;
struct RuleSwitches;

// One QSO of the station among those of its call and band.
struct StationGroupQso {
  QsoRecord q;
  std::uint16_t position = 0;   // its place in StationFigures::positions
  std::uint8_t points = 0;      // as the position's rules settle it without a partner
  bool counted = false;         // booked: not the station's duplicate
};
// The QSOs of one call (duplicate key) on one band, in the station's order.
using StationGroup = std::vector<StationGroupQso>;

struct StationFigures {
  MultiplierList list;  // the position's list, its worked flags the station's
  Statistics statistics;
  // What each slot holds: [band * (table entries + variant numbers) + place], and the open list's
  // entries by band and name.
  template <typename T>
  struct SlotTable {
    std::vector<T> inPlace;
    std::unordered_map<std::string, T> named;
  };
  SlotTable<std::uint32_t> slotQsos;                     // the QSOs booked there, of every position
  SlotTable<std::vector<std::uint32_t>> othersSlotTimes;   // when the other positions' were logged
  std::array<std::array<std::uint32_t, kPrefectureCount + 1>, kBandTableSize> prefectureQsos{};
  SpreadMap<StationGroup> groups;   // every QSO, by call and band
  std::vector<std::string> positions;   // the names of the positions booked, the own first
  std::vector<StationCounted> settling;   // room for settling a call's QSOs on a band
  std::vector<bool> settled;
  std::uint32_t flaggedQsos = 0;   // booked QSOs flagged with "#" for a later check
  std::deque<QsoRecord> own;    // the own log's records as booked, in log order
  // The seconds of day at which the other positions' QSOs came while new (logged this minute or the
  // one before), for the station's rates; the last kRateSlots are enough.
  std::vector<std::int32_t> came;
};

// One more QSO of another position / one QSO less (as it was booked).
void bookStationQso(StationFigures& f, const Settings& s, const RuleSwitches& sw, const std::string& position,
                    const QsoRecord& q);
void unbookStationQso(StationFigures& f, const Settings& s, const RuleSwitches& sw, const std::string& position,
                      const QsoRecord& q);
// The own position (NETNAME) logged q: booked.
void bookOwnQso(StationFigures& f, const Settings& s, const RuleSwitches& sw, const QsoRecord& q);
// The own log as it is now (after edit mode): the records that differ from those booked (changed,
// deleted, inserted) are taken out and the log's booked in their place; the rest is left as it is.
void followOwnLog(StationFigures& f, const Settings& s, const RuleSwitches& sw, const LogNodes& own);
// Another position's QSO came (the clock at hour * 100 + minute `nowTime`, second `secondsOfDay`):
// kept for the rates when it was logged this minute or the one before (a catch-up's older QSOs are
// not).
void stationQsoCame(StationFigures& f, const QsoRecord& q, int nowTime, std::int32_t secondsOfDay);
// The "Multipliers Info" line of an own QSO as the station has it, from the position's own line
// (`own`, as the position's tables stand): its multiplier marked worked on every band another
// position worked it, and not new where another position logged it on the QSO's band before it (or
// in the same minute).
MultiplierInfo stationMultiplierInfo(StationFigures& f, const Settings& s, const RuleSwitches& sw, const QsoRecord& q,
                                     MultiplierInfo own);
// The station's rates: the own QSOs logged since start as the position's rates hold them (they
// follow edit mode's deletions and insertions) and the other positions' that came, merged by time,
// the last 100 of them.
RateHistory stationRates(const StationFigures& f, const RateHistory& own);
// Everything again: the own log's nodes and the other positions' QSOs. `list` gives the entries.
// What came for the rates is kept.
void rebookStation(StationFigures& f, const MultiplierList& list, const Settings& s, const RuleSwitches& sw,
                   const LogNodes& own, const std::map<std::string, std::vector<QsoRecord>>& others);
// The score the station's submitted logs claim (the Info window's): the figures' own sheet while no
// QSO of the station is flagged with "#", else counted over the QSOs the figures count, as
// stationClaimReplay counts them from scratch.
ScoreSheet stationClaimedSheet(StationFigures& f, const Settings& s, const RuleSwitches& sw);
// claimedScoreSheet over the own log and the other positions' QSOs settled from scratch: the station's
// duplicates left out, each QSO's points the station's (with COUNTHIGH and MODE across positions).
ScoreSheet stationClaimReplay(MultiplierList& list, const Settings& s, const RuleSwitches& sw, const LogNodes& own,
                              const std::map<std::string, std::vector<QsoRecord>>& others);

}  // namespace tarn
