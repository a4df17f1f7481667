#include "device/free_memory.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace tarn {

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<std::uint64_t> number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// The room under this process's cgroup v2 limit; nullopt without a limit.
std::optional<std::uint64_t> cgroupRoom() {
  const std::string self = readFile("/proc/self/cgroup");
  const std::size_t at = self.find("0::");
  if (at == std::string::npos) return std::nullopt;
  std::string path = self.substr(at + 3, self.find('\n', at) - at - 3);
  const std::string folder = "/sys/fs/cgroup" + (path == "/" ? std::string() : path);
  const std::optional<std::uint64_t> max = number(readFile(folder + "/memory.max"));   // "max": no limit
  const std::optional<std::uint64_t> current = number(readFile(folder + "/memory.current"));
  if (!max || !current) return std::nullopt;
  return *max > *current ? *max - *current : 0;
}

std::optional<std::uint64_t> addressSpaceRoom() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const std::optional<std::uint64_t> pages = number(readFile("/proc/self/statm"));
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (!pages || pageSize <= 0) return std::nullopt;
  const std::uint64_t used = *pages * static_cast<std::uint64_t>(pageSize);
  return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

}  // namespace

std::optional<std::uint64_t> memAvailable(std::string_view meminfo) {
  const std::size_t at = meminfo.find("MemAvailable:");
  if (at == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> kb = number(meminfo.substr(at + 13));
  if (!kb) return std::nullopt;
  return *kb * 1024;
}

std::uint64_t availableBytes(const MemoryBounds& b) {
  std::optional<std::uint64_t> room;
  for (const std::optional<std::uint64_t>& bound : {b.systemAvailable, b.groupRoom, b.addressRoom})
    if (bound) room = room ? std::min(*room, *bound) : *bound;
  return b.heapFree + room.value_or(0);
}

std::uint64_t HostFreeMemory::bytesAvailable() {
  MemoryBounds b;
  b.heapFree = mallinfo2().fordblks;
  b.systemAvailable = memAvailable(readFile("/proc/meminfo"));
  b.groupRoom = cgroupRoom();
  b.addressRoom = addressSpaceRoom();
  return availableBytes(b);
}

}  // namespace tarn
