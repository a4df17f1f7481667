// The host's files, for tarn and TXTLOG alike: every file either program reads or writes goes
// through here, found by its name without regard to case (device/file_names.h).
//
// Reading never waits: a file is opened with O_NONBLOCK and taken only when fstat says it is a
// regular file, so a FIFO, a folder or a device under a file's name is refused with a reason the
// operator can read ("a FIFO, not a file") instead of hanging the program or feeding it endless
// bytes.
//
// Replacing is atomic: the new content goes to a temporary file beside the file replaced (beside a
// symbolic link's target, so the link keeps working), is synced, and is renamed over the old file;
// then the folder is synced. With a backup generation the old file is first linked (or, where links
// fail, copied) to the backup's temporary name and that name is renamed over the backup after the new
// file is in place: the file and its backup are never one file, and at every moment a complete file
// stands under the name.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace tarn {

enum class FileState {
  kRead,        // a regular file, opened (and read)
  kMissing,     // no file under the name
  kNotAFile,    // a folder, a FIFO, a device or a socket under the name
  kUnreadable,  // it exists but cannot be opened or read (permissions, I/O error)
};

struct FileRead {
  FileState state = FileState::kMissing;
  std::string path;     // the name used, after the case-insensitive match
  std::string bytes;    // the whole content when kRead
  std::time_t modified = 0;  // when kRead: the time of the last change (seconds since the epoch)
  int error = 0;        // an errno: ENOENT, EISDIR (a folder), EINVAL (FIFO, device, socket), ...
  std::string problem;  // why it was not read, for the operator: "a folder, not a file"; "" when read
};

// The system calls that write, sync, link, rename and remove files: every write below goes through
// one of them, so a test can fail a chosen call or cut the power at it (the log store's failing files
// in tests/core). Each does what the system call does and returns what it returns, errno set.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual long long pwrite(int fd, const void* data, std::size_t size, std::uint64_t offset);
  virtual int fsync(int fd);
  virtual int fdatasync(int fd);
  virtual int ftruncate(int fd, std::uint64_t size);
  virtual int link(const std::string& from, const std::string& to);
  virtual int rename(const std::string& from, const std::string& to);
  virtual int unlink(const std::string& path);
};
// The host's own calls.
FileCalls& hostFileCalls();

// The whole content of a regular file.
FileRead readWholeFile(const std::string& name);

// An open regular file. fd is -1 when it was not opened (state and problem say why).
struct OpenedFile {
  int fd = -1;
  FileState state = FileState::kMissing;
  std::string path;
  int error = 0;
  std::string problem;
};

// Opens name (resolved without regard to case) with flags (O_RDONLY or O_RDWR, optionally O_CREAT)
// without waiting on a FIFO or a device, and only when it is a regular file. The descriptor is
// close-on-exec and blocking again once open.
OpenedFile openRegularFile(const std::string& name, int flags);

// What is wrong with a file of this type for the operator ("a FIFO, not a file"), "" for a regular
// file; and the error number the program reports for it (EISDIR for a folder, EINVAL otherwise).
std::string notAFileText(mode_t mode);
int notAFileError(mode_t mode);

// Positioned I/O that goes on after EINTR and short counts. readFileAt returns the bytes read (fewer at
// the end of the file) or -1; writeFileAt returns false with errno set.
long long readFileAt(int fd, std::uint64_t offset, void* data, std::size_t size);
bool writeFileAt(int fd, std::uint64_t offset, const void* data, std::size_t size,
                 FileCalls& calls = hostFileCalls());
// writeFileAt, then fdatasync: the bytes are on the disk when it returns. Throws RuntimeError{errno,
// where} when either fails.
void writeDurably(int fd, std::uint64_t offset, const void* data, std::size_t size, const std::string& where,
                  FileCalls& calls = hostFileCalls());

// An exclusive advisory lock held while fd stays open; false (errno EWOULDBLOCK) when another process
// holds it.
bool lockExclusive(int fd);

// The folder of a path ("." for a bare name) and an fsync of it (false on failure, errno set).
std::string folderOf(const std::string& path);
bool syncFolder(const std::string& folder, FileCalls& calls = hostFileCalls());

// The name a symbolic link chain ends at (path itself when it is no link). A relative link is taken
// from the link's folder.
std::string linkTarget(const std::string& path);

// The temporary name beside path that a replace writes first: path + ".tmp" (the name is cut so that
// it still fits a file name of 255 bytes).
std::string temporaryName(const std::string& path);

// Whether two names (or an open file and a name) are one file.
bool sameFile(const std::string& a, const std::string& b);
bool sameFile(int fd, const std::string& path);

// The new content of a file under replacement, written through a buffer. A failed write is kept
// and ends the replacement; the writes after it do nothing.
class FileSink {
 public:
  explicit FileSink(int fd, FileCalls& calls = hostFileCalls()) : fd_(fd), calls_(calls) {}
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  void write(std::string_view bytes);
  void write(const void* data, std::size_t size) { write({static_cast<const char*>(data), size}); }
  // Copies `length` bytes of an open file from offset 0 (a snapshot of a file that only grows).
  void copyFrom(int fd, std::uint64_t length);
  bool flush();
  int error() const { return error_; }
  std::uint64_t written() const { return written_; }

 private:
  int fd_;
  FileCalls& calls_;
  int error_ = 0;
  std::uint64_t written_ = 0;
  std::size_t used_ = 0;
  char buffer_[1 << 16];
};

using ContentWriter = std::function<void(FileSink&)>;

struct ReplaceOptions {
  std::string backupPath;  // non-empty: the current file becomes this backup generation first
  bool keepOpen = false;   // the new file stays open read-write and locked (ReplaceResult::fd)
  FileCalls* calls = nullptr;  // the calls that write, sync and rename (nullptr: the host's)
};

struct ReplaceResult {
  bool ok = false;
  int error = 0;       // errno of the failed step
  std::string where;   // the failed step and file, e.g. "write LOG.bin.tmp"
  std::string path;    // the file replaced: the name, or the target of a symbolic link
  int fd = -1;         // with keepOpen: the new file, locked
};

// Replaces the file under path (a missing one is created) with what `content` writes, atomically,
// as described at the top. Where it fails, the old file (and the old backup) stand as they were and
// the temporary files are gone. An exception out of `content` leaves the same state and goes on.
ReplaceResult replaceFile(const std::string& path, const ContentWriter& content, const ReplaceOptions& options = {});

}  // namespace tarn
