// Key port devices. Each keeps the file descriptor it writes and, for the signal path, an
// async-signal-safe way to drop every line: one ioctl or one write() on that descriptor.
#include "device/key_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/file_names.h"

namespace tarn {
namespace {

std::string errorText(const std::string& what, const std::string& device, int err) {
  return what + " " + device + ": " + std::strerror(err);
}

std::int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Set on the way out (signal, crash, exit, fatal error) before the lines are dropped: from then on
// the port only writes "all off", so a keyer thread still running cannot key the transmitter
// again. The way out first waits (briefly, in case it interrupted a write on its own thread) for
// a write already under way, so that write cannot land after the lines were dropped.
class OffLatch {
 public:
  // Held by a write for its whole length; off() tells that the lines must stay off.
  class Write {
   public:
    explicit Write(OffLatch& latch) noexcept : latch_(latch) {
      latch_.writing_.fetch_add(1);
      off_ = latch_.off_.load();
    }
    ~Write() { latch_.writing_.fetch_sub(1); }
    Write(const Write&) = delete;
    Write& operator=(const Write&) = delete;
    bool off() const noexcept { return off_; }

   private:
    OffLatch& latch_;
    bool off_ = false;
  };

  // Async-signal-safe: atomics and clock_gettime only.
  void setAndWaitForWrites() noexcept {
    off_.store(true);
    const std::int64_t giveUp = monotonicNs() + 50'000'000;
    while (writing_.load() != 0 && monotonicNs() < giveUp) {
    }
  }

