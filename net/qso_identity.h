// The identities of the QSOs of one log file, kept beside it ("LOG.ids") without touching its records.
//
// Entry k of `live` belongs to record k of the log; `gone` holds the QSOs deleted since (their last
// version, so a deletion is not undone by an older message). `next` is the number the next QSO gets:
// numbers are never given twice, also after the QSO with the highest number is deleted.
//
// The file, little-endian: "TNID" | format u32 (1) | next u32 | 0 u32, then 16-byte entries:
// number u32 | version u32 | fingerprint u32 | flags u32 (bit 0: deleted). The live entries are in
// record order, the deleted ones anywhere among them. A QSO appended to the log gets its entry
// appended after the record is on disk; every other change rewrites the file atomically or writes its
// one entry in place. Each entry keeps the fingerprint of its record (every byte but the points and
// the multiplier mark, which the rules settle in place), so a log and its identities that a crash
// left one step apart are matched again record by record (alignIdentities).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/qso_record.h"
#include "core/log_files.h"

namespace tarn {

inline constexpr std::size_t kIdentityHeaderSize = 16;
inline constexpr std::size_t kIdentityEntrySize = 16;

struct QsoIdentityEntry {
  std::uint32_t number = 0;
  std::uint32_t version = 0;
  std::uint32_t fingerprint = 0;
  friend bool operator==(const QsoIdentityEntry&, const QsoIdentityEntry&) = default;
};

struct QsoIdentities {
  LogFiles* files = nullptr;
  std::string path;
  int fd = -1;
  std::uint32_t next = 1;
  std::vector<QsoIdentityEntry> live;   // record order
  std::vector<QsoIdentityEntry> gone;
  std::vector<std::uint32_t> liveSlot;  // the file slot of each live entry
  std::uint32_t slots = 0;              // entries in the file
};

// The fingerprint of a record: FNV-1a of its bytes except the points and the multiplier mark.
std::uint32_t recordFingerprint(const QsoRecord& q);

// Opens (or creates) the identity file at path and reads it; a torn last entry is left out. A file
// that is not an identity file throws RuntimeError (EINVAL): numbers handed out must not be lost.
void openIdentities(QsoIdentities& ids, LogFiles& files, const std::string& path);
void closeIdentities(QsoIdentities& ids);

// A new live entry after the others, durably; next moves past its number.
void appendIdentity(QsoIdentities& ids, const QsoIdentityEntry& e);
// Live entry k replaced in place, durably.
void changeIdentity(QsoIdentities& ids, std::size_t k, const QsoIdentityEntry& e);
// The whole file written again from memory, atomically (after a delete or an insert).
void rewriteIdentities(QsoIdentities& ids);

// How a log's records and its live identities pair up, in order: for each record the live entry it
// belongs to (-1: none, the record is new), the records paired with an entry whose fingerprint differs
// (changed in place), and the live entries no record has (their records were deleted). A record that
// matches neither its entry nor the next one, while the next record does not match the entry either,
// is that entry changed in place (one QSO changed, or every QSO from one on: a band or mode set).
struct IdentityAlignment {
  std::vector<long> entryOfRecord;
  std::vector<std::size_t> changedRecords;
  std::vector<std::size_t> unmatchedEntries;
  bool exact = true;  // every record has its entry unchanged, in order, and no entry is left
};
IdentityAlignment alignIdentities(const std::vector<std::uint32_t>& recordFingerprints,
                                  const std::vector<QsoIdentityEntry>& live);

}  // namespace tarn
