// The log store's files (core/log_files.h) on the host's files (device/host_files.h). Every write,
// sync, link, rename and removal goes through the FileCalls given (the host's own by default; the
// tests give calls that fail or cut the power at a chosen one).
#pragma once

#include "core/log_files.h"
#include "device/host_files.h"

namespace tarn {

class HostLogFiles : public LogFiles {
 public:
  explicit HostLogFiles(FileCalls& calls = hostFileCalls()) : calls_(calls) {}
  LogFileOpened openRegular(const std::string& name, int flags) override;
  bool lockExclusive(int fd, const std::string& where) override;
  std::uint64_t sizeOf(int fd, const std::string& where) override;
  std::size_t readAt(int fd, std::uint64_t offset, void* data, std::size_t size, const std::string& where) override;
  void writeAt(int fd, std::uint64_t offset, const void* data, std::size_t size, const std::string& where) override;
  void syncData(int fd, const std::string& where) override;
  void truncate(int fd, std::uint64_t size, const std::string& where) override;
  void syncFolder(const std::string& folder) override;
  void remove(const std::string& path) override;
  std::string folderOf(const std::string& path) override;
  std::string linkTarget(const std::string& path) override;
  std::string temporaryName(const std::string& path) override;
  bool sameFile(int fd, const std::string& path) override;
  int replace(const std::string& path, const LogFileContent& content, const std::string& backupPath = {},
              bool keepOpen = false) override;

 private:
  FileCalls& calls_;
};

}  // namespace tarn
