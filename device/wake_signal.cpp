#include "device/wake_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/runtime_error.h"

namespace tarn {

WakeSignal::WakeSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) throwRuntimeError("eventfd");
}

WakeSignal::~WakeSignal() {
  if (fd_ >= 0) close(fd_);
}

void WakeSignal::raise() {
  const int savedErrno = errno;
  const std::uint64_t one = 1;
  // EAGAIN only when the counter is full, and then the descriptor is readable anyway.
  [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
  errno = savedErrno;
}

bool WakeSignal::drain() {
  std::uint64_t count = 0;
  return read(fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

}  // namespace tarn
