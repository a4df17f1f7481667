/*
 * Merges the messages of other positions into one set of files per position, the higher version
 * winning. Opening reads the list of names and brings records and identities into line again;
 * after that a Batch takes the messages in order, holds new QSOs back and writes them per position
 * in one go. Record k belongs to ids.live[k], and recordOf leads from a number to that k, so an
 * append or a deletion has to keep all three in step.
 */
#include "net/station_logs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/runtime_error.h"

namespace tarn {
namespace {

std::string inFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == "." || (!name.empty() && name[0] == '/')) return name;
  return folder + "/" + name;
}

std::string listPath(const StationLogs& s) { return inFolder(s.folder, s.logName + ".net"); }

std::string readWholeFile(LogFiles& files, const std::string& path) {
  LogFileOpened f = files.openRegular(path, O_RDONLY);
  // A missing file reads as empty, so a first start finds no positions.
  if (f.missing) return {};
  std::string text;
  char buffer[4096];
  std::uint64_t at = 0;
  while (true) {
    std::size_t n = 0;
    try {
      n = files.readAt(f.fd, at, buffer, sizeof buffer, f.path);
    } catch (...) {
      ::close(f.fd);
      throw;
    }
    text.append(buffer, n);
    at += n;
    // A short read is the end of the file; a file of exactly 4096 bytes takes a second read, which
    // gives 0.
    if (n < sizeof buffer) break;
  }
  ::close(f.fd);
  return text;
}

void writeList(StationLogs& s) {
  std::string text;
  for (const auto& [name, log] : s.positions) text += name + "\n";
  s.files->replace(listPath(s), [&text](LogFileSink& out) { out.write(text.data(), text.size()); });
}

// Rebuilt from scratch because a deletion moves the later records down by one. A number can be in
// gone several times: with versions 2 and 5, goneVersion holds 5.
void indexPosition(PositionLog& p) {
  p.recordOf.clear();
  for (std::size_t k = 0; k < p.ids.live.size(); ++k) p.recordOf[p.ids.live[k].number] = k;
  p.goneVersion.clear();
  for (const auto& e : p.ids.gone) {
    auto& v = p.goneVersion[e.number];
    v = std::max(v, e.version);
  }
}

PositionLog& openPosition(StationLogs& s, const std::string& name) {
  auto p = std::make_unique<PositionLog>();
  p->name = name;
  p->store.files = s.files;
  nameLog(p->store, s.logName + "+" + name, s.folder);
  if (!openLog(p->store)) {
    errno = EWOULDBLOCK;
    throwRuntimeError("lock " + p->store.logPath);
  }
  SerialCounters counters;
  loadLog(p->store, counters, 0);
  openMemoFile(p->store);
  openIdentities(p->ids, *s.files, inFolder(s.folder, p->store.logName + ".ids"));
  std::vector<std::uint32_t> prints;
  for (const auto& n : p->store.nodes) prints.push_back(recordFingerprint(n.qso));
  IdentityAlignment a = alignIdentities(prints, p->ids.live);
  if (!a.exact) {
    // Records without identity, or not the ones their identities name, leave (the broker has them);
    // identities without record were deleted (the broker brings a newer version again).
    std::vector<QsoIdentityEntry> gone;
    // A stop between changeQso and changeIdentity leaves this: the record is new, its identity
    // still at, say, version 3. The identity goes to gone at 3, so the broker's version 4 passes
    // the check in apply and brings the QSO back.
    for (std::size_t i : a.changedRecords) {
      gone.push_back(p->ids.live[static_cast<std::size_t>(a.entryOfRecord[i])]);
      a.entryOfRecord[i] = -1;
    }
    // From the last record down, so a deletion does not shift the indexes still to be visited.
    for (std::size_t i = prints.size(); i-- > 0;)
      if (a.entryOfRecord[i] < 0) deleteQso(p->store, i);
    // Taken in the order of the records left, which pairs record k with live[k] again.
    std::vector<QsoIdentityEntry> live;
    for (long j : a.entryOfRecord)
      if (j >= 0) live.push_back(p->ids.live[static_cast<std::size_t>(j)]);
    for (std::size_t j : a.unmatchedEntries) p->ids.gone.push_back(p->ids.live[j]);
    for (const auto& e : gone) p->ids.gone.push_back(e);
    p->ids.live = std::move(live);
    rewriteIdentities(p->ids);
  }
  indexPosition(*p);
  // The unique_ptr keeps the log at its address, so ref stays good while the map grows.
  PositionLog& ref = *p;
  s.positions[name] = std::move(p);
  return ref;
}

