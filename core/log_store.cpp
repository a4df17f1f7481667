#include "core/log_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/file_names.h"
#include "base/runtime_error.h"

namespace tarn {
namespace {

[[noreturn]] void fail(const std::string& where) {
  int code = errno ? errno : EIO;
  throw RuntimeError{code, where};
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string inFolder(const std::string& folder, const std::string& name) {
  return folder.empty() || folder == "." ? name : folder + "/" + name;
}

// Streams the records of `nodes` into a file under replacement.
LogFileContent recordsOf(const std::deque<LogNode>& nodes) {
  return [&nodes](LogFileSink& out) {
    for (const LogNode& n : nodes) {
      RecordBytes r = encodeRecord(n.qso);
      out.write(r.data(), r.size());
    }
  };
}

// Replaces the log file by the records of `nodes`, atomically, the current log becoming the backup
// generation; the new file, locked, becomes the open log file.
void replaceLogFile(LogStore& log, const std::deque<LogNode>& nodes) {
  const int fd = log.files->replace(inFolder(log.folder, log.logPath), recordsOf(nodes),
                                    inFolder(log.folder, log.backupPath), true);
  if (log.fd >= 0) ::close(log.fd);
  log.fd = fd;
}

// Opens a file of the log, creating it when there is none; a new file's name is on the disk (its
// folder synced) before anything points to it.
LogFileOpened openOrCreate(LogFiles& files, const std::string& name, int flags, bool* existed = nullptr) {
  LogFileOpened f = files.openRegular(name, flags);
  if (existed != nullptr) *existed = !f.missing;
  if (f.missing) {
    f = files.openRegular(f.path, flags | O_CREAT);
    files.syncFolder(files.folderOf(files.linkTarget(f.path)));
  }
  return f;
}

// What a crash in the middle of a rewrite may have left, removed once this logger holds the log:
// the temporary files, and a backup that is the log file itself under a second name (it would take
// every later QSO too, and an in-place change of the log would change it).
void removeRewriteLeftovers(const LogStore& log) {
  const std::string path = resolveFileName(inFolder(log.folder, log.logPath));
  const std::string backup = resolveFileName(inFolder(log.folder, log.backupPath));
  const std::string memo = resolveFileName(inFolder(log.folder, log.memoPath));
  LogFiles& files = *log.files;
  for (const std::string& file : {files.linkTarget(path), backup, files.linkTarget(memo)})
    files.remove(files.temporaryName(file));
  if (files.sameFile(log.fd, backup)) files.remove(backup);
}

// The copies in the backup folder of a log.
std::string backupCopyOfLog(const LogStore& log, const std::string& bakFolder) {
  return resolveFileName(bakFolder + log.logName + ".bin");
}
std::string backupCopyOfMemo(const LogStore& log, const std::string& bakFolder) {
  return resolveFileName(bakFolder + log.memoPath);
}

// Record k of the nodes at its place in the log file (not yet synced).
void writeNode(LogStore& log, std::size_t k) {
  const RecordBytes r = encodeRecord(log.nodes.at(k).qso);
  log.files->writeAt(log.fd, k * kRecordSize, r.data(), r.size(), log.logPath);
}

}  // namespace

void resetSerialCounters(SerialCounters& c, int start) {
  c.all = start;
  c.band.fill(start);
}

void followRecord(SerialCounters& c, int serialMode, const QsoRecord& q) {
  if (serialMode == 1) c.all = q.serial + 1;
  if (serialMode == 2 && q.band < kBandTableSize) c.band[q.band] = q.serial + 1;
}

void nameLog(LogStore& log, std::string_view logName, std::string folder) {
  log.logName = upper(logName);
  log.logPath = log.logName.find('.') != std::string::npos ? log.logName : log.logName + ".bin";
  log.memoPath = log.logName + ".mem";
  log.backupPath = log.logName + ".bak";
  log.folder = std::move(folder);
}

bool openLog(LogStore& log) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    LogFiles& files = *log.files;
    const LogFileOpened f = openOrCreate(files, inFolder(log.folder, log.logPath), O_RDWR, &log.existed);
    bool locked = false;
    try {
      locked = files.lockExclusive(f.fd, f.path);
    } catch (...) {
      ::close(f.fd);
      throw;
    }
    if (!locked) {
      ::close(f.fd);
      return false;
    }
    // Another logger may have replaced the file between open and lock: then lock the new one.
    if (files.sameFile(f.fd, f.path)) {
      log.fd = f.fd;
      removeRewriteLeftovers(log);
      return true;
    }
    ::close(f.fd);
  }
  errno = EAGAIN;
  fail("lock " + log.logPath);
}