 private:
  std::atomic<bool> off_{false};
  std::atomic<int> writing_{0};
};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// Formats "MICROS VV\n" without the C library's formatting (usable in a signal handler).
std::size_t formatRecordLine(char* out, std::int64_t micros, std::uint8_t value) {
  char digits[24];
  std::size_t n = 0;
  std::uint64_t u = micros < 0 ? 0 : static_cast<std::uint64_t>(micros);
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  std::size_t len = 0;
  while (n > 0) out[len++] = digits[--n];
  static const char hex[] = "0123456789abcdef";
  out[len++] = ' ';
  out[len++] = hex[value >> 4];
  out[len++] = hex[value & 0x0F];
  out[len++] = '\n';
  return len;
}

// How a port's lines are dropped from a second handle on its device.
enum class GuardKind { parallel, serial, record };

void dropLinesOn(GuardKind kind, int fd, std::int64_t originNs) noexcept {
  switch (kind) {
    case GuardKind::parallel: {
      std::uint8_t zero = 0;
      ioctl(fd, PPWDATA, &zero);
      break;
    }
    case GuardKind::serial: {
      int bits = TIOCM_DTR | TIOCM_RTS;
      ioctl(fd, TIOCMBIC, &bits);
      break;
    }
    case GuardKind::record: {
      char line[40];
      const std::size_t len = formatRecordLine(line, (monotonicNs() - originNs) / 1000, 0);
      [[maybe_unused]] auto r = ::write(fd, line, len);
      break;
    }
  }
}

// Messages from the logger to its guard, one byte each (the origin with 8 more bytes).
constexpr char kGuardOrigin = 'o';   // the record port's time zero follows
constexpr char kGuardStandDown = 'x';  // the lines are off for good: nothing to do when we are gone
constexpr char kGuardQuit = 'q';     // the port is closed normally: end now

// The guard process: started with the key port, it holds a second handle on the device and a pipe
// from the logger. When the pipe closes without a word (the logger was killed with SIGKILL, or
// crashed where no handler runs), it drops the lines and ends. It runs only async-signal-safe calls:
// it is forked from a program that may have threads.
[[noreturn]] void guardMain(GuardKind kind, int deviceFd, int pipeFd) {
  // The logger's own signals are not the guard's: a signal to the whole process group must not end
  // the guard before the logger it watches.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int s = 1; s < NSIG; ++s)
    if (s != SIGKILL && s != SIGSTOP && s != SIGSEGV && s != SIGBUS && s != SIGFPE && s != SIGILL &&
        s != SIGABRT)
      sigaction(s, &ignore, nullptr);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &byDefault, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Only the two handles stay open (the terminal and the log are the logger's).
  const int devNull = open("/dev/null", O_RDWR);
  if (devNull >= 0) {
    for (int fd = 0; fd <= 2; ++fd) dup2(devNull, fd);
  }
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != deviceFd && fd != pipeFd) close(fd);
  std::int64_t origin = monotonicNs();
  bool standDown = false;
  char pending[16];
  std::size_t have = 0;
  for (;;) {
    char buf[64];
    const ssize_t n = ::read(pipeFd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the logger is gone
    for (ssize_t i = 0; i < n; ++i) {
      if (have > 0 || buf[i] == kGuardOrigin) {
        pending[have++] = buf[i];
        if (have == 9) {
          std::int64_t o = 0;
          for (int b = 0; b < 8; ++b) o |= static_cast<std::int64_t>(static_cast<unsigned char>(pending[1 + b])) << (8 * b);
          origin = o;
          have = 0;
        }
      } else if (buf[i] == kGuardStandDown) {
        standDown = true;
      } else if (buf[i] == kGuardQuit) {
        _exit(0);
      }
    }
  }
  if (!standDown) dropLinesOn(kind, deviceFd, origin);
  _exit(0);
}

// The logger's side of the guard: the write end of the pipe and the guard's pid.
class LinesGuard {
 public:
  LinesGuard() = default;
  LinesGuard(const LinesGuard&) = delete;
  LinesGuard& operator=(const LinesGuard&) = delete;
  ~LinesGuard() { stop(); }

  // Forks the guard on `deviceFd`; without a guard (fork failed) the port works as before.
  void start(GuardKind kind, int deviceFd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const pid_t pid = fork();
    if (pid < 0) {
      close(fds[0]);
      close(fds[1]);
      return;
    }
    if (pid == 0) {
      close(fds[1]);
      guardMain(kind, deviceFd, fds[0]);
    }
    close(fds[0]);
    pid_ = pid;
    pipe_.store(fds[1]);
  }
  void setOrigin(std::int64_t originNs) {
    char msg[9];
    msg[0] = kGuardOrigin;
    for (int b = 0; b < 8; ++b) msg[1 + b] = static_cast<char>((originNs >> (8 * b)) & 0xFF);
    send(msg, sizeof msg);
  }
  // Async-signal-safe: the lines are off for good.
  void standDown() noexcept {
    const char c = kGuardStandDown;
    send(&c, 1);
  }
  // The port closes normally (its lines already off): the guard ends at once.
  void stop() {
    const int fd = pipe_.exchange(-1);
    if (fd < 0) return;
    const char c = kGuardQuit;
    [[maybe_unused]] auto r = ::write(fd, &c, 1);
    close(fd);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }

 private:
  void send(const char* data, std::size_t n) noexcept {
    const int fd = pipe_.load();
    if (fd < 0) return;
    const int saved = errno;
    [[maybe_unused]] auto r = ::write(fd, data, n);
    errno = saved;
  }
  std::atomic<int> pipe_{-1};
  pid_t pid_ = -1;
};

class NullKeyPort : public KeyPort {
 public:
  int write(std::uint8_t) override { return 0; }
  void linesOffFromSignal() noexcept override {}
  std::string describe() const override { return "none"; }
};

class ParallelKeyPort : public KeyPort {
 public:
  ParallelKeyPort(int fd, std::string device) : fd_(fd), device_(std::move(device)) {
    guard_.start(GuardKind::parallel, fd_);
  }
  ~ParallelKeyPort() override {
    std::uint8_t zero = 0;
    ioctl(fd_, PPWDATA, &zero);
    guard_.stop();
    ioctl(fd_, PPRELEASE);
    close(fd_);
  }
  int write(std::uint8_t value) override {
    const OffLatch::Write writing(latch_);
    if (writing.off()) value = 0;
    std::uint8_t v = value;
    if (ioctl(fd_, PPWDATA, &v) != 0) return errno ? errno : EIO;
    shadow_ = value;
    return 0;
  }
  void linesOffFromSignal() noexcept override {
    latch_.setAndWaitForWrites();
    const int saved = errno;
    dropLines();
    guard_.standDown();
    errno = saved;
  }
  std::string describe() const override { return "parport:" + device_; }

 private:
  void dropLines() noexcept {
    std::uint8_t zero = 0;
    ioctl(fd_, PPWDATA, &zero);
  }
  LinesGuard guard_;
  OffLatch latch_;
  int fd_;
  std::string device_;
  std::uint8_t shadow_ = 0;  // ppdev cannot read back the data lines: the last value written
};

class SerialKeyPort : public KeyPort {
 public:
  SerialKeyPort(int fd, std::string device) : fd_(fd), device_(std::move(device)) {
    guard_.start(GuardKind::serial, fd_);
  }
  ~SerialKeyPort() override {
    linesOffFromSignal();
    guard_.stop();
    close(fd_);
  }
  int write(std::uint8_t value) override {
    const OffLatch::Write writing(latch_);
    if (writing.off()) value = 0;
    int set = 0, clear = 0;
    ((value & 0x01) ? set : clear) |= TIOCM_DTR;
    ((value & 0x08) ? set : clear) |= TIOCM_RTS;
    if (clear && ioctl(fd_, TIOCMBIC, &clear) != 0) return errno ? errno : EIO;
    if (set && ioctl(fd_, TIOCMBIS, &set) != 0) return errno ? errno : EIO;
    return 0;
  }
  void linesOffFromSignal() noexcept override {
    latch_.setAndWaitForWrites();
    const int saved = errno;
    dropLines();
    guard_.standDown();
    errno = saved;
  }
  std::string describe() const override { return "serial:" + device_; }

 private:
  void dropLines() noexcept {
    int bits = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd_, TIOCMBIC, &bits);
  }
  LinesGuard guard_;
  OffLatch latch_;
  int fd_;
  std::string device_;
};

class RecordKeyPort : public KeyPort {
 public:
  RecordKeyPort(int fd, std::string path, std::function<std::int64_t()> nowMicros)
      : fd_(fd), path_(std::move(path)), nowMicros_(std::move(nowMicros)) {
    origin_.store(monotonicNs());
    guard_.start(GuardKind::record, fd_);
    guard_.setOrigin(origin_.load());
  }
  ~RecordKeyPort() override {
    write(0);
    guard_.stop();
    close(fd_);
  }
  int write(std::uint8_t value) override {
    const OffLatch::Write writing(latch_);
    if (writing.off()) value = 0;
    if (value == last_.load()) return 0;
    const std::int64_t micros = nowMicros_ ? nowMicros_() : (monotonicNs() - origin_.load()) / 1000;
    char line[40];
    const std::size_t len = formatRecordLine(line, micros, value);
    // The value is stored before its line is written: a way out that interrupts the write finds a
    // line under way and writes "every line off" after it.
    inFlight_.store(true);
    last_.store(value);
    const bool written = ::write(fd_, line, len) == static_cast<ssize_t>(len);
    const int err = errno ? errno : EIO;
    inFlight_.store(false);
    return written ? 0 : err;
  }
  void linesOffFromSignal() noexcept override {
    latch_.setAndWaitForWrites();
    dropLines();
    guard_.standDown();
  }
  void setTimeOrigin(std::int64_t monotonicNs) override {
    origin_.store(monotonicNs);
    guard_.setOrigin(monotonicNs);
  }
  std::string describe() const override { return "record:" + path_; }

