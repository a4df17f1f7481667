#include "core/log_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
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

[[noreturn]] void failReplace(const LogFileReplaced& r) { throw RuntimeError{r.error, r.where}; }

// A file that is no regular file, or cannot be opened, ends the program with its reason.
[[noreturn]] void failOpen(const LogFileOpened& f) {
  std::string where = "open " + f.path;
  if (f.notAFile) where += ": " + f.problem;
  throw RuntimeError{f.error ? f.error : EIO, where};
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
  LogFileReplaced r = log.files->replace(inFolder(log.folder, log.logPath), recordsOf(nodes),
                                         inFolder(log.folder, log.backupPath), true);
  if (!r.ok) failReplace(r);
  if (log.fd >= 0) ::close(log.fd);
  log.fd = r.fd;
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
    ::unlink(files.temporaryName(file).c_str());
  if (files.sameFile(log.fd, backup)) ::unlink(backup.c_str());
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
    LogFileOpened f = files.openRegular(inFolder(log.folder, log.logPath), O_RDWR);
    log.existed = f.fd >= 0;
    if (f.missing) {
      f = files.openRegular(f.path, O_RDWR | O_CREAT);
      if (f.fd >= 0 && !files.syncFolder(files.folderOf(files.linkTarget(f.path))))
        fail("sync " + files.folderOf(f.path));
    }
    if (f.fd < 0) failOpen(f);
    if (!files.lockExclusive(f.fd)) {
      int e = errno;
      ::close(f.fd);
      if (e == EWOULDBLOCK) return false;
      errno = e;
      fail("lock " + f.path);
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
  std::string path = resolveFileName(inFolder(log.folder, log.logPath));
  struct stat st {};
  if (::fstat(log.fd, &st) != 0) fail("stat " + path);
  auto size = static_cast<std::uint64_t>(st.st_size);
  std::uint64_t whole = size / kRecordSize;
  log.ignoredBytes = size % kRecordSize;
  if (log.ignoredBytes) {
    // A torn last record: its bytes are kept aside, then the log is cut back to whole records, so
    // the next QSO lands on a record boundary and nothing of the file is lost.
    std::vector<std::uint8_t> tail(log.ignoredBytes);
    if (log.files->readAt(log.fd, whole * kRecordSize, tail.data(), tail.size()) < 0) fail("read " + path);
    log.ignoredCopy = path + ".partial";
    int t = ::open(log.ignoredCopy.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (t < 0) fail("create " + log.ignoredCopy);
    struct stat ts {};
    if (::fstat(t, &ts) != 0) fail("stat " + log.ignoredCopy);
    if (!log.files->writeAt(t, static_cast<std::uint64_t>(ts.st_size), tail.data(), tail.size()))
      fail("write " + log.ignoredCopy);
    if (::fsync(t) != 0) fail("sync " + log.ignoredCopy);
    ::close(t);
    if (::ftruncate(log.fd, static_cast<off_t>(whole * kRecordSize)) != 0) fail("truncate " + path);
    if (::fdatasync(log.fd) != 0) fail("sync " + path);
  }
  log.nodes.clear();
  constexpr std::size_t kChunk = 4096;
  std::vector<std::uint8_t> buffer(kChunk * kRecordSize);
  for (std::uint64_t k = 0; k < whole; k += kChunk) {
    std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, whole - k));
    long long got = log.files->readAt(log.fd, k * kRecordSize, buffer.data(), count * kRecordSize);
    if (got < 0) fail("read " + path);
    if (static_cast<std::size_t>(got) != count * kRecordSize) {
      errno = EIO;
      fail("read " + path);
    }
    for (std::size_t i = 0; i < count; ++i) {
      LogNode& n = log.nodes.emplace_back();
      storeNode(n, decodeRecord(buffer.data() + i * kRecordSize));
      followRecord(counters, serialMode, n.qso);
    }
  }
}

void openMemoFile(LogStore& log) {
  LogFileOpened f = log.files->openRegular(inFolder(log.folder, log.memoPath), O_RDWR | O_CREAT);
  if (f.fd < 0) failOpen(f);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) fail("stat " + f.path);
  log.memoCount = static_cast<int>(st.st_size / static_cast<off_t>(kMemoRecordSize));
  ::close(f.fd);
}

void appendQso(LogStore& log, const QsoRecord& q) {
  RecordBytes r = encodeRecord(q);
  log.files->writeDurably(log.fd, log.nodes.size() * kRecordSize, r.data(), r.size(), log.logPath);
  storeNode(log.nodes.emplace_back(), q);
}

void rewriteLog(LogStore& log) { replaceLogFile(log, log.nodes); }

std::vector<QsoRecord> readLogRecords(const LogStore& log, std::size_t first, std::size_t count) {
  std::vector<QsoRecord> out;
  if (count == 0) return out;
  std::vector<std::uint8_t> bytes(count * kRecordSize);
  long long got = log.files->readAt(log.fd, first * kRecordSize, bytes.data(), bytes.size());
  if (got < 0) fail("read " + log.logPath);
  const std::size_t whole = static_cast<std::size_t>(got) / kRecordSize;
  out.reserve(whole);
  for (std::size_t i = 0; i < whole; ++i) out.push_back(decodeRecord(bytes.data() + i * kRecordSize));
  return out;
}