void loadLog(LogStore& log, SerialCounters& counters, int serialMode) {
  LogFiles& files = *log.files;
  const std::string path = resolveFileName(inFolder(log.folder, log.logPath));
  const std::uint64_t size = files.sizeOf(log.fd, path);
  const std::uint64_t whole = size / kRecordSize;
  log.ignoredBytes = size % kRecordSize;
  if (log.ignoredBytes) {
    // A torn last record: its bytes are kept aside, then the log is cut back to whole records, so
    // the next QSO lands on a record boundary and nothing of the file is lost.
    std::vector<std::uint8_t> tail(log.ignoredBytes);
    files.readAt(log.fd, whole * kRecordSize, tail.data(), tail.size(), path);
    log.ignoredCopy = path + ".partial";
    const LogFileOpened t = openOrCreate(files, log.ignoredCopy, O_RDWR);
    struct Close {
      int fd;
      ~Close() { ::close(fd); }
    } close{t.fd};
    files.writeAt(t.fd, files.sizeOf(t.fd, t.path), tail.data(), tail.size(), t.path);
    files.syncData(t.fd, t.path);
    files.truncate(log.fd, whole * kRecordSize, path);
    files.syncData(log.fd, path);
  }
  log.nodes.clear();
  // Read in pieces small enough to come from the heap (and go back to it for what follows), not
  // zeroed first: the reads fill them.
  constexpr std::size_t kChunk = 1024;
  const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kChunk * kRecordSize]);
  for (std::uint64_t k = 0; k < whole; k += kChunk) {
    std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, whole - k));
    if (files.readAt(log.fd, k * kRecordSize, buffer.get(), count * kRecordSize, path) != count * kRecordSize) {
      errno = EIO;
      fail("read " + path);
    }
    for (std::size_t i = 0; i < count; ++i) {
      LogNode& n = log.nodes.emplace_back();
      storeNode(n, decodeRecord(buffer.get() + i * kRecordSize));
      followRecord(counters, serialMode, n.qso);
    }
  }
}

void openMemoFile(LogStore& log) {
  const LogFileOpened f = openOrCreate(*log.files, inFolder(log.folder, log.memoPath), O_RDWR);
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close{f.fd};
  log.memoCount = static_cast<int>(log.files->sizeOf(f.fd, f.path) / kMemoRecordSize);
}

void appendQso(LogStore& log, const QsoRecord& q, std::span<const std::size_t> settled) {
  if (!settled.empty()) finishBackupCopy(log);  // a copy under way reads the records changed in place
  RecordBytes r = encodeRecord(q);
  log.files->writeAt(log.fd, log.nodes.size() * kRecordSize, r.data(), r.size(), log.logPath);
  for (std::size_t k : settled) writeNode(log, k);
  log.files->syncData(log.fd, log.logPath);
  storeNode(log.nodes.emplace_back(), q);
}

void rewriteLog(LogStore& log) { replaceLogFile(log, log.nodes); }

std::vector<QsoRecord> readLogRecords(const LogStore& log, std::size_t first, std::size_t count) {
  std::vector<QsoRecord> out;
  if (count == 0) return out;
  std::vector<std::uint8_t> bytes(count * kRecordSize);
  const std::size_t whole = log.files->readAt(log.fd, first * kRecordSize, bytes.data(), bytes.size(), log.logPath) /
                            kRecordSize;
  out.reserve(whole);
  for (std::size_t i = 0; i < whole; ++i) out.push_back(decodeRecord(bytes.data() + i * kRecordSize));
  return out;
}

void changeQso(LogStore& log, std::size_t k, const QsoRecord& q) {
  storeNode(log.nodes.at(k), q);
  const std::size_t one[] = {k};
  writeNodesInPlace(log, one);
}

void writeNodesInPlace(LogStore& log, std::span<const std::size_t> positions) {
  if (positions.empty()) return;
  finishBackupCopy(log);  // a copy under way reads this very file
  for (std::size_t k : positions) writeNode(log, k);
  log.files->syncData(log.fd, log.logPath);
}

void deleteQso(LogStore& log, std::size_t k, const SettleLog& settle) {
  if (k >= log.nodes.size()) return;
  LogNode gone = std::move(log.nodes[k]);
  log.nodes.erase(log.nodes.begin() + static_cast<std::ptrdiff_t>(k));
  try {
    if (settle) settle();
    // No backup generation: the backup keeps the log of the last full rewrite.
    const int fd = log.files->replace(inFolder(log.folder, log.logPath), recordsOf(log.nodes), {}, true);
    if (log.fd >= 0) ::close(log.fd);
    log.fd = fd;
  } catch (...) {
    log.nodes.emplace(log.nodes.begin() + static_cast<std::ptrdiff_t>(k), std::move(gone));
    throw;
  }
}

