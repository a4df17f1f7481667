// The log store's files with a disk that fails: the host's files (HostLogFiles over FailingCalls)
// where a chosen call of a kind (write, sync, rename, ...) fails with a chosen error, or where the
// power is cut at it.
//
// The power cut keeps what the disk holds at that moment and makes every later call fail with EIO
// (the machine is gone); restoreImage() then puts the folders back as the disk held them, for the
// next start. What the disk holds: a name as it stood when its folder was last synced, with the
// content its file had when it was last synced (a file never synced is empty). With `torn` the writes
// made to a file since its last sync reach the disk in part: the first half of them in the order they
// were made, the last of those cut in half where it ran past the end of the file (a write in place is
// taken whole: a disk writes a sector at once).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "device/host_files.h"
#include "device/host_log_files.h"

namespace tarn {

enum class FileCall { kWrite, kSync, kRename, kLink, kUnlink, kTruncate };
inline constexpr FileCall kFileCalls[] = {FileCall::kWrite,  FileCall::kSync,   FileCall::kRename,
                                          FileCall::kLink,   FileCall::kUnlink, FileCall::kTruncate};
inline const char* fileCallName(FileCall c) {
  switch (c) {
    case FileCall::kWrite: return "write";
    case FileCall::kSync: return "sync";
    case FileCall::kRename: return "rename";
    case FileCall::kLink: return "link";
    case FileCall::kUnlink: return "unlink";
    case FileCall::kTruncate: return "truncate";
  }
  return "?";
}

class FailingCalls : public FileCalls {
 public:
  // `folders`: the folders whose files the disk holds (a power cut reaches them).
  explicit FailingCalls(std::vector<std::string> folders) : folders_(std::move(folders)) {}
  ~FailingCalls() override {
    for (auto& [ino, fd] : held_) ::close(fd);
  }

  // What the folders hold now is on the disk; the counts start again and nothing is armed.
  void settle() {
    std::lock_guard lock(mutex_);
    for (auto& [ino, fd] : held_) ::close(fd);
    held_.clear();
    durable_.clear();
    names_.clear();
    pending_.clear();
    counts_.clear();
    armed_ = false;
    dead_ = false;
    cut_ = false;
    for (const std::string& folder : folders_) {
      for (const auto& [name, ino] : listing(folder)) {
        names_[folder][name] = ino;
        durable_[ino] = contentOf(hold(folder + "/" + name, ino));
      }
    }
  }
  // The n-th call (from 1) of `call` from now fails with `error`; the calls after it go on.
  void failAt(FileCall call, int n, int error) { arm(call, n, error, false, false); }
  // The power is cut at the n-th call of `call` from now, before it is made.
  void cutPowerAt(FileCall call, int n, bool torn) { arm(call, n, EIO, true, torn); }
  // The power is cut now, between two calls.
  void cutPowerNow(bool torn) {
    std::lock_guard lock(mutex_);
    torn_ = torn;
    image_ = diskImage();
    dead_ = cut_ = true;
  }
  // The calls of each kind made since settle().
  int count(FileCall call) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(call);
    return it == counts_.end() ? 0 : it->second;
  }
  // Whether the armed call came.
  bool hit() const {
    std::lock_guard lock(mutex_);
    return armed_ && counts_.count(armedCall_) && counts_.at(armedCall_) >= armedAt_;
  }
  bool powerCut() const {
    std::lock_guard lock(mutex_);
    return cut_;
  }
  // The folders as the disk held them at the cut.
  void restoreImage() {
    std::lock_guard lock(mutex_);
    for (const auto& [folder, files] : image_) {
      for (const auto& [name, ino] : listing(folder)) ::unlink((folder + "/" + name).c_str());
      for (const auto& [name, bytes] : files) std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    }
  }

  long long pwrite(int fd, const void* data, std::size_t size, std::uint64_t offset) override {
    std::lock_guard lock(mutex_);
    if (int e = step(FileCall::kWrite)) return fail(e);
    const long long n = FileCalls::pwrite(fd, data, size, offset);
    if (n > 0) note(fd, Op{false, offset, std::string(static_cast<const char*>(data), static_cast<std::size_t>(n))});
    return n;
  }
  int fsync(int fd) override { return sync(fd, false); }
  int fdatasync(int fd) override { return sync(fd, true); }
  int ftruncate(int fd, std::uint64_t size) override {
    std::lock_guard lock(mutex_);
    if (int e = step(FileCall::kTruncate)) return fail(e);
    const int r = FileCalls::ftruncate(fd, size);
    if (r == 0) note(fd, Op{true, size, {}});
    return r;
  }
  int link(const std::string& from, const std::string& to) override {
    std::lock_guard lock(mutex_);
    if (int e = step(FileCall::kLink)) return fail(e);
    return FileCalls::link(from, to);
  }
  int rename(const std::string& from, const std::string& to) override {
    std::lock_guard lock(mutex_);
    if (int e = step(FileCall::kRename)) return fail(e);
    return FileCalls::rename(from, to);
  }
  int unlink(const std::string& path) override {
    std::lock_guard lock(mutex_);
    if (int e = step(FileCall::kUnlink)) return fail(e);
    return FileCalls::unlink(path);
  }

