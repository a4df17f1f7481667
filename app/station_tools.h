// The station at a glance plugged into the logger: GRPH A's station window and GRPH Q's talk line
// (tools/tool_keys.h), the interlock asked before sending starts (cw/message_keys.h), the own
// presence as the logger stands (band, mode, operator, rig, keyer, QSOs, rate, clock).
//
// Without the station network (NET none) the window shows this position alone and a talk line is not
// sent; the interlock holds nothing. With it, the station network's link carries the presence
// (Program::presence, started with the link) and its serve hands over what came.
#pragma once

#include "app/program.h"

namespace tarn {

// The own presence now.
Presence ownPresence(Program& p);
// The clock in milliseconds since 1970 (the local clock the QSOs are stamped with).
std::int64_t stationClockMs(Clock& clock);
// Binds the keys' hooks and the interlock.
void wireStationTools(Program& p);

}  // namespace tarn