 private:
  void dropLines() noexcept {
    if (last_.exchange(0) == 0 && !inFlight_.load()) return;
    const int saved = errno;
    char line[40];
    const std::size_t len = formatRecordLine(line, (monotonicNs() - origin_.load()) / 1000, 0);
    [[maybe_unused]] auto r = ::write(fd_, line, len);
    errno = saved;
  }
  LinesGuard guard_;
  OffLatch latch_;
  int fd_;
  std::string path_;
  std::function<std::int64_t()> nowMicros_;
  std::atomic<std::int64_t> origin_{0};
  std::atomic<std::uint8_t> last_{0};
  std::atomic<bool> inFlight_{false};
};

static_assert(std::atomic<std::uint8_t>::is_always_lock_free);
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

std::string lowerCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::unique_ptr<KeyPort> makeNullKeyPort() { return std::make_unique<NullKeyPort>(); }

KeyPortOpen openParallelKeyPort(const std::string& device) {
  const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return {nullptr, errorText("cannot open", device, errno)};
  if (ioctl(fd, PPEXCL) != 0 || ioctl(fd, PPCLAIM) != 0) {
    const int err = errno;
    close(fd);
    return {nullptr, errorText("cannot claim", device, err)};
  }
  auto port = std::make_unique<ParallelKeyPort>(fd, device);
  if (const int err = port->write(0); err != 0)
    return {nullptr, errorText("cannot write", device, err)};
  return {std::move(port), ""};
}

KeyPortOpen openSerialKeyPort(const std::string& device) {
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {nullptr, errorText("cannot open", device, errno)};
  // Opening raised DTR and RTS: drop them before anything else, or the transmitter keys.
  int bits = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(fd, TIOCMBIC, &bits) != 0) {
    const int err = errno;
    close(fd);
    return {nullptr, errorText("cannot control DTR/RTS of", device, err)};
  }
  return {std::make_unique<SerialKeyPort>(fd, device), ""};
}

KeyPortOpen openRecordKeyPort(const std::string& path, std::function<std::int64_t()> nowMicros) {
  const std::string name = resolveFileName(path);
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return {nullptr, errorText("cannot create", name, errno)};
  return {std::make_unique<RecordKeyPort>(fd, name, std::move(nowMicros)), ""};
}

KeyPortOpen openKeyPort(const std::string& setting) {
  const std::string s = trim(setting);
  const auto colon = s.find(':');
  const std::string kind = lowerCase(s.substr(0, colon));
  const std::string target = colon == std::string::npos ? "" : s.substr(colon + 1);
  if (kind.empty() || kind == "none") return {makeNullKeyPort(), ""};
  if (kind != "parport" && kind != "serial" && kind != "record")
    return {nullptr, "KEYPORT " + s + ": unknown kind (none, parport:, serial:, record:)"};
  if (target.empty()) return {nullptr, "KEYPORT " + s + ": a device or file must follow the colon"};
  if (kind == "parport") return openParallelKeyPort(target);
  if (kind == "serial") return openSerialKeyPort(target);
  return openRecordKeyPort(target);
}

ShutdownRegistration registerKeyLinesOff(KeyPort& port) {
  return ShutdownRegistration(
      ShutdownTier::keyLines,
      [](void* context) { static_cast<KeyPort*>(context)->linesOffFromSignal(); }, &port);
}

int FakeKeyPort::write(std::uint8_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failAfterWrites_ == 0) return failErrno_;
  if (failAfterWrites_ > 0) --failAfterWrites_;
  writes_.push_back(value);
  return 0;
}

std::vector<std::uint8_t> FakeKeyPort::writes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writes_;
}

std::uint8_t FakeKeyPort::lastValue() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return writes_.empty() ? 0 : writes_.back();
}

void FakeKeyPort::failAfter(int writes, int error) {
  std::lock_guard<std::mutex> lock(mutex_);
  failAfterWrites_ = writes;
  failErrno_ = error;
}

}  // namespace tarn