void changeQso(LogStore& log, std::size_t k, const QsoRecord& q) {
  finishBackupCopy(log);  // a copy under way reads this very file
  RecordBytes r = encodeRecord(q);
  log.files->writeDurably(log.fd, k * kRecordSize, r.data(), r.size(), log.logPath);
  storeNode(log.nodes.at(k), q);
}

void writeNodesInPlace(LogStore& log, const std::vector<std::size_t>& positions) {
  if (positions.empty()) return;
  finishBackupCopy(log);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const std::size_t k = positions[i];
    const RecordBytes r = encodeRecord(log.nodes.at(k).qso);
    // The last write carries the sync of them all.
    if (i + 1 == positions.size()) log.files->writeDurably(log.fd, k * kRecordSize, r.data(), r.size(), log.logPath);
    else if (!log.files->writeAt(log.fd, k * kRecordSize, r.data(), r.size())) fail("write " + log.logPath);
  }
}

void deleteQso(LogStore& log, std::size_t k) {
  if (k >= log.nodes.size()) return;
  const LogNodes& nodes = log.nodes;
  LogFileReplaced r = log.files->replace(
      inFolder(log.folder, log.logPath),
      [&nodes, k](LogFileSink& out) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
          if (i == k) continue;
          RecordBytes b = encodeRecord(nodes[i].qso);
          out.write(b.data(), b.size());
        }
      },
      {}, true);
  if (!r.ok) failReplace(r);
  if (log.fd >= 0) ::close(log.fd);
  log.fd = r.fd;
  log.nodes.erase(log.nodes.begin() + static_cast<std::ptrdiff_t>(k));
}

void insertQso(LogStore& log, std::size_t k, const QsoRecord& q) {
  k = std::min(k, log.nodes.size());
  auto at = log.nodes.emplace(log.nodes.begin() + static_cast<std::ptrdiff_t>(k));
  storeNode(*at, q);
  try {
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
void setFieldFrom(LogStore& log, std::size_t k, Field field, std::uint8_t value) {
  std::vector<std::uint8_t> old;
  for (std::size_t i = k; i < log.nodes.size(); ++i) {
    old.push_back(log.nodes[i].qso.*field);
    log.nodes[i].qso.*field = value;
  }
  try {
    replaceLogFile(log, log.nodes);
  } catch (...) {
    for (std::size_t i = k; i < log.nodes.size(); ++i) log.nodes[i].qso.*field = old[i - k];
    throw;
  }
}

}  // namespace

void setBandFrom(LogStore& log, std::size_t k, Band band) {
  setFieldFrom(log, k, &QsoRecord::band, static_cast<std::uint8_t>(band));
}
void setModeFrom(LogStore& log, std::size_t k, Mode mode) {
  setFieldFrom(log, k, &QsoRecord::mode, static_cast<std::uint8_t>(mode));
}

void resetMemos(LogStore& log) {
  for (LogNode& n : log.nodes) n.qso.memoNo = 0;
  replaceLogFile(log, log.nodes);
  LogFileReplaced r = log.files->replace(inFolder(log.folder, log.memoPath), [](LogFileSink&) {});
  if (!r.ok) failReplace(r);
  log.memoCount = 0;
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
  s.logTarget = resolveFileName(bakFolder + log.logName + ".bin");
  s.memoTarget = resolveFileName(bakFolder + log.memoPath);
  s.logFd = ::fcntl(log.fd, F_DUPFD_CLOEXEC, 0);
  if (s.logFd < 0) fail("dup " + log.logPath);
  s.logBytes = log.nodes.size() * kRecordSize;
  LogFileOpened memo = log.files->openRegular(inFolder(log.folder, log.memoPath), O_RDONLY);
  s.memoFd = memo.fd;
  struct stat st {};
  if (s.memoFd >= 0 && ::fstat(s.memoFd, &st) == 0) s.memoBytes = static_cast<std::uint64_t>(st.st_size);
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
    LogFileReplaced r = s.files->replace(target, [&](LogFileSink& out) {
      if (source >= 0) out.copyFrom(source, lengths[i]);
    });
    if (!r.ok) {
      const bool protectedFolder = r.error == EROFS || r.error == EACCES || r.error == EPERM;
      return {protectedFolder ? BackupResult::kWriteProtected : BackupResult::kDiskError, r.error};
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
  if (f.fd < 0) failOpen(f);
  std::uint8_t record[kMemoRecordSize];
  long long got = log.files->readAt(f.fd, static_cast<std::uint64_t>(memoNo - 1) * kMemoRecordSize, record, sizeof record);
  ::close(f.fd);
  if (got < 0) fail("read " + f.path);
  if (got < 1) return {};
  std::size_t length = std::min<std::size_t>(record[0], static_cast<std::size_t>(got) - 1);
  return std::string(reinterpret_cast<const char*>(record + 1), length);
}

int appendMemo(LogStore& log, std::string_view text) {
  LogFileOpened f = log.files->openRegular(inFolder(log.folder, log.memoPath), O_RDWR | O_CREAT);
  if (f.fd < 0) failOpen(f);
  std::uint8_t record[kMemoRecordSize] = {};
  std::size_t length = std::min<std::size_t>(text.size(), kMemoRecordSize - 1);
  record[0] = static_cast<std::uint8_t>(length);
  std::copy_n(text.begin(), length, record + 1);
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close{f.fd};
  log.files->writeDurably(f.fd, static_cast<std::uint64_t>(log.memoCount) * kMemoRecordSize, record, sizeof record, f.path);
  return ++log.memoCount;
}

}  // namespace tarn