void insertQso(LogStore& log, std::size_t k, const QsoRecord& q, const SettleLog& settle) {
  k = std::min(k, log.nodes.size());
  auto at = log.nodes.emplace(log.nodes.begin() + static_cast<std::ptrdiff_t>(k));
  storeNode(*at, q);
  try {
    if (settle) settle();
    replaceLogFile(log, log.nodes);
  } catch (...) {
    log.nodes.erase(log.nodes.begin() + static_cast<std::ptrdiff_t>(k));
    throw;
  }
}

namespace {

// Sets one field of record k and of every later record, then rewrites; the old values come back when
// the rewrite fails.
template <typename Field>
void setFieldFrom(LogStore& log, std::size_t k, Field field, std::uint8_t value, const SettleLog& settle) {
  std::vector<std::uint8_t> old;
  for (std::size_t i = k; i < log.nodes.size(); ++i) {
    old.push_back(log.nodes[i].qso.*field);
    log.nodes[i].qso.*field = value;
  }
  try {
    if (settle) settle();
    replaceLogFile(log, log.nodes);
  } catch (...) {
    for (std::size_t i = k; i < log.nodes.size(); ++i) log.nodes[i].qso.*field = old[i - k];
    throw;
  }
}

}  // namespace

void setBandFrom(LogStore& log, std::size_t k, Band band, const SettleLog& settle) {
  setFieldFrom(log, k, &QsoRecord::band, static_cast<std::uint8_t>(band), settle);
}
void setModeFrom(LogStore& log, std::size_t k, Mode mode, const SettleLog& settle) {
  setFieldFrom(log, k, &QsoRecord::mode, static_cast<std::uint8_t>(mode), settle);
}

void resetMemos(LogStore& log) {
  for (LogNode& n : log.nodes) n.qso.memoNo = 0;
  // The log first: a memo file emptied while the log still pointed into it would lose the memos.
  replaceLogFile(log, log.nodes);
  log.files->replace(inFolder(log.folder, log.memoPath), [](LogFileSink&) {});
  log.memoCount = 0;
}

void removeBackupLeftovers(const LogStore& log, const std::string& bakFolder) {
  if (bakFolder.empty()) return;
  LogFiles& files = *log.files;
  for (const std::string& copy : {backupCopyOfLog(log, bakFolder), backupCopyOfMemo(log, bakFolder)})
    files.remove(files.temporaryName(files.linkTarget(copy)));
}

void closeLog(LogStore& log) {
  finishBackupCopy(log);
  if (log.fd >= 0) ::close(log.fd);
  log.fd = -1;
}

namespace {

// The files of one copy to the backup folder as they stood when it was asked for: the log's records
// and the memo file's bytes, both held open. The log file only ever grows or is replaced (an in-place
// change waits for the copy), so its first logBytes bytes stay what they were.
struct BackupSnapshot {
  LogFiles* files = nullptr;          // the log store's files
  std::string logTarget, memoTarget;  // the copies' names in the backup folder
  int logFd = -1;
  std::uint64_t logBytes = 0;
  int memoFd = -1;                    // -1: no memo file, the copy is empty
  std::uint64_t memoBytes = 0;
  BackupSnapshot() = default;
  BackupSnapshot(const BackupSnapshot&) = delete;
  BackupSnapshot& operator=(const BackupSnapshot&) = delete;
  BackupSnapshot(BackupSnapshot&& o) noexcept { *this = std::move(o); }
  BackupSnapshot& operator=(BackupSnapshot&& o) noexcept {
    std::swap(files, o.files);
    std::swap(logTarget, o.logTarget);
    std::swap(memoTarget, o.memoTarget);
    std::swap(logFd, o.logFd);
    std::swap(logBytes, o.logBytes);
    std::swap(memoFd, o.memoFd);
    std::swap(memoBytes, o.memoBytes);
    return *this;
  }
  ~BackupSnapshot() {
    if (logFd >= 0) ::close(logFd);
    if (memoFd >= 0) ::close(memoFd);
  }
};

BackupSnapshot snapshotForBackup(const LogStore& log, const std::string& bakFolder) {
  BackupSnapshot s;
  s.files = log.files;
  s.logTarget = backupCopyOfLog(log, bakFolder);
  s.memoTarget = backupCopyOfMemo(log, bakFolder);
  s.logFd = ::fcntl(log.fd, F_DUPFD_CLOEXEC, 0);
  if (s.logFd < 0) fail("dup " + log.logPath);
  s.logBytes = log.nodes.size() * kRecordSize;
  LogFileOpened memo = log.files->openRegular(inFolder(log.folder, log.memoPath), O_RDONLY);
  s.memoFd = memo.fd;
  if (s.memoFd >= 0) s.memoBytes = log.files->sizeOf(s.memoFd, memo.path);
  return s;
}

BackupOutcome writeBackupSnapshot(const BackupSnapshot& s) {
  const std::pair<const std::string&, int> copies[] = {{s.logTarget, s.logFd}, {s.memoTarget, s.memoFd}};
  const std::uint64_t lengths[] = {s.logBytes, s.memoBytes};
  for (int i = 0; i < 2; ++i) {
    const std::string& target = copies[i].first;
    const int source = copies[i].second;
    // Where the backup folder is the log's own folder, the copies are the files themselves: replacing
    // them would leave the open log file (and its lock) behind under no name, and later QSOs with it.
    if (source >= 0 && s.files->sameFile(source, target)) continue;
    try {
      s.files->replace(target, [&](LogFileSink& out) {
        if (source >= 0) out.copyFrom(source, lengths[i]);
      });
    } catch (const RuntimeError& e) {
      const bool protectedFolder = e.code == EROFS || e.code == EACCES || e.code == EPERM;
      return {protectedFolder ? BackupResult::kWriteProtected : BackupResult::kDiskError, e.code};
    }
  }
  return {BackupResult::kDone, 0};
}

}  // namespace

