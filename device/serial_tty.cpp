#include "device/serial_tty.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tarn {

namespace {

void raise(int fd) {
  const std::uint64_t one = 1;
  // An eventfd only fails to count on overflow, when it is readable anyway.
  [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

std::string reasonOf(int error) { return std::strerror(error); }

}  // namespace

speed_t ttySpeed(int baudCode) {
  static const speed_t speeds[10] = {B110, B150, B300, B600, B1200, B2400, B4800, B9600, B19200, B38400};
  return baudCode >= 0 && baudCode <= 9 ? speeds[baudCode] : B1200;
}

std::unique_ptr<SerialTty> SerialTty::open(const std::string& path, int baudCode, ReceiveRing& ring,
                                           std::string* error) {
  auto fail = [error](const std::string& why) -> std::unique_ptr<SerialTty> {
    if (error) *error = why;
    return nullptr;
  };
  std::unique_ptr<SerialTty> tty(new SerialTty());
  tty->fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (tty->fd_ < 0) return fail(reasonOf(errno));
  if (!::isatty(tty->fd_)) return fail("not a terminal device");
  if (::flock(tty->fd_, LOCK_EX | LOCK_NB) != 0)
    return fail(errno == EWOULDBLOCK ? "in use by another program" : reasonOf(errno));
  if (::ioctl(tty->fd_, TIOCEXCL) != 0) return fail(reasonOf(errno));
  if (::tcgetattr(tty->fd_, &tty->saved_) != 0) return fail(reasonOf(errno));
  termios t = tty->saved_;
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, ttySpeed(baudCode));
  ::cfsetospeed(&t, ttySpeed(baudCode));
  if (::tcsetattr(tty->fd_, TCSANOW, &t) != 0) return fail(reasonOf(errno));
  tty->modesChanged_ = true;
  tty->wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  tty->stopFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (tty->wakeFd_ < 0 || tty->stopFd_ < 0) return fail(reasonOf(errno));
  tty->ring_ = &ring;
  tty->reader_ = std::thread([raw = tty.get()] { raw->readLoop(); });
  return tty;
}

SerialTty::~SerialTty() {
  if (reader_.joinable()) {
    raise(stopFd_);
    reader_.join();
  }
  if (fd_ >= 0) {
    if (modesChanged_) ::tcsetattr(fd_, TCSANOW, &saved_);
    ::close(fd_);
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (stopFd_ >= 0) ::close(stopFd_);
}

void SerialTty::readLoop() {
  std::uint8_t buffer[4096];
  while (true) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      lost_ = errno;
      raise(wakeFd_);
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents & POLLNVAL) {
      lost_ = EBADF;
      raise(wakeFd_);
      return;
    }
    // Take everything there is before asking whether the line hung up, so its last bytes count.
    bool got = false;
    while (true) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        receiveBytes(*ring_, buffer, static_cast<std::size_t>(n));
        got = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // End of file or a read error: the line is gone.
      lost_ = n == 0 ? EIO : errno;
      raise(wakeFd_);
      return;
    }
    if (got) raise(wakeFd_);
    if (fds[0].revents & (POLLHUP | POLLERR)) {
      lost_ = EIO;
      raise(wakeFd_);
      return;
    }
  }
}

void SerialTty::drainWake() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
}

bool SerialTty::takesBytes() {
  pollfd fd{fd_, POLLOUT, 0};
  return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLOUT) != 0;
}

SendResult SerialTty::send(std::string_view bytes, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (lost_.load() != 0) return SendResult::kLineGone;
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return SendResult::kLineGone;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return SendResult::kTimedOut;
    pollfd fd{fd_, POLLOUT, 0};
    const int r = ::poll(&fd, 1, static_cast<int>(left));
    if (r == 0) return SendResult::kTimedOut;
    if (r > 0 && (fd.revents & (POLLERR | POLLHUP | POLLNVAL))) return SendResult::kLineGone;
  }
  return SendResult::kSent;
}

}  // namespace tarn
