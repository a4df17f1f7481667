#include "device/host_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "base/file_names.h"
#include "base/runtime_error.h"

namespace tarn {
namespace {

constexpr std::size_t kMaxFileName = 255;

// Closes a descriptor on every way out unless released.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int f = -1) : fd(f) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

// Removes a temporary file on every way out unless kept.
struct TemporaryName {
  std::string path;
  FileCalls* calls = nullptr;
  ~TemporaryName() {
    if (!path.empty()) calls->unlink(path);
  }
};

std::string errorText(int error) { return std::strerror(error); }

}  // namespace

long long FileCalls::pwrite(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  return ::pwrite(fd, data, size, static_cast<off_t>(offset));
}
int FileCalls::fsync(int fd) { return ::fsync(fd); }
int FileCalls::fdatasync(int fd) { return ::fdatasync(fd); }
int FileCalls::ftruncate(int fd, std::uint64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)); }
int FileCalls::link(const std::string& from, const std::string& to) { return ::link(from.c_str(), to.c_str()); }
int FileCalls::rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}
int FileCalls::unlink(const std::string& path) { return ::unlink(path.c_str()); }

FileCalls& hostFileCalls() {
  static FileCalls calls;
  return calls;
}

std::string notAFileText(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISFIFO(mode)) return "a FIFO, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  return "not a file";
}

int notAFileError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

OpenedFile openRegularFile(const std::string& name, int flags) {
  OpenedFile f;
  f.path = resolveFileName(name);
  // O_NONBLOCK: opening a FIFO does not wait for a writer, nor a serial device for its carrier.
  Descriptor fd(::open(f.path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666));
  if (fd.fd < 0) {
    f.error = errno;
    f.state = f.error == ENOENT ? FileState::kMissing : FileState::kUnreadable;
    if (f.error == EISDIR) f.state = FileState::kNotAFile;
    f.problem = f.error == EISDIR ? notAFileText(S_IFDIR) : errorText(f.error);
    return f;
  }
  struct stat st {};
  if (::fstat(fd.fd, &st) != 0) {
    f.error = errno;
    f.state = FileState::kUnreadable;
    f.problem = errorText(f.error);
    return f;
  }
  if (!S_ISREG(st.st_mode)) {
    f.error = notAFileError(st.st_mode);
    f.state = FileState::kNotAFile;
    f.problem = notAFileText(st.st_mode);
    return f;
  }
  if (int fl = ::fcntl(fd.fd, F_GETFL); fl >= 0) ::fcntl(fd.fd, F_SETFL, fl & ~O_NONBLOCK);
  f.state = FileState::kRead;
  f.fd = fd.release();
  return f;
}

FileRead readWholeFile(const std::string& name) {
  OpenedFile f = openRegularFile(name, O_RDONLY);
  FileRead r;
  r.state = f.state;
  r.path = f.path;
  r.error = f.error;
  r.problem = f.problem;
  if (f.fd < 0) return r;
  Descriptor fd(f.fd);
  struct stat st {};
  if (::fstat(fd.fd, &st) == 0) {
    r.modified = st.st_mtime;
    if (st.st_size > 0) r.bytes.reserve(static_cast<std::size_t>(st.st_size));
  }
  char chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.error = errno;
      r.state = FileState::kUnreadable;
      r.problem = errorText(r.error);
      r.bytes.clear();
      return r;
    }
    if (n == 0) break;
    r.bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return r;
}

