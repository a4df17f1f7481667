// The identities of the position's own QSOs, and the messages that tell the station of them.
//
// The own log keeps its record format; its identities live beside it in LOG.ids (net/qso_identity.h).
// Each function is called right after the log store has changed the log on disk, writes the
// identities durably, and gives the message to hand to the network: the QSO is on the own disk
// before anything is sent.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/log_store.h"
#include "net/qso_identity.h"
#include "net/station_message.h"

namespace tarn {

struct OwnQsos {
  std::string group;
  std::string name;      // NETNAME
  QsoIdentities ids;
};

// The identity file's name beside a log.
std::string identityPath(const LogStore& log);

// Opens LOG.ids for a loaded log and matches it with the records: a record without an identity (the
// log was kept without the network, or a crash came between the two writes) gets a new number; an
// identity without a record (a deletion a crash cut short) becomes a deletion with a new version.
void openOwnQsos(OwnQsos& own, LogFiles& files, const LogStore& log, std::string group, std::string name);

// Record k was appended (or inserted before record k) / changed in place / deleted.
StationMessage ownLogged(OwnQsos& own, const LogStore& log, std::size_t k);
StationMessage ownInserted(OwnQsos& own, const LogStore& log, std::size_t k);
StationMessage ownChanged(OwnQsos& own, const LogStore& log, std::size_t k);
StationMessage ownDeleted(OwnQsos& own, std::size_t k);
// Records k.. changed at once (a band or mode set from k on): one rewrite of the identities.
std::vector<StationMessage> ownChangedFrom(OwnQsos& own, const LogStore& log, std::size_t k);

// The message of live QSO k / of deleted QSO g as it stands now.
StationMessage ownMessage(const OwnQsos& own, const LogStore& log, std::size_t k);
StationMessage ownDeletion(const OwnQsos& own, std::size_t g);

}  // namespace tarn
