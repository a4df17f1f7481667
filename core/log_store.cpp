#include "core/log_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "device/file_names.h"
#include "device/runtime_error.h"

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

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

void writeAll(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset,
              const std::string& where) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(where);
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
}

std::size_t readAll(int fd, std::uint8_t* data, std::size_t size, std::uint64_t offset,
                    const std::string& where) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(where);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool syncFolder(const std::string& folder) {
  int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (d < 0) return false;
  bool ok = ::fsync(d) == 0;
  ::close(d);
  return ok;
}

std::vector<std::uint8_t> recordsOf(const std::deque<LogNode>& nodes) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(nodes.size() * kRecordSize);
  for (const LogNode& n : nodes) {
    RecordBytes r = encodeRecord(n.qso);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  return bytes;
}

// The whole content of a file (empty when it does not exist).
std::vector<std::uint8_t> fileBytes(const std::string& path, bool mustExist) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO cannot hang it
  if (fd < 0) {
    if (errno == ENOENT && !mustExist) return {};
    fail("open " + path);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail("stat " + path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  bytes.resize(readAll(fd, bytes.data(), bytes.size(), 0, "read " + path));
  ::close(fd);
  return bytes;
}

// Writes bytes to path + ".tmp", synced; returns the open descriptor (O_RDWR) or -1 with errno set.
int writeTemporary(const std::string& tmp, const std::vector<std::uint8_t>& bytes, bool& writeFailed) {
  writeFailed = false;
  int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  std::size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + off, bytes.size() - off, static_cast<off_t>(off));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) { writeFailed = true; break; }
    off += static_cast<std::size_t>(n);
  }
  if (!writeFailed && ::fsync(fd) != 0) writeFailed = true;
  if (writeFailed) {
    int e = errno ? errno : EIO;
    ::close(fd);
    ::unlink(tmp.c_str());
    errno = e;
    return -1;
  }
  return fd;
}

// Makes `backup` the generation of `current`: a hard link, or a synced copy where links fail.
void makeBackupGeneration(const std::string& current, const std::string& backup) {
  std::string tmp = backup + ".tmp";
  ::unlink(tmp.c_str());
  if (::link(current.c_str(), tmp.c_str()) != 0) {
    bool writeFailed = false;
    int fd = writeTemporary(tmp, fileBytes(current, true), writeFailed);
    if (fd < 0) fail("write " + tmp);
    ::close(fd);
  }
  if (::rename(tmp.c_str(), backup.c_str()) != 0) fail("rename " + backup);
}