// A position's QSOs waiting in a batch to be appended together.
struct PendingAppend {
  QsoRecord qso;
  QsoIdentityEntry entry;
};

// Applies messages one at a time and holds new QSOs in appends until flush; pendingOf gives a
// number's place in its position's list, so the two are emptied together. A change or deletion of
// a stored record flushes first, which keeps that position's changes in the order they happened.
struct Batch {
  StationLogs& s;
  std::vector<StationChange>& changes;
  std::map<std::string, std::vector<PendingAppend>> appends;
  std::map<std::string, std::unordered_map<std::uint32_t, std::size_t>> pendingOf;

  // Writes a position's waiting appends: records (the last write syncs them), then identities.
  void flush(PositionLog& p) {
    auto it = appends.find(p.name);
    if (it == appends.end() || it->second.empty()) return;
    auto& list = it->second;
    LogStore& store = p.store;
    const std::size_t first = store.nodes.size();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const RecordBytes b = encodeRecord(list[i].qso);
      // Offsets count on from the records already held: with 3 nodes and 56-byte records the first
      // append lands at 168, the second at 224.
      const std::uint64_t at = (first + i) * kRecordSize;
      store.files->writeAt(store.fd, at, b.data(), b.size(), store.logPath);
    }
    // Synced before any identity is written: a stop in between leaves records without identity,
    // which openPosition deletes and the broker sends again.
    store.files->syncData(store.fd, store.logPath);
    for (const auto& a : list) store.nodes.push_back(LogNode{a.qso});
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The identities' header carries the sync of them all.
      QsoIdentities& ids = p.ids;
      if (i + 1 < list.size()) {
        const QsoIdentityEntry& e = list[i].entry;
        std::uint8_t b[kIdentityEntrySize] = {};
        // Little-endian, the number at 0, the version at 4, the fingerprint at 8; the last entry,
        // written by appendIdentity, has to have the same layout.
        for (int k = 0; k < 4; ++k) {
          b[k] = static_cast<std::uint8_t>(e.number >> (8 * k));
          b[4 + k] = static_cast<std::uint8_t>(e.version >> (8 * k));
          b[8 + k] = static_cast<std::uint8_t>(e.fingerprint >> (8 * k));
        }
        ids.files->writeAt(ids.fd, kIdentityHeaderSize + std::uint64_t{ids.slots} * kIdentityEntrySize, b, sizeof b,
                           ids.path);
        if (e.number >= ids.next) ids.next = e.number + 1;
        ids.live.push_back(e);
        ids.liveSlot.push_back(ids.slots++);
      } else {
        appendIdentity(ids, list[i].entry);
      }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      p.recordOf[list[i].entry.number] = first + i;
      p.goneVersion.erase(list[i].entry.number);
      changes.push_back({StationChangeKind::kAdded, p.name, first + i, {}, list[i].qso});
    }
    list.clear();
    pendingOf[p.name].clear();
  }

  // The record as this position's files keep it: its memo in the position's memo file.
  QsoRecord stored(PositionLog& p, const StationMessage& m, int oldMemoNo) {
    QsoRecord q = m.qso;
    q.memoNo = 0;
    if (!m.memo.empty()) {
      // An unchanged memo keeps its number, so a change elsewhere in the QSO adds nothing to the
      // memo file.
      if (oldMemoNo > 0 && readMemo(p.store, oldMemoNo) == m.memo) q.memoNo = static_cast<std::int16_t>(oldMemoNo);
      else q.memoNo = static_cast<std::int16_t>(std::min(appendMemo(p.store, m.memo), 32767));
    }
    return q;
  }

  void apply(const StationMessage& m) {
    // The owner becomes part of file names, so a name with anything but letters and digits stops
    // here.
    if (m.group != s.group || m.id.owner == s.ownName || !validPositionName(m.id.owner)) return;
    PositionLog* p = nullptr;
    if (auto it = s.positions.find(m.id.owner); it != s.positions.end()) {
      p = it->second.get();
    } else {
      p = &openPosition(s, m.id.owner);
      writeList(s);
    }
    const std::uint32_t number = m.id.number;
    // A QSO still waiting in this batch.
    auto& pending = pendingOf[p->name];
    // Asked first, because a waiting QSO is not in recordOf yet. With version 2 waiting, a message
    // at 2 is stale, and a QSO at 3 replaces it in the list, which then gives a single kAdded.
    if (auto w = pending.find(number); w != pending.end()) {
      PendingAppend& a = appends[p->name][w->second];
      if (m.version <= a.entry.version) {
        ++s.stale;
        return;
      }
      if (m.kind == MessageKind::kQso) {
        a.qso = stored(*p, m, a.qso.memoNo);
        a.entry = {number, m.version, recordFingerprint(a.qso)};
        return;
      }
      // A deletion: the waiting QSO is written out first, so the code below finds it as a record.
      flush(*p);
    }
    if (auto g = p->goneVersion.find(number); g != p->goneVersion.end() && m.version <= g->second) {
      ++s.stale;
      return;
    }
    auto r = p->recordOf.find(number);
    if (r != p->recordOf.end() && m.version <= p->ids.live[r->second].version) {
      ++s.stale;
      return;
    }
    if (m.kind == MessageKind::kDeleted) {
      flush(*p);
      // Looked up again, as flush can add to recordOf and a rehash would invalidate r.
      r = p->recordOf.find(number);
      QsoIdentityEntry e{number, m.version, 0};
      if (r != p->recordOf.end()) {
        const std::size_t k = r->second;
        const QsoRecord before = p->store.nodes[k].qso;
        deleteQso(p->store, k);
        // The same k as in deleteQso, before indexPosition numbers the later records anew.
        p->ids.live.erase(p->ids.live.begin() + static_cast<std::ptrdiff_t>(k));
        p->ids.gone.push_back(e);
        rewriteIdentities(p->ids);
        indexPosition(*p);
        changes.push_back({StationChangeKind::kRemoved, p->name, k, before, {}});
      } else {
        // Deleted before its QSO came (or again, newer): kept so the older QSO stays away.
        p->ids.gone.push_back(e);
        rewriteIdentities(p->ids);
        indexPosition(*p);
      }
      return;
    }
    if (r != p->recordOf.end()) {
      flush(*p);
      const std::size_t k = p->recordOf.at(number);
      const QsoRecord before = p->store.nodes[k].qso;
      const QsoRecord q = stored(*p, m, before.memoNo);
      changeQso(p->store, k, q);
      changeIdentity(p->ids, k, {number, m.version, recordFingerprint(q)});
      changes.push_back({StationChangeKind::kChanged, p->name, k, before, q});
      return;
    }
    PendingAppend a;
    a.qso = stored(*p, m, 0);
    a.entry = {number, m.version, recordFingerprint(a.qso)};
    auto& list = appends[p->name];
    pending[number] = list.size();
    list.push_back(a);
  }
};

}  // namespace

