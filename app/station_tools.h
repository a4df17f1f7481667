// The station at a glance plugged into the logger: GRPH A's station window and GRPH Q's talk line
// (tools/tool_keys.h), the interlock asked before sending starts (cw/message_keys.h), and a source of
// the wait that takes what the station network's serve handed over (Program::stationFeed) into the
// presence table, publishes the own presence as the logger stands (band, mode, operator, rig, keyer,
// QSOs, rate, clock), shows the other positions' talk lines on row 24 and warns there when the band
// and mode chosen are held by another position, all as notices that take no key; and an overlay on
// the status window: "interlock off: network down" while NETLOCK is on and the network is down.
//
// Without the station network (NET none) the window shows this position alone and a talk line is not
// sent; the interlock holds nothing.
#pragma once

#include "app/program.h"
#include "device/mosquitto_link.h"

namespace tarn {

// The own presence now.
Presence ownPresence(Program& p);
// The clock in milliseconds since 1970 (the local clock the QSOs are stamped with).
std::int64_t stationClockMs(Clock& clock);
// Binds the keys' hooks and the interlock.
void wireStationTools(Program& p);

// What the station network's start adds to its link: the presence's subscriptions and last will.
void addPresenceToLogin(BrokerLogin& login, const std::string& group, const std::string& name);
// Once the link runs: the presence goes out on it.
void startPresenceOn(Program& p, StationLink& link, const std::string& group);

// The wait's source (after the station network's own) and overlay.
WaitSource stationPresenceSource(Program& p);
WaitOverlay interlockStateOverlay(Program& p);

}  // namespace tarn
