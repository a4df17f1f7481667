// The log store's files (core/log_files.h) on the host's files (device/host_files.h).
#pragma once

#include "core/log_files.h"

namespace tarn {

class HostLogFiles : public LogFiles {
 public:
  LogFileOpened openRegular(const std::string& name, int flags) override;
  bool lockExclusive(int fd) override;
  long long readAt(int fd, std::uint64_t offset, void* data, std::size_t size) override;
  bool writeAt(int fd, std::uint64_t offset, const void* data, std::size_t size) override;
  void writeDurably(int fd, std::uint64_t offset, const void* data, std::size_t size,
                    const std::string& where) override;
  std::string folderOf(const std::string& path) override;
  bool syncFolder(const std::string& folder) override;
  std::string linkTarget(const std::string& path) override;
  std::string temporaryName(const std::string& path) override;
  bool sameFile(int fd, const std::string& path) override;
  LogFileReplaced replace(const std::string& path, const LogFileContent& content,
                          const std::string& backupPath = {}, bool keepOpen = false) override;
};

}  // namespace tarn
