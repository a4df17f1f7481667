// The QSOs of the station's other positions, kept beside the own log and merged from their messages.
//
// Each other position P has its own log of the same record format, LOG+P.bin with its memos in
// LOG+P.mem, and its identities in LOG+P.ids; LOG.net lists the positions heard so far. A message is
// applied only when its version is above what the position's files hold for that QSO: applying a
// message twice, or an older one after a newer one, changes nothing. A deletion that arrives before
// its QSO is kept (as a deleted identity with its version), and the QSO arriving after it is older,
// so it stays deleted. Records reach the files before the identities, and both are on disk before a
// change is given back to be shown or counted; a batch of messages costs one sync per file.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/log_store.h"
#include "net/qso_identity.h"
#include "net/station_message.h"

namespace tarn {

struct PositionLog {
  std::string name;
  LogStore store;
  QsoIdentities ids;
  std::unordered_map<std::uint32_t, std::size_t> recordOf;     // number -> record
  std::unordered_map<std::uint32_t, std::uint32_t> goneVersion;  // number -> version of its deletion
};

struct StationLogs {
  LogFiles* files = nullptr;
  std::string folder = ".";
  std::string logName;   // the own log's name (upper-cased)
  std::string group;
  std::string ownName;
  std::map<std::string, std::unique_ptr<PositionLog>> positions;
  std::uint64_t stale = 0;  // messages that changed nothing (older or the same version)
};

enum class StationChangeKind : std::uint8_t { kAdded, kChanged, kRemoved };

// One QSO of another position that came, changed or went: what the rules must count again.
struct StationChange {
  StationChangeKind kind = StationChangeKind::kAdded;
  std::string position;
  std::size_t record = 0;  // in the position's log (kRemoved: where it was)
  QsoRecord before;        // kChanged, kRemoved
  QsoRecord after;         // kAdded, kChanged
};

// Reads LOG.net and opens every position's files, matching each log with its identities (records a
// crash left without identity are dropped: the broker brings them again).
void openStationLogs(StationLogs& s, LogFiles& files, const std::string& folder, const std::string& logName,
                     std::string group, std::string ownName);
void closeStationLogs(StationLogs& s);

// Applies messages of other positions (the own position's and other groups' are skipped) and gives
// the changes, each already on disk.
std::vector<StationChange> applyStationMessages(StationLogs& s, std::span<const StationMessage> messages);

// The position's log, nothing when it was never heard.
const PositionLog* positionLog(const StationLogs& s, const std::string& name);
// QSOs the station's other positions hold now.
std::size_t stationQsoCount(const StationLogs& s);

}  // namespace tarn
