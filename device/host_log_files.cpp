#include "device/host_log_files.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/runtime_error.h"

namespace tarn {
namespace {

// A replacement's buffer as the log store writes into it.
class SinkOnFile : public LogFileSink {
 public:
  explicit SinkOnFile(FileSink& out) : out_(out) {}
  void write(const void* data, std::size_t size) override { out_.write(data, size); }
  void copyFrom(int fd, std::uint64_t length) override { out_.copyFrom(fd, length); }

 private:
  FileSink& out_;
};

}  // namespace

LogFileOpened HostLogFiles::openRegular(const std::string& name, int flags) {
  OpenedFile f = openRegularFile(name, flags);
  if (f.fd < 0 && f.state != FileState::kMissing) {
    std::string where = "open " + f.path;
    if (f.state == FileState::kNotAFile) where += ": " + f.problem;
    throwRuntimeError(f.error, where);
  }
  return {f.fd, f.state == FileState::kMissing, std::move(f.path)};
}

bool HostLogFiles::lockExclusive(int fd, const std::string& where) {
  if (tarn::lockExclusive(fd)) return true;
  if (errno == EWOULDBLOCK) return false;
  throwRuntimeError("lock " + where);
}

std::uint64_t HostLogFiles::sizeOf(int fd, const std::string& where) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throwRuntimeError("stat " + where);
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t HostLogFiles::readAt(int fd, std::uint64_t offset, void* data, std::size_t size,
                                 const std::string& where) {
  const long long got = readFileAt(fd, offset, data, size);
  if (got < 0) throwRuntimeError("read " + where);
  return static_cast<std::size_t>(got);
}

void HostLogFiles::writeAt(int fd, std::uint64_t offset, const void* data, std::size_t size,
                           const std::string& where) {
  if (!writeFileAt(fd, offset, data, size, calls_)) throwRuntimeError("write " + where);
}

void HostLogFiles::syncData(int fd, const std::string& where) {
  if (calls_.fdatasync(fd) != 0) throwRuntimeError("sync " + where);
}

void HostLogFiles::truncate(int fd, std::uint64_t size, const std::string& where) {
  if (calls_.ftruncate(fd, size) != 0) throwRuntimeError("truncate " + where);
}

void HostLogFiles::syncFolder(const std::string& folder) {
  if (!tarn::syncFolder(folder, calls_)) throwRuntimeError("sync " + folder);
}

void HostLogFiles::remove(const std::string& path) {
  if (calls_.unlink(path) != 0 && errno != ENOENT) throwRuntimeError("remove " + path);
}

std::string HostLogFiles::folderOf(const std::string& path) { return tarn::folderOf(path); }

std::string HostLogFiles::linkTarget(const std::string& path) { return tarn::linkTarget(path); }

std::string HostLogFiles::temporaryName(const std::string& path) { return tarn::temporaryName(path); }

bool HostLogFiles::sameFile(int fd, const std::string& path) { return tarn::sameFile(fd, path); }

int HostLogFiles::replace(const std::string& path, const LogFileContent& content, const std::string& backupPath,
                          bool keepOpen) {
  ReplaceOptions options;
  options.backupPath = backupPath;
  options.keepOpen = keepOpen;
  options.calls = &calls_;
  ReplaceResult r = replaceFile(
      path,
      [&content](FileSink& out) {
        SinkOnFile sink(out);
        content(sink);
      },
      options);
  if (!r.ok) throwRuntimeError(r.error, r.where);
  return r.fd;
}

}  // namespace tarn
