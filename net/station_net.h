// The station network of one position: its own QSOs handed to the broker, the other positions' QSOs
// taken in, and what the operator is told.
//
// On every connection the link subscribes to the group's QSOs and to the position's marker topic and
// sends a marker of its own. The broker delivers its retained QSOs first; the own QSOs among them
// tell what the broker holds of ours, and once the marker comes back every own QSO the broker holds
// at an older version (or not at all) is sent: what a position logged while cut off, or before a kill,
// reaches the station after it comes back. A marker on our topic that is not ours is another
// position using our NETNAME: both are told (the one that sees a strange marker answers with its own).
#pragma once

#include <cstdint>
#include <array>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/own_qsos.h"
#include "net/station_link.h"
#include "net/station_logs.h"

namespace tarn {

// Messages taken at one serve: a catch-up of many thousands is taken in steps, so a key typed meanwhile
// waits for one step only.
inline constexpr std::size_t kServeBatch = 250;

struct StationNet {
  OwnQsos own;
  StationLogs logs;
  StationLink* link = nullptr;
  const LogStore* log = nullptr;        // the own log
  std::uint64_t nonce = 0;              // this run's, in its markers
  std::uint64_t connections = 0;        // the link's, as last seen
  std::string marker;                   // the marker of the current connection
  bool synced = false;                  // the marker came back on this connection
  bool connected = false;
  std::string reason;                   // why it is not connected, as the link said
  bool toldDown = false;                // "not connected" told since the last connection
  std::unordered_map<std::uint32_t, std::uint32_t> brokerOwn;  // own number -> version the broker holds
  std::set<std::uint32_t> waiting;      // own QSOs changed while not synced
  std::set<std::string> answered;       // strange markers answered
  bool nameClash = false;
  std::array<std::uint64_t, kMessageFaultCount> ignored{};
  std::uint64_t oversized = 0;
  std::size_t unacknowledged = 0;
  std::size_t serveBatch = kServeBatch;
  // The other positions' QSOs as the main thread holds them, record k of each as in its file.
  std::map<std::string, std::vector<QsoRecord>> view;
};

// The topics a position subscribes to on every connection.
std::vector<std::string> stationSubscriptions(const std::string& group, const std::string& name);

// Wires the network to an opened own log and the other positions' files (whose QSOs it copies into
// its view).
void startStationNet(StationNet& net, StationLink& link, const LogStore& log, std::uint64_t nonce);

// What came from the link, in the order it came: the broker's versions of own QSOs and the markers on
// the own marker topic; the other positions' QSOs already filed (on disk).
struct InboundEvent {
  enum Kind : std::uint8_t { kOwnSeen, kMarker } kind = kOwnSeen;
  std::uint32_t number = 0, version = 0;  // kOwnSeen
  std::string payload;                    // kMarker
};
struct StationInbound {
  std::vector<InboundEvent> events;
  std::vector<StationChange> changes;
  std::array<std::uint64_t, kMessageFaultCount> ignored{};
  std::uint64_t oversized = 0;
  std::uint64_t connections = 0;
  bool connected = false;
  std::string reason;
  std::size_t unacknowledged = 0;
  bool more = false;  // messages still wait at the link
  std::vector<LinkMessage> passed;  // on the group's topics besides the QSOs' (presence, talk), as they came
};
// Takes up to `most` messages from the link, checks each, and files the other positions' QSOs in
// `logs`. It runs on whichever thread owns `logs` (device/station_receiver.h: a thread of its own, so
// the disk's syncs never hold a key), touching nothing of the own log.
StationInbound receiveStation(StationLogs& logs, StationLink& link, std::size_t most);

// What serving gave the main thread: the other positions' changes and the operator's notices.
struct StationServe {
  std::vector<StationChange> changes;
  std::vector<std::string> notices;
  bool more = false;  // messages still wait: serve again once the keys had their turn
  std::vector<LinkMessage> passed;  // StationInbound's, for net/station_presence.h
};
// Takes what was received into the position: the view follows the changes, the own QSOs the broker
// lacks are sent once the marker is back, notices are given once.
StationServe serveStationNet(StationNet& net, StationInbound in);
// receiveStation and serveStationNet on the calling thread (tests, tools).
StationServe serveStationNet(StationNet& net);

// An own QSO changed (the message from net/own_qsos.h): sent now when the link is in sync, else kept
// for the next sync.
void shareOwnQso(StationNet& net, const StationMessage& m);

// Own QSOs not known to be at the broker yet.
std::size_t waitingOwnQsos(const StationNet& net);
// Messages ignored for a fault, all faults together.
std::uint64_t ignoredMessages(const StationNet& net);
// QSOs of the other positions in the view.
std::size_t otherPositionsQsos(const StationNet& net);

}  // namespace tarn