// Replaces the log file by the records of `nodes`, atomically, with the backup generation first.
void replaceLogFile(LogStore& log, const std::deque<LogNode>& nodes) {
  std::string path = resolveFileName(inFolder(log.folder, log.logPath));
  std::string backup = resolveFileName(inFolder(log.folder, log.backupPath));
  std::string tmp = path + ".tmp";
  bool writeFailed = false;
  int fd = writeTemporary(tmp, recordsOf(nodes), writeFailed);
  if (fd < 0) fail("write " + tmp);
  // The new file is locked before it takes the log's name, so the lock never lapses.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) fail("lock " + tmp);
  makeBackupGeneration(path, backup);
  if (::rename(tmp.c_str(), path.c_str()) != 0) fail("rename " + path);
  if (!syncFolder(folderOf(path))) fail("sync " + folderOf(path));
  if (log.fd >= 0) ::close(log.fd);
  log.fd = fd;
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
    std::string path = resolveFileName(inFolder(log.folder, log.logPath));
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    log.existed = fd >= 0;
    if (fd < 0) {
      if (errno != ENOENT) fail("open " + path);
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0) fail("create " + path);
      if (!syncFolder(folderOf(path))) fail("sync " + folderOf(path));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int e = errno;
      ::close(fd);
      if (e == EWOULDBLOCK) return false;
      errno = e;
      fail("lock " + path);
    }
    // Another logger may have replaced the file between open and lock: then lock the new one.
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      log.fd = fd;
      return true;
    }
    ::close(fd);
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
    readAll(log.fd, tail.data(), tail.size(), whole * kRecordSize, "read " + path);
    log.ignoredCopy = path + ".partial";
    int t = ::open(log.ignoredCopy.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (t < 0) fail("create " + log.ignoredCopy);
    struct stat ts {};
    if (::fstat(t, &ts) != 0) fail("stat " + log.ignoredCopy);
    writeAll(t, tail.data(), tail.size(), static_cast<std::uint64_t>(ts.st_size), "write " + log.ignoredCopy);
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
    std::size_t got = readAll(log.fd, buffer.data(), count * kRecordSize, k * kRecordSize, "read " + path);
    if (got != count * kRecordSize) {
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
  std::string path = resolveFileName(inFolder(log.folder, log.memoPath));
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) fail("open " + path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail("stat " + path);
  log.memoCount = static_cast<int>(st.st_size / static_cast<off_t>(kMemoRecordSize));
  ::close(fd);
}

void appendQso(LogStore& log, const QsoRecord& q) {
  RecordBytes r = encodeRecord(q);
  const std::string where = log.logPath;
  writeAll(log.fd, r.data(), r.size(), log.nodes.size() * kRecordSize, "write " + where);
  if (::fdatasync(log.fd) != 0) fail("sync " + where);
  storeNode(log.nodes.emplace_back(), q);
}

void rewriteLog(LogStore& log) { replaceLogFile(log, log.nodes); }

void resetMemos(LogStore& log) {
  for (LogNode& n : log.nodes) n.qso.memoNo = 0;
  replaceLogFile(log, log.nodes);
  std::string path = resolveFileName(inFolder(log.folder, log.memoPath));
  bool writeFailed = false;
  int fd = writeTemporary(path + ".tmp", {}, writeFailed);
  if (fd < 0) fail("write " + path);
  ::close(fd);
  if (::rename((path + ".tmp").c_str(), path.c_str()) != 0) fail("rename " + path);
  if (!syncFolder(folderOf(path))) fail("sync " + folderOf(path));
  log.memoCount = 0;
}

void closeLog(LogStore& log) {
  if (log.fd >= 0) ::close(log.fd);
  log.fd = -1;
}

BackupResult copyToBackupDirectory(const LogStore& log, const std::string& bakFolder) {
  if (bakFolder.empty()) return BackupResult::kNoFolder;
  std::string memo = resolveFileName(inFolder(log.folder, log.memoPath));
  const std::pair<std::string, std::vector<std::uint8_t>> files[] = {
      {resolveFileName(bakFolder + log.logName + ".bin"), recordsOf(log.nodes)},
      {resolveFileName(bakFolder + log.memoPath), fileBytes(memo, false)},
  };
  // Where the backup folder is the log's own folder, the copies are the files themselves: replacing
  // them would leave the open log file (and its lock) behind under no name, and later QSOs with it.
  struct stat sources[2] {};
  const bool haveSource[2] = {::fstat(log.fd, &sources[0]) == 0, ::stat(memo.c_str(), &sources[1]) == 0};
  for (int i = 0; i < 2; ++i) {
    const auto& [target, bytes] = files[i];
    struct stat st {};
    if (haveSource[i] && ::stat(target.c_str(), &st) == 0 && st.st_dev == sources[i].st_dev &&
        st.st_ino == sources[i].st_ino)
      continue;
    bool writeFailed = false;
    int fd = writeTemporary(target + ".tmp", bytes, writeFailed);
    if (fd < 0) return errno == EROFS || errno == EACCES ? BackupResult::kWriteProtected : BackupResult::kDiskError;
    ::close(fd);
    if (::rename((target + ".tmp").c_str(), target.c_str()) != 0) {
      ::unlink((target + ".tmp").c_str());
      return BackupResult::kDiskError;
    }
  }
  if (!syncFolder(folderOf(files[0].first))) return BackupResult::kDiskError;
  return BackupResult::kDone;
}

std::string readMemo(const LogStore& log, int memoNo) {
  if (memoNo < 1) return {};
  std::string path = resolveFileName(inFolder(log.folder, log.memoPath));
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO cannot hang it
  if (fd < 0) fail("open " + path);
  std::uint8_t record[kMemoRecordSize];
  std::size_t got = readAll(fd, record, sizeof record, static_cast<std::uint64_t>(memoNo - 1) * kMemoRecordSize,
                            "read " + path);
  ::close(fd);
  if (got < 1) return {};
  std::size_t length = std::min<std::size_t>(record[0], got - 1);
  return std::string(reinterpret_cast<const char*>(record + 1), length);
}

int appendMemo(LogStore& log, std::string_view text) {
  std::string path = resolveFileName(inFolder(log.folder, log.memoPath));
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) fail("open " + path);
  std::uint8_t record[kMemoRecordSize] = {};
  std::size_t length = std::min<std::size_t>(text.size(), kMemoRecordSize - 1);
  record[0] = static_cast<std::uint8_t>(length);
  std::copy_n(text.begin(), length, record + 1);
  writeAll(fd, record, sizeof record, static_cast<std::uint64_t>(log.memoCount) * kMemoRecordSize, "write " + path);
  if (::fdatasync(fd) != 0) fail("sync " + path);
  ::close(fd);
  return ++log.memoCount;
}

}  // namespace tarn