 private:
  struct Op {
    bool truncate;
    std::uint64_t offset;  // a truncate's size
    std::string bytes;
  };

  static int fail(int e) {
    errno = e;
    return -1;
  }

  void arm(FileCall call, int n, int error, bool power, bool torn) {
    std::lock_guard lock(mutex_);
    counts_.clear();
    armed_ = true;
    armedCall_ = call;
    armedAt_ = n;
    armedError_ = error;
    armedPower_ = power;
    torn_ = torn;
  }

  // Counts the call; the error it fails with, 0 when it is made.
  int step(FileCall call) {
    if (dead_) return EIO;
    const int n = ++counts_[call];
    if (!armed_ || call != armedCall_ || n != armedAt_) return 0;
    if (armedPower_) {
      image_ = diskImage();
      dead_ = cut_ = true;
    }
    return armedError_;
  }

  int sync(int fd, bool dataOnly) {
    std::lock_guard lock(mutex_);
    if (int e = step(FileCall::kSync)) return fail(e);
    const int r = dataOnly ? FileCalls::fdatasync(fd) : FileCalls::fsync(fd);
    if (r != 0) return r;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return r;
    if (S_ISDIR(st.st_mode)) {
      for (const std::string& folder : folders_) {
        struct stat f {};
        if (::stat(folder.c_str(), &f) != 0 || f.st_ino != st.st_ino || f.st_dev != st.st_dev) continue;
        names_[folder].clear();
        for (const auto& [name, ino] : listing(folder)) {
          names_[folder][name] = ino;
          hold(folder + "/" + name, ino);
        }
      }
    } else if (S_ISREG(st.st_mode)) {
      hold("/proc/self/fd/" + std::to_string(fd), st.st_ino);
      durable_[st.st_ino] = contentOf(fd);
      pending_.erase(st.st_ino);
    }
    return r;
  }

  void note(int fd, Op op) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) pending_[st.st_ino].push_back(std::move(op));
  }

  // Keeps a file open while the disk may still name it, so its inode number is not given again.
  int hold(const std::string& path, ino_t ino) {
    auto it = held_.find(ino);
    if (it != held_.end()) return it->second;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) held_[ino] = fd;
    return fd;
  }

  static std::string contentOf(int fd) {
    std::string out;
    char buffer[1 << 16];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    return out;
  }

  static std::map<std::string, ino_t> listing(const std::string& folder) {
    std::map<std::string, ino_t> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
      struct stat st {};
      if (::stat(entry.path().c_str(), &st) == 0) out[entry.path().filename().string()] = st.st_ino;
    }
    return out;
  }

  static void apply(std::string& content, const Op& op, bool cut) {
    if (op.truncate) {
      content.resize(op.offset);
      return;
    }
    std::string bytes = op.bytes;
    if (cut && op.offset + bytes.size() > content.size()) bytes.resize(std::max<std::size_t>(1, bytes.size() / 2));
    if (content.size() < op.offset + bytes.size()) content.resize(op.offset + bytes.size());
    content.replace(op.offset, bytes.size(), bytes);
  }

  std::map<std::string, std::map<std::string, std::string>> diskImage() const {
    std::map<std::string, std::map<std::string, std::string>> image;
    for (const std::string& folder : folders_) {
      auto& files = image[folder];
      auto named = names_.find(folder);
      if (named == names_.end()) continue;
      for (const auto& [name, ino] : named->second) {
        auto d = durable_.find(ino);
        std::string content = d == durable_.end() ? std::string() : d->second;
        auto p = pending_.find(ino);
        if (torn_ && p != pending_.end()) {
          const std::size_t reached = (p->second.size() + 1) / 2;
          for (std::size_t i = 0; i < reached; ++i) apply(content, p->second[i], i + 1 == reached);
        }
        files[name] = std::move(content);
      }
    }
    return image;
  }

  mutable std::mutex mutex_;
  std::vector<std::string> folders_;
  std::map<ino_t, int> held_;
  std::map<ino_t, std::string> durable_;
  std::map<std::string, std::map<std::string, ino_t>> names_;
  std::map<ino_t, std::vector<Op>> pending_;
  std::map<FileCall, int> counts_;
  bool armed_ = false, dead_ = false, cut_ = false, armedPower_ = false, torn_ = false;
  FileCall armedCall_ = FileCall::kWrite;
  int armedAt_ = 0, armedError_ = 0;
  std::map<std::string, std::map<std::string, std::string>> image_;
};

// The log store's files on that disk.
struct FailingLogFiles {
  explicit FailingLogFiles(std::vector<std::string> folders) : calls(std::move(folders)) {}
  FailingCalls calls;
  HostLogFiles files{calls};
};

}  // namespace tarn