// The copy thread of a log store: one snapshot copied at a time, the newest request waiting.
struct BackupCopier {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<BackupSnapshot> waiting;
  bool busy = false;
  bool stopping = false;
  std::optional<BackupOutcome> outcome;
  std::thread thread;

  BackupCopier() : thread([this] { run(); }) {}
  ~BackupCopier() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    thread.join();
  }
  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return waiting.has_value() || stopping; });
      if (!waiting) return;  // stopping, nothing left to copy
      BackupSnapshot s = std::move(*waiting);
      waiting.reset();
      busy = true;
      lock.unlock();
      const BackupOutcome done = writeBackupSnapshot(s);
      lock.lock();
      busy = false;
      outcome = done;
      changed.notify_all();
    }
  }
};

BackupResult copyToBackupDirectory(const LogStore& log, const std::string& bakFolder, int* error) {
  if (bakFolder.empty()) return BackupResult::kNoFolder;
  const BackupOutcome done = writeBackupSnapshot(snapshotForBackup(log, bakFolder));
  if (error) *error = done.error;
  return done.result;
}

void startBackupCopy(LogStore& log, const std::string& bakFolder) {
  if (bakFolder.empty()) return;
  BackupSnapshot s = snapshotForBackup(log, bakFolder);
  if (!log.copier) log.copier = std::make_shared<BackupCopier>();
  {
    std::lock_guard lock(log.copier->mutex);
    log.copier->waiting = std::move(s);  // a copy not yet begun gives way to this newer one
  }
  log.copier->changed.notify_all();
}

std::optional<BackupOutcome> takeBackupOutcome(LogStore& log) {
  if (!log.copier) return std::nullopt;
  std::lock_guard lock(log.copier->mutex);
  std::optional<BackupOutcome> o = log.copier->outcome;
  log.copier->outcome.reset();
  return o;
}

void finishBackupCopy(LogStore& log) {
  if (!log.copier) return;
  std::unique_lock lock(log.copier->mutex);
  log.copier->changed.wait(lock, [&] { return !log.copier->waiting && !log.copier->busy; });
}

std::string readMemo(const LogStore& log, int memoNo) {
  if (memoNo < 1) return {};
  LogFileOpened f = log.files->openRegular(inFolder(log.folder, log.memoPath), O_RDONLY);
  if (f.fd < 0) {
    errno = ENOENT;
    fail("open " + f.path);
  }
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close{f.fd};
  std::uint8_t record[kMemoRecordSize];
  const std::size_t got =
      log.files->readAt(f.fd, static_cast<std::uint64_t>(memoNo - 1) * kMemoRecordSize, record, sizeof record, f.path);
  if (got < 1) return {};
  std::size_t length = std::min<std::size_t>(record[0], got - 1);
  return std::string(reinterpret_cast<const char*>(record + 1), length);
}

int appendMemo(LogStore& log, std::string_view text) {
  const LogFileOpened f = openOrCreate(*log.files, inFolder(log.folder, log.memoPath), O_RDWR);
  std::uint8_t record[kMemoRecordSize] = {};
  std::size_t length = std::min<std::size_t>(text.size(), kMemoRecordSize - 1);
  record[0] = static_cast<std::uint8_t>(length);
  std::copy_n(text.begin(), length, record + 1);
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close{f.fd};
  writeDurably(*log.files, f.fd, static_cast<std::uint64_t>(log.memoCount) * kMemoRecordSize, record, sizeof record,
               f.path);
  return ++log.memoCount;
}

}  // namespace tarn
