// The in-memory log and the three files of a log on disk.
//
// LogStore holds one LogNode (rules/log_nodes.h) per record of the log file, in file order: node k is
// record k.
//
// Files: log name + ".bin" (records, no header), + ".mem" (256-byte memo records: a length byte and up
// to 255 bytes), + ".bak" (the previous generation of the log file). Every append is written at the end
// of the last whole record and fdatasync'ed before it returns, with the records it settled in the
// same sync; a file made new is named on the disk (its folder synced) before anything points into
// it. Every full rewrite streams the records to
// a temporary file beside the log that is synced; the current log is linked (else copied) to the
// backup's temporary name, the new file is renamed over the log, then the temporary backup over the
// ".bak", and the folder is synced (core/log_files.h): a complete log file exists at every moment
// and the log and its backup are never one file. A log that is a symbolic link is replaced at its
// target. The log file is held under an exclusive advisory lock for the whole run: one logger per log;
// once the lock is taken, what a killed rewrite left (temporary files, a backup sharing the log's
// inode) is removed. Anything but a regular file under a log file's name, and every failure other than
// the ones the operator is told about, throws RuntimeError.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/qso_record.h"
#include "core/log_files.h"
#include "rules/log_nodes.h"

namespace tarn {

inline constexpr std::size_t kMemoRecordSize = 256;

struct BackupCopier;

struct LogStore {
  LogFiles* files = nullptr;     // the host's files (not owned; app/ or the test gives them)
  LogNodes nodes;                // file order; stable references on append
  std::string logName;           // upper-cased
  std::string logPath;           // log name + ".bin", or the name itself when it holds a "."
  std::string memoPath;          // log name + ".mem"
  std::string backupPath;        // log name + ".bak"
  std::string folder = ".";      // where the files live (tests use a scratch folder)
  int fd = -1;                   // the open, locked log file
  bool existed = false;          // openLog found the file
  std::uint64_t ignoredBytes = 0;  // bytes after the last whole record, moved aside at load
  std::string ignoredCopy;       // where those bytes were kept
  int memoCount = 0;             // records in the memo file
  std::shared_ptr<BackupCopier> copier;  // the thread of the background copies, from the first one
};

// Serial numbers to send next: one counter for "ALL", one per band for "BAND".
struct SerialCounters {
  int all = 1;
  std::array<int, kBandTableSize> band{};
};
void resetSerialCounters(SerialCounters& c, int start);
// After a record is loaded: its band's counter (or the single one) becomes serial + 1.
void followRecord(SerialCounters& c, int serialMode, const QsoRecord& q);

// File names of a log name (upper-cased here) inside `folder`.
void nameLog(LogStore& log, std::string_view logName, std::string folder = ".");

// Opens (or creates) and locks the log file. Returns false when another logger holds the lock.
bool openLog(LogStore& log);
// Reads every whole record into nodes (the trailing partial record, if any, is moved aside first).
// serialMode 0 off, 1 ALL, 2 BAND.
void loadLog(LogStore& log, SerialCounters& counters, int serialMode);
// Opens or creates the memo file (a new one with a sync of its folder) and sets memoCount.
void openMemoFile(LogStore& log);
// Writes the record at the end of the last whole record and the records of the nodes at `settled`
// (the logged QSOs whose points booking it settled anew) in place, one fdatasync for them all, then
// adds the node. The file holds exactly nodes.size() records at every call (edit mode keeps it so
// when it truncates or rewrites).
void appendQso(LogStore& log, const QsoRecord& q, std::span<const std::size_t> settled = {});
// Full rewrite from memory with the backup generation.
void rewriteLog(LogStore& log);

// ---- Edit mode: changes to logged QSOs, the file kept equal to the nodes ----
// `count` records from record `first` on, read from the log file (fewer at its end).
std::vector<QsoRecord> readLogRecords(const LogStore& log, std::size_t first, std::size_t count);
// Record k changed in place: the node, then one positioned write of its 56 bytes and fdatasync.
void changeQso(LogStore& log, std::size_t k, const QsoRecord& q);
// The records of nodes changed in memory (a change in place and the points and multiplier marks the
// rules settled with it) written in place: one positioned write each, one fdatasync for all of them.
void writeNodesInPlace(LogStore& log, std::span<const std::size_t> positions);
// What settles the log's nodes again after a change made to them in memory (the contest rules'
// replay), run before the change is written, so the file takes the change and what it settled in one
// rewrite.
using SettleLog = std::function<void()>;
// Record k deleted: the node goes, the log is settled, and the log without it is written beside the
// old one, synced and renamed over it (no backup generation: the backup file keeps the log of the last
// full rewrite).
void deleteQso(LogStore& log, std::size_t k, const SettleLog& settle = {});
// A QSO inserted before record k (k == nodes.size(): at the end), the log settled: full rewrite with
// the backup generation; record k is the new QSO.
void insertQso(LogStore& log, std::size_t k, const QsoRecord& q, const SettleLog& settle = {});
// The band (or mode) of record k and of every record after it, the log settled: full rewrite with
// the backup generation. Where the rewrite fails, here and in delete and insert, the nodes keep what
// they had.
void setBandFrom(LogStore& log, std::size_t k, Band band, const SettleLog& settle = {});
void setModeFrom(LogStore& log, std::size_t k, Mode mode, const SettleLog& settle = {});
// Every memoNo to 0 (memory and disk, atomic rewrite), the memo file emptied.
void resetMemos(LogStore& log);
// Closes the log file (and its lock).
void closeLog(LogStore& log);
// What a copy to the backup folder killed midway left there (the temporary files of this log's
// copies, nothing else), removed; nothing when bakFolder is empty.
void removeBackupLeftovers(const LogStore& log, const std::string& bakFolder);

enum class BackupResult { kDone, kNoFolder, kWriteProtected, kDiskError };
// What a copy to the backup folder gave; error is the error number of a failure (0 otherwise).
struct BackupOutcome {
  BackupResult result = BackupResult::kNoFolder;
  int error = 0;
};
// Writes bakFolder + log name + ".bin" and ".mem" atomically, now; nothing when bakFolder is empty.
// The error number of a failure goes to *error when given.
BackupResult copyToBackupDirectory(const LogStore& log, const std::string& bakFolder, int* error = nullptr);

// The same copy made beside the operator, on the log store's copy thread: the log's records and the
// memo file as they stand at the call are copied (both held open, so QSOs logged and rewrites made
// meanwhile change nothing of it), and the call returns at once. A copy under way finishes first; of
// the copies asked for meanwhile only the last is made, since it holds all the others do.
void startBackupCopy(LogStore& log, const std::string& bakFolder);
// The outcome of the background copy that finished last, once; nothing when none finished since.
std::optional<BackupOutcome> takeBackupOutcome(LogStore& log);
// Waits until no background copy runs or waits. Anything that changes the log or memo file in place
// (not by appending, not by a rewrite) calls it first: a copy reads the very file it holds open.
void finishBackupCopy(LogStore& log);

// Memo file access (one operation each): the text of memo n (1-based), and append a memo -> its number.
std::string readMemo(const LogStore& log, int memoNo);
int appendMemo(LogStore& log, std::string_view text);

}  // namespace tarn
