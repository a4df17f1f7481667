// What the host still gives this process: the memory gauge's FreeMemory on Linux.
//
// The bytes available are what the heap already holds free, plus what the system can still hand out,
// bounded by the limits put on this process: the memory the kernel counts as available
// (/proc/meminfo MemAvailable), the room left under the process's control group (cgroup v2
// memory.max less memory.current) and under its address-space limit (RLIMIT_AS).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/memory_gauge.h"

namespace tarn {

class HostFreeMemory : public FreeMemory {
 public:
  std::uint64_t bytesAvailable() override;
};

// The parts of the figure, for tests: free heap bytes, and each bound where it exists.
struct MemoryBounds {
  std::uint64_t heapFree = 0;
  std::optional<std::uint64_t> systemAvailable;   // MemAvailable
  std::optional<std::uint64_t> groupRoom;         // cgroup memory.max - memory.current
  std::optional<std::uint64_t> addressRoom;       // RLIMIT_AS - the address space in use
};
std::uint64_t availableBytes(const MemoryBounds& bounds);
// "MemAvailable:   123456 kB" out of /proc/meminfo's text, in bytes.
std::optional<std::uint64_t> memAvailable(std::string_view meminfo);

}  // namespace tarn
