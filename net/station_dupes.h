// The other positions' QSOs as the station's duplicate check counts them: for each duplicate key (the
// call without a portable suffix) the positions, bands and modes it was worked on. It follows the
// changes the station network files (net/station_logs.h), on the main thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/qso_record.h"
#include "base/spread_map.h"
#include "net/station_logs.h"

namespace tarn {

struct StationDupes {
  struct Worked {
    std::string position;
    std::uint8_t band = 0;
    std::uint8_t mode = 0;
    std::string exchange;  // as received, without trailing blanks
  };
  SpreadMap<std::vector<Worked>> byCall;
};

void addStationQso(StationDupes& d, const std::string& position, const QsoRecord& q);
void removeStationQso(StationDupes& d, const std::string& position, const QsoRecord& q);
void followStationChanges(StationDupes& d, std::span<const StationChange> changes);

// The position that already worked q's station on q's band (and, with the MODE rule, in q's mode group:
// CW apart from SSB and FM, AM with every mode).
std::optional<std::string> stationWorkedAt(const StationDupes& d, const QsoRecord& q, bool modeRule);
// The exchange the latest QSO of another position with q's station received (any band); none when
// no other position worked it or its exchange is empty.
std::optional<std::string> stationExchange(const StationDupes& d, const QsoRecord& q);

}  // namespace tarn
