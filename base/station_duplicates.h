// A station whose positions were apart for a while may hold a station worked twice on a band: once at
// each of two positions. The station's log settles such QSOs as one log would have held them, the
// same way wherever it is counted (the logger's station figures, the converter's merged log), and the
// same at every position:
// - the QSOs of one duplicate key on one band are taken in the station's order: by when they were
//   logged, then (in the same minute) by the name of the position that logged them;
// - a QSO is the station's duplicate when the station counted a QSO of another position before it
//   that is not apart by mode (the QSOs of its own position its logger settled): it counts no QSO, no
//   points and no multiplier, and later QSOs are not held against it;
// - otherwise, with COUNTHIGH, its count-high partner is the last such QSO of another position in the
//   other mode group.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/qso_record.h"

namespace tarn {

// With MODE a CW QSO and an SSB or FM QSO of one station on one band are no duplicates (AM is in
// neither group, so it is a duplicate of any mode).
bool apartByModeGroup(bool modeRule, std::uint8_t modeA, std::uint8_t modeB);

// When a QSO was logged, as the station orders its QSOs: month, day, hour and minute, January and
// February after December when the contest turns the year (its QSOs are of December and January).
std::int32_t stationTime(const QsoRecord& q, bool yearTurns);
// True when a QSO logged at `timeA` by position `positionA` comes before one at `timeB` by `positionB`.
bool stationBefore(std::int32_t timeA, std::string_view positionA, std::int32_t timeB, std::string_view positionB);

// A QSO of the key and band the station counted before the one being settled.
struct StationCounted {
  std::uint16_t position = 0;
  std::uint8_t mode = 0;
};
struct StationVerdict {
  bool duplicate = false;
  int partner = -1;  // the place in `earlier` of the count-high partner, -1 when there is none
};
// What the station makes of a QSO of `position` in `mode`, given the QSOs it counted before it of the
// same key and band, in the station's order.
StationVerdict settleStationQso(std::span<const StationCounted> earlier, std::uint16_t position, std::uint8_t mode,
                                bool modeRule);

}  // namespace tarn