void openStationLogs(StationLogs& s, LogFiles& files, const std::string& folder, const std::string& logName,
                     std::string group, std::string ownName) {
  closeStationLogs(s);
  s.files = &files;
  s.folder = folder;
  s.logName = logName;
  s.group = std::move(group);
  s.ownName = std::move(ownName);
  const std::string list = readWholeFile(files, listPath(s));
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    const std::string name = list.substr(at, end - at);
    at = end + 1;
    // A repeated name would open the same files twice.
    if (validPositionName(name) && name != s.ownName && !s.positions.count(name)) openPosition(s, name);
  }
}

void closeStationLogs(StationLogs& s) {
  for (auto& [name, p] : s.positions) {
    closeIdentities(p->ids);
    closeLog(p->store);
  }
  s.positions.clear();
}

std::vector<StationChange> applyStationMessages(StationLogs& s, std::span<const StationMessage> messages) {
  std::vector<StationChange> changes;
  Batch batch{s, changes, {}, {}};
  for (const auto& m : messages) batch.apply(m);
  // QSOs still waiting are neither on disk nor in changes until this flush.
  for (auto& [name, p] : s.positions) batch.flush(*p);
  return changes;
}

const PositionLog* positionLog(const StationLogs& s, const std::string& name) {
  auto it = s.positions.find(name);
  return it == s.positions.end() ? nullptr : it->second.get();
}

std::size_t stationQsoCount(const StationLogs& s) {
  std::size_t n = 0;
  for (const auto& [name, p] : s.positions) n += p->store.nodes.size();
  return n;
}

}  // namespace tarn
