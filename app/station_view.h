// The station window's view (tools/station_window.h) made from what the station's presence table
// holds (net/station_table.h): the own position first, then the others by name, the talk lines.
#pragma once

#include "net/station_table.h"
#include "tools/station_window.h"

namespace tarn {

static_assert(kTalkInputWidth == static_cast<int>(kMaxTalkText), "the talk line's input holds what a talk line carries");

StationView stationView(const StationTable& table, const Presence& own, const NetworkState& network, bool netlock);

}  // namespace tarn
