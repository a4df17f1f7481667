#include "net/qso_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "base/runtime_error.h"

namespace tarn {
namespace {

constexpr std::uint32_t kFormat = 1;
constexpr std::uint32_t kDeletedFlag = 1;

void putU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t getU32(const std::uint8_t* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

std::array<std::uint8_t, kIdentityHeaderSize> header(const QsoIdentities& ids) {
  std::array<std::uint8_t, kIdentityHeaderSize> h{'T', 'N', 'I', 'D'};
  putU32(h.data() + 4, kFormat);
  putU32(h.data() + 8, ids.next);
  return h;
}

std::array<std::uint8_t, kIdentityEntrySize> entryBytes(const QsoIdentityEntry& e, bool deleted) {
  std::array<std::uint8_t, kIdentityEntrySize> b{};
  putU32(b.data(), e.number);
  putU32(b.data() + 4, e.version);
  putU32(b.data() + 8, e.fingerprint);
  putU32(b.data() + 12, deleted ? kDeletedFlag : 0);
  return b;
}

std::uint64_t slotOffset(std::uint32_t slot) { return kIdentityHeaderSize + std::uint64_t{slot} * kIdentityEntrySize; }

}  // namespace

std::uint32_t recordFingerprint(const QsoRecord& q) {
  const RecordBytes b = encodeRecord(q);
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 48 || i == 49) continue;  // newMulti, points
    h = (h ^ b[i]) * 16777619u;
  }
  return h;
}

void openIdentities(QsoIdentities& ids, LogFiles& files, const std::string& path) {
  ids = QsoIdentities{};
  ids.files = &files;
  LogFileOpened f = files.openRegular(path, O_RDWR);
  bool created = false;
  if (f.missing) {
    f = files.openRegular(f.path, O_RDWR | O_CREAT);
    created = true;
  }
  ids.fd = f.fd;
  ids.path = f.path;
  std::array<std::uint8_t, kIdentityHeaderSize> h{};
  const std::size_t got = files.readAt(ids.fd, 0, h.data(), h.size(), ids.path);
  if (got == 0) {
    auto fresh = header(ids);
    writeDurably(files, ids.fd, 0, fresh.data(), fresh.size(), ids.path);
    if (created) files.syncFolder(files.folderOf(ids.path));
    return;
  }
  if (got < h.size() || h[0] != 'T' || h[1] != 'N' || h[2] != 'I' || h[3] != 'D' ||
      getU32(h.data() + 4) != kFormat)
    throwRuntimeError(EINVAL, "read " + ids.path);
  ids.next = std::max<std::uint32_t>(1, getU32(h.data() + 8));
  std::vector<std::uint8_t> buffer(4096 * kIdentityEntrySize);
  std::uint64_t offset = kIdentityHeaderSize;
  while (true) {
    const std::size_t n = files.readAt(ids.fd, offset, buffer.data(), buffer.size(), ids.path);
    const std::size_t whole = n / kIdentityEntrySize;
    for (std::size_t i = 0; i < whole; ++i) {
      const std::uint8_t* p = buffer.data() + i * kIdentityEntrySize;
      QsoIdentityEntry e{getU32(p), getU32(p + 4), getU32(p + 8)};
      if (e.number >= ids.next) ids.next = e.number + 1;
      if (getU32(p + 12) & kDeletedFlag) {
        ids.gone.push_back(e);
      } else {
        ids.live.push_back(e);
        ids.liveSlot.push_back(ids.slots);
      }
      ++ids.slots;
    }
    if (n < buffer.size()) break;
    offset += n;
  }
}

void closeIdentities(QsoIdentities& ids) {
  if (ids.fd >= 0) ::close(ids.fd);
  ids.fd = -1;
}

void appendIdentity(QsoIdentities& ids, const QsoIdentityEntry& e) {
  const auto b = entryBytes(e, false);
  ids.files->writeAt(ids.fd, slotOffset(ids.slots), b.data(), b.size(), ids.path);
  if (e.number >= ids.next) ids.next = e.number + 1;
  const auto h = header(ids);
  writeDurably(*ids.files, ids.fd, 0, h.data(), h.size(), ids.path);
  ids.live.push_back(e);
  ids.liveSlot.push_back(ids.slots++);
}

void changeIdentity(QsoIdentities& ids, std::size_t k, const QsoIdentityEntry& e) {
  const auto b = entryBytes(e, false);
  writeDurably(*ids.files, ids.fd, slotOffset(ids.liveSlot.at(k)), b.data(), b.size(), ids.path);
  ids.live[k] = e;
}

void rewriteIdentities(QsoIdentities& ids) {
  for (const auto& e : ids.live) ids.next = std::max(ids.next, e.number + 1);
  for (const auto& e : ids.gone) ids.next = std::max(ids.next, e.number + 1);
  const int fd = ids.files->replace(
      ids.path,
      [&ids](LogFileSink& out) {
        const auto h = header(ids);
        out.write(h.data(), h.size());
        for (const auto& e : ids.live) {
          const auto b = entryBytes(e, false);
          out.write(b.data(), b.size());
        }
        for (const auto& e : ids.gone) {
          const auto b = entryBytes(e, true);
          out.write(b.data(), b.size());
        }
      },
      {}, true);
  if (ids.fd >= 0) ::close(ids.fd);
  ids.fd = fd;
  ids.liveSlot.resize(ids.live.size());
  for (std::size_t k = 0; k < ids.live.size(); ++k) ids.liveSlot[k] = static_cast<std::uint32_t>(k);
  ids.slots = static_cast<std::uint32_t>(ids.live.size() + ids.gone.size());
}

IdentityAlignment alignIdentities(const std::vector<std::uint32_t>& records,
                                  const std::vector<QsoIdentityEntry>& live) {
  IdentityAlignment a;
  a.entryOfRecord.assign(records.size(), -1);
  std::size_t i = 0, j = 0;
  while (i < records.size() && j < live.size()) {
    if (records[i] == live[j].fingerprint) {
      a.entryOfRecord[i++] = static_cast<long>(j++);
    } else if (j + 1 < live.size() && records[i] == live[j + 1].fingerprint) {
      a.unmatchedEntries.push_back(j++);  // its record was deleted
    } else if (i + 1 < records.size() && records[i + 1] == live[j].fingerprint) {
      ++i;  // a record the identities do not know yet
    } else {
      a.changedRecords.push_back(i);
      a.entryOfRecord[i++] = static_cast<long>(j++);
    }
  }
  for (; j < live.size(); ++j) a.unmatchedEntries.push_back(j);
  a.exact = a.unmatchedEntries.empty() && a.changedRecords.empty() &&
            std::find(a.entryOfRecord.begin(), a.entryOfRecord.end(), -1) == a.entryOfRecord.end();
  return a;
}

}  // namespace tarn
