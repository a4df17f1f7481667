#include "net/own_qsos.h"

#include <algorithm>

namespace tarn {
namespace {

std::string inFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == "." || (!name.empty() && name[0] == '/')) return name;
  return folder + "/" + name;
}

QsoIdentityEntry entryFor(const LogStore& log, std::size_t k, std::uint32_t number, std::uint32_t version) {
  return {number, version, recordFingerprint(log.nodes.at(k).qso)};
}

}  // namespace

std::string identityPath(const LogStore& log) { return inFolder(log.folder, log.logName + ".ids"); }

void openOwnQsos(OwnQsos& own, LogFiles& files, const LogStore& log, std::string group, std::string name) {
  own.group = std::move(group);
  own.name = std::move(name);
  openIdentities(own.ids, files, identityPath(log));
  reconcileOwnQsos(own, log);
}

std::vector<StationMessage> reconcileOwnQsos(OwnQsos& own, const LogStore& log) {
  std::vector<StationMessage> out;
  std::vector<std::uint32_t> prints;
  prints.reserve(log.nodes.size());
  for (const auto& n : log.nodes) prints.push_back(recordFingerprint(n.qso));
  const IdentityAlignment a = alignIdentities(prints, own.ids.live);
  if (a.exact) return out;
  std::vector<bool> changed(prints.size(), false);
  for (std::size_t i : a.changedRecords) changed[i] = true;
  std::vector<QsoIdentityEntry> live;
  std::vector<std::size_t> told;
  live.reserve(prints.size());
  for (std::size_t i = 0; i < prints.size(); ++i) {
    if (a.entryOfRecord[i] >= 0) {
      QsoIdentityEntry e = own.ids.live[static_cast<std::size_t>(a.entryOfRecord[i])];
      if (changed[i]) {
        ++e.version;
        e.fingerprint = prints[i];
        told.push_back(i);
      }
      live.push_back(e);
    } else {
      live.push_back({own.ids.next++, 1, prints[i]});
      told.push_back(i);
    }
  }
  const std::size_t goneBefore = own.ids.gone.size();
  for (std::size_t j : a.unmatchedEntries) {
    QsoIdentityEntry e = own.ids.live[j];
    ++e.version;
    own.ids.gone.push_back(e);
  }
  own.ids.live = std::move(live);
  rewriteIdentities(own.ids);
  for (std::size_t i : told) out.push_back(ownMessage(own, log, i));
  for (std::size_t g = goneBefore; g < own.ids.gone.size(); ++g) out.push_back(ownDeletion(own, g));
  return out;
}

StationMessage ownMessage(const OwnQsos& own, const LogStore& log, std::size_t k) {
  StationMessage m;
  m.kind = MessageKind::kQso;
  m.group = own.group;
  m.id = {own.name, own.ids.live.at(k).number};
  m.version = own.ids.live[k].version;
  m.qso = log.nodes.at(k).qso;
  m.memo = readMemo(log, m.qso.memoNo);
  return m;
}

StationMessage ownDeletion(const OwnQsos& own, std::size_t g) {
  StationMessage m;
  m.kind = MessageKind::kDeleted;
  m.group = own.group;
  m.id = {own.name, own.ids.gone.at(g).number};
  m.version = own.ids.gone[g].version;
  return m;
}

StationMessage ownLogged(OwnQsos& own, const LogStore& log, std::size_t k) {
  if (k + 1 != log.nodes.size() || k != own.ids.live.size()) return ownInserted(own, log, k);
  appendIdentity(own.ids, entryFor(log, k, own.ids.next, 1));
  return ownMessage(own, log, k);
}

StationMessage ownInserted(OwnQsos& own, const LogStore& log, std::size_t k) {
  own.ids.live.insert(own.ids.live.begin() + static_cast<std::ptrdiff_t>(k), entryFor(log, k, own.ids.next++, 1));
  rewriteIdentities(own.ids);
  return ownMessage(own, log, k);
}

StationMessage ownChanged(OwnQsos& own, const LogStore& log, std::size_t k) {
  const QsoIdentityEntry& e = own.ids.live.at(k);
  changeIdentity(own.ids, k, entryFor(log, k, e.number, e.version + 1));
  return ownMessage(own, log, k);
}

std::vector<StationMessage> ownChangedFrom(OwnQsos& own, const LogStore& log, std::size_t k) {
  std::vector<StationMessage> out;
  for (std::size_t i = k; i < own.ids.live.size(); ++i) {
    QsoIdentityEntry& e = own.ids.live[i];
    e = entryFor(log, i, e.number, e.version + 1);
  }
  rewriteIdentities(own.ids);
  for (std::size_t i = k; i < own.ids.live.size(); ++i) out.push_back(ownMessage(own, log, i));
  return out;
}

StationMessage ownDeleted(OwnQsos& own, std::size_t k) {
  QsoIdentityEntry e = own.ids.live.at(k);
  ++e.version;
  own.ids.live.erase(own.ids.live.begin() + static_cast<std::ptrdiff_t>(k));
  own.ids.gone.push_back(e);
  rewriteIdentities(own.ids);
  return ownDeletion(own, own.ids.gone.size() - 1);
}

}  // namespace tarn