long long readFileAt(int fd, std::uint64_t offset, void* data, std::size_t size) {
  std::size_t done = 0;
  auto* out = static_cast<char*>(data);
  while (done < size) {
    ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

bool writeFileAt(int fd, std::uint64_t offset, const void* data, std::size_t size, FileCalls& calls) {
  const auto* in = static_cast<const char*>(data);
  while (size > 0) {
    const long long n = calls.pwrite(fd, in, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    in += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

void writeDurably(int fd, std::uint64_t offset, const void* data, std::size_t size, const std::string& where,
                  FileCalls& calls) {
  if (!writeFileAt(fd, offset, data, size, calls)) throwRuntimeError("write " + where);
  if (calls.fdatasync(fd) != 0) throwRuntimeError("sync " + where);
}

bool lockExclusive(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool syncFolder(const std::string& folder, FileCalls& calls) {
  Descriptor d(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.fd < 0) return false;
  return calls.fsync(d.fd) == 0;
}

std::string linkTarget(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink(current.c_str(), buf, sizeof buf - 1);
    if (n < 0) return current;  // not a link (or gone): this is the file
    std::string next(buf, static_cast<std::size_t>(n));
    if (next.empty()) return current;
    if (next[0] != '/') {
      std::string folder = folderOf(current);
      next = (folder == "." ? "" : folder + "/") + next;
    }
    current = next;
  }
  return current;
}

std::string temporaryName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::string suffix = ".tmp";
  const std::size_t kept = std::min(path.size() - base, kMaxFileName - suffix.size());
  return path.substr(0, base + kept) + suffix;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool sameFile(int fd, const std::string& path) {
  struct stat sa {}, sb {};
  return ::fstat(fd, &sa) == 0 && ::stat(path.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

void FileSink::write(std::string_view bytes) {
  while (!bytes.empty() && error_ == 0) {
    if (used_ == sizeof buffer_ && !flush()) return;
    std::size_t n = std::min(bytes.size(), sizeof buffer_ - used_);
    std::memcpy(buffer_ + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

void FileSink::copyFrom(int fd, std::uint64_t length) {
  std::uint64_t offset = 0;
  while (offset < length && error_ == 0) {
    if (used_ == sizeof buffer_ && !flush()) return;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer_ - used_, length - offset));
    long long got = readFileAt(fd, offset, buffer_ + used_, want);
    if (got <= 0) {
      error_ = got < 0 ? errno : EIO;  // the file is shorter than the snapshot it should hold
      return;
    }
    used_ += static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
}

bool FileSink::flush() {
  if (error_ != 0) return false;
  if (used_ > 0 && !writeFileAt(fd_, written_, buffer_, used_, calls_)) {
    error_ = errno ? errno : EIO;
    return false;
  }
  written_ += used_;
  used_ = 0;
  return true;
}

namespace {

ReplaceResult failed(ReplaceResult r, int error, std::string where) {
  r.ok = false;
  r.error = error ? error : EIO;
  r.where = std::move(where);
  return r;
}

// Writes the content of `from` (an open file) to `to`, synced. Where links fail, the backup is a copy.
bool copyFile(int from, const std::string& to, int& error, FileCalls& calls) {
  struct stat st {};
  if (::fstat(from, &st) != 0) {
    error = errno;
    return false;
  }
  Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (out.fd < 0) {
    error = errno;
    return false;
  }
  auto sink = std::make_unique<FileSink>(out.fd, calls);
  sink->copyFrom(from, static_cast<std::uint64_t>(st.st_size));
  if (!sink->flush() || calls.fsync(out.fd) != 0) {
    error = sink->error() ? sink->error() : errno;
    return false;
  }
  return true;
}

}  // namespace

ReplaceResult replaceFile(const std::string& name, const ContentWriter& content, const ReplaceOptions& options) {
  FileCalls& calls = options.calls != nullptr ? *options.calls : hostFileCalls();
  ReplaceResult r;
  r.path = linkTarget(resolveFileName(name));
  TemporaryName tmp{temporaryName(r.path), &calls};
  Descriptor fd(::open(tmp.path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (fd.fd < 0) {
    const int e = errno;
    return failed(r, e, "create " + tmp.path);
  }
  {
    auto sink = std::make_unique<FileSink>(fd.fd, calls);  // 64 KiB buffer: off the stack
    content(*sink);
    if (!sink->flush()) return failed(r, sink->error(), "write " + tmp.path);
  }
  if (calls.fsync(fd.fd) != 0) {
    const int e = errno;
    return failed(r, e, "sync " + tmp.path);
  }
  // The new file is locked before it takes the name, so a lock held on the file never lapses.
  if (options.keepOpen && !lockExclusive(fd.fd)) {
    const int e = errno;
    return failed(r, e, "lock " + tmp.path);
  }

  TemporaryName backupTmp{{}, &calls};
  std::string backup;
  if (!options.backupPath.empty()) {
    backup = resolveFileName(options.backupPath);
    Descriptor old(::open(r.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (old.fd >= 0 && ::fstat(old.fd, &st) == 0 && S_ISREG(st.st_mode)) {
      backupTmp.path = temporaryName(backup);
      calls.unlink(backupTmp.path);
      if (calls.link(r.path, backupTmp.path) != 0) {
        int error = 0;
        if (!copyFile(old.fd, backupTmp.path, error, calls)) return failed(r, error, "write " + backupTmp.path);
      }
    } else if (old.fd < 0 && errno != ENOENT) {
      const int e = errno;
      return failed(r, e, "open " + r.path);
    }
  }
  if (calls.rename(tmp.path, r.path) != 0) {
    const int e = errno;
    return failed(r, e, "rename " + r.path);
  }
  tmp.path.clear();
  if (!backupTmp.path.empty()) {
    if (calls.rename(backupTmp.path, backup) != 0) {
      const int e = errno;
      return failed(r, e, "rename " + backup);
    }
    backupTmp.path.clear();
  }
  if (!syncFolder(folderOf(r.path), calls)) {
    const int e = errno;
    return failed(r, e, "sync " + folderOf(r.path));
  }
  if (!backup.empty() && folderOf(backup) != folderOf(r.path) && !syncFolder(folderOf(backup), calls)) {
    const int e = errno;
    return failed(r, e, "sync " + folderOf(backup));
  }
  r.ok = true;
  if (options.keepOpen) r.fd = fd.release();
  return r;
}

}  // namespace tarn
