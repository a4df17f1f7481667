// The host's files as the log store uses them: opening a regular file without waiting on a FIFO or a
// device, the lock, positioned and durable writes, the folder sync, and the atomic replace with the
// backup generation (see core/log_store.h). device/host_log_files.h implements it over the host's
// files; app/ and the tests give it to the log store (LogStore::files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tarn {

// A file opened by LogFiles::openRegular. fd is -1 when it was not opened.
struct LogFileOpened {
  int fd = -1;
  bool missing = false;   // no file under the name
  bool notAFile = false;  // a folder, a FIFO, a device or a socket under the name
  std::string path;       // the name used, after the case-insensitive match
  int error = 0;          // the errno of the failure
  std::string problem;    // why it was not opened, for the operator ("a FIFO, not a file")
};

// The new content of a file under replacement.
class LogFileSink {
 public:
  virtual ~LogFileSink() = default;
  virtual void write(const void* data, std::size_t size) = 0;
  // Copies `length` bytes of an open file from offset 0.
  virtual void copyFrom(int fd, std::uint64_t length) = 0;
};

using LogFileContent = std::function<void(LogFileSink&)>;

// What a replace gave: ok, or the errno and the failed step ("write LOG.bin.tmp").
struct LogFileReplaced {
  bool ok = false;
  int error = 0;
  std::string where;
  int fd = -1;  // with keepOpen: the new file, open read-write and locked
};

class LogFiles {
 public:
  virtual ~LogFiles() = default;
  // Opens name (found without regard to case) with flags (O_RDONLY or O_RDWR, optionally O_CREAT),
  // only when it is a regular file; the descriptor is close-on-exec.
  virtual LogFileOpened openRegular(const std::string& name, int flags) = 0;
  // An exclusive advisory lock held while fd stays open; false (errno EWOULDBLOCK) when another
  // process holds it.
  virtual bool lockExclusive(int fd) = 0;
  // Positioned I/O that goes on after EINTR and short counts: the bytes read (fewer at the end) or -1;
  // false with errno set.
  virtual long long readAt(int fd, std::uint64_t offset, void* data, std::size_t size) = 0;
  virtual bool writeAt(int fd, std::uint64_t offset, const void* data, std::size_t size) = 0;
  // writeAt, then fdatasync; throws RuntimeError{errno, where} when either fails.
  virtual void writeDurably(int fd, std::uint64_t offset, const void* data, std::size_t size,
                            const std::string& where) = 0;
  // The folder of a path ("." for a bare name) and an fsync of it (false on failure, errno set).
  virtual std::string folderOf(const std::string& path) = 0;
  virtual bool syncFolder(const std::string& folder) = 0;
  // The name a symbolic link chain ends at (path itself when it is no link).
  virtual std::string linkTarget(const std::string& path) = 0;
  // The temporary name beside path that a replace writes first.
  virtual std::string temporaryName(const std::string& path) = 0;
  // Whether an open file and a name are one file.
  virtual bool sameFile(int fd, const std::string& path) = 0;
  // Replaces the file under path with what `content` writes, atomically; with a backupPath the
  // current file becomes that backup generation first; with keepOpen the new file stays open and
  // locked. Where it fails, the old files stand as they were.
  virtual LogFileReplaced replace(const std::string& path, const LogFileContent& content,
                                  const std::string& backupPath = {}, bool keepOpen = false) = 0;
};

}  // namespace tarn
