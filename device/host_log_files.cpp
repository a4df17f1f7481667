#include "device/host_log_files.h"

#include "device/host_files.h"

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
  return {f.fd, f.state == FileState::kMissing, f.state == FileState::kNotAFile, std::move(f.path), f.error,
          std::move(f.problem)};
}

bool HostLogFiles::lockExclusive(int fd) { return tarn::lockExclusive(fd); }

long long HostLogFiles::readAt(int fd, std::uint64_t offset, void* data, std::size_t size) {
  return readFileAt(fd, offset, data, size);
}

bool HostLogFiles::writeAt(int fd, std::uint64_t offset, const void* data, std::size_t size) {
  return writeFileAt(fd, offset, data, size);
}

void HostLogFiles::writeDurably(int fd, std::uint64_t offset, const void* data, std::size_t size,
                                const std::string& where) {
  tarn::writeDurably(fd, offset, data, size, where);
}

std::string HostLogFiles::folderOf(const std::string& path) { return tarn::folderOf(path); }

bool HostLogFiles::syncFolder(const std::string& folder) { return tarn::syncFolder(folder); }

std::string HostLogFiles::linkTarget(const std::string& path) { return tarn::linkTarget(path); }

std::string HostLogFiles::temporaryName(const std::string& path) { return tarn::temporaryName(path); }

bool HostLogFiles::sameFile(int fd, const std::string& path) { return tarn::sameFile(fd, path); }

LogFileReplaced HostLogFiles::replace(const std::string& path, const LogFileContent& content,
                                      const std::string& backupPath, bool keepOpen) {
  ReplaceOptions options;
  options.backupPath = backupPath;
  options.keepOpen = keepOpen;
  ReplaceResult r = replaceFile(
      path,
      [&content](FileSink& out) {
        SinkOnFile sink(out);
        content(sink);
      },
      options);
  return {r.ok, r.error, std::move(r.where), r.fd};
}

}  // namespace tarn
