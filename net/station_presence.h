// The presence and talk of one position on the station's link: the own presence published as the
// pacer says (net/station_table.h), again after every new connection (the broker may have published
// our will while we were away), the others' presences and talk lines taken into the table.
//
// The link's login adds presenceSubscriptions() to its subscriptions and sets the will
// (presenceWill): the broker then marks the position gone when its connection is lost unsaid. What
// arrives comes through the station network's receiving side (StationServe::passed), in the order it
// came; nothing here waits for the network.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/station_link.h"
#include "net/station_table.h"

namespace tarn {

struct StationPresence {
  StationTable table;
  PresencePacer pacer;
  StationLink* link = nullptr;
  std::uint64_t connections = 0;  // the link's, as last seen
  bool connected = false;
};

std::vector<std::string> presenceSubscriptions(const std::string& group);
// The will's topic and payload for the link's login.
struct PresenceWill {
  std::string topic;
  std::string payload;
};
PresenceWill presenceWill(const std::string& group, const std::string& name);

void startStationPresence(StationPresence& p, StationLink& link, const std::string& group, const std::string& name);

// What the passed messages brought.
struct PresenceNews {
  bool changed = false;            // the station window's positions changed
  std::vector<TalkLine> talk;      // the others' talk lines, oldest first
};
// Takes the messages passed on by the station network, with its link's state (StationNet's
// connections and connected after its serve), and sweeps out the silent positions.
PresenceNews takePresenceNews(StationPresence& p, std::vector<LinkMessage>& passed, std::uint64_t connections,
                              bool connected, std::int64_t steadyMs, std::int64_t clockMs);

// Publishes the own presence when it is due (its clock set to clockMs). Returns the milliseconds
// until the presence or a silent position is due next (-1: nothing is due, as while not connected).
std::int64_t sharePresence(StationPresence& p, Presence own, std::int64_t steadyMs, std::int64_t clockMs);

// Sends a talk line to the group and keeps it among the table's talk lines; false (nothing sent)
// while the link is not connected.
bool sendTalk(StationPresence& p, const std::string& text, std::int64_t clockMs);

}  // namespace tarn
