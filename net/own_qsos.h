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

// Opens LOG.ids for a loaded log and matches it with the records (reconcileOwnQsos).
void openOwnQsos(OwnQsos& own, LogFiles& files, const LogStore& log, std::string group, std::string name);

// Matches the identities with the log as it is now and gives the message of every difference: a
// record without an identity (logged without the network, or a crash came between the two writes)
// gets a new number, a record changed in place a new version, an identity without a record (a
// deletion) becomes a deletion with a new version. For changes the log store made without telling
// (edit mode's steps are told together when it ends). The records are matched by their fingerprints
// alone: a QSO changed in place right beside one deleted in the same session may be told as the
// neighbour changed and itself deleted, so its number changes, yet every position still ends with
// the same QSOs.
std::vector<StationMessage> reconcileOwnQsos(OwnQsos& own, const LogStore& log);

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
