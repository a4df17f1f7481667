// The host's files as the log store uses them: opening a regular file without waiting on a FIFO or a
// device, the lock, positioned and durable writes, the folder sync, and the atomic replace with the
// backup generation (see core/log_store.h). device/host_log_files.h implements it over the host's
// files; app/ and the tests give it to the log store (LogStore::files).
//
// One error convention: a call that fails throws RuntimeError{errno, "step file"} (the operator is
// told "Runtime error N at WHERE"). What the caller decides on is an answer, never a failure: no file
// under a name (openRegular's missing), another logger holding the lock (lockExclusive's false).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tarn {

// A file opened by LogFiles::openRegular: fd is -1 only when there is no file under the name.
struct LogFileOpened {
  int fd = -1;
  bool missing = false;  // no file under the name (and no O_CREAT)
  std::string path;      // the name used, after the case-insensitive match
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

class LogFiles {
 public:
  virtual ~LogFiles() = default;
  // Opens name (found without regard to case) with flags (O_RDONLY or O_RDWR, optionally O_CREAT),
  // only when it is a regular file; the descriptor is close-on-exec. Anything but a regular file
  // under the name throws with its reason ("open LOG.bin: a FIFO, not a file").
  virtual LogFileOpened openRegular(const std::string& name, int flags) = 0;
  // An exclusive advisory lock held while fd stays open; false when another process holds it.
  virtual bool lockExclusive(int fd, const std::string& where) = 0;
  virtual std::uint64_t sizeOf(int fd, const std::string& where) = 0;
  // Positioned I/O that goes on after EINTR and short counts; readAt gives the bytes read (fewer at
  // the end of the file).
  virtual std::size_t readAt(int fd, std::uint64_t offset, void* data, std::size_t size,
                             const std::string& where) = 0;
  virtual void writeAt(int fd, std::uint64_t offset, const void* data, std::size_t size,
                       const std::string& where) = 0;
  // fdatasync: what was written to fd is on the disk.
  virtual void syncData(int fd, const std::string& where) = 0;
  virtual void truncate(int fd, std::uint64_t size, const std::string& where) = 0;
  // An fsync of a folder: the names made, renamed or removed in it are on the disk.
  virtual void syncFolder(const std::string& folder) = 0;
  // Removes a name; nothing when there is none.
  virtual void remove(const std::string& path) = 0;
  // The folder of a path ("." for a bare name).
  virtual std::string folderOf(const std::string& path) = 0;
  // The name a symbolic link chain ends at (path itself when it is no link).
  virtual std::string linkTarget(const std::string& path) = 0;
  // The temporary name beside path that a replace writes first.
  virtual std::string temporaryName(const std::string& path) = 0;
  // Whether an open file and a name are one file.
  virtual bool sameFile(int fd, const std::string& path) = 0;
  // Replaces the file under path with what `content` writes, atomically; with a backupPath the
  // current file becomes that backup generation first; with keepOpen the new file stays open and
  // locked and is returned (-1 otherwise). Where it fails, the old files stand as they were.
  virtual int replace(const std::string& path, const LogFileContent& content, const std::string& backupPath = {},
                      bool keepOpen = false) = 0;
};

// One positioned write, then its sync.
inline void writeDurably(LogFiles& files, int fd, std::uint64_t offset, const void* data, std::size_t size,
                         const std::string& where) {
  files.writeAt(fd, offset, data, size, where);
  files.syncData(fd, where);
}

}  // namespace tarn
