#include "device/terminal_input.h"

#include "base/runtime_error.h"
#include "device/tty_modes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tarn {
namespace {

// The write end of the open input's wake pipe, for the SIGWINCH, SIGTSTP and SIGCONT handlers: like
// the shutdown registry, signal-time state a handler has no other way to reach. -1 while no input is
// open.
std::atomic<int> signalWakeFd{-1};

// What a signal asks of the main thread, one byte each in the wake pipe.
constexpr char kResized = 'w';
constexpr char kStopAsked = 't';
constexpr char kContinued = 'c';

void wakeWith(char what) {
  const int savedErrno = errno;
  const int fd = signalWakeFd.load();
  if (fd >= 0) {
    [[maybe_unused]] ssize_t n = write(fd, &what, 1);
  }
  errno = savedErrno;
}

void onWindowChange(int) { wakeWith(kResized); }
// A stop asked from outside (kill -TSTP; CTRL Z is a key): the main thread puts the key lines and
// the terminal right first, then stops (suspendForStop).
void onStopAsked(int) { wakeWith(kStopAsked); }
void onContinued(int) { wakeWith(kContinued); }

void installHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

std::int64_t nowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool writeAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Kitty flags asked for: 1 disambiguate, 4 report alternate (shifted) keys, 8 all keys as escapes.
constexpr int kKittyFlags = 1 | 4 | 8;
constexpr char kKittyPush[] = "\x1b[>13u";
constexpr char kKittyPop[] = "\x1b[<u";
constexpr char kModifyOtherKeysOn[] = "\x1b[>4;2m";
constexpr char kModifyOtherKeysOff[] = "\x1b[>4;0m";
// The keypad's application mode: its Enter then sends SS3 M (RETURN) instead of the LF that tmux and
// many terminals send for it, which would be CTRL J.
constexpr char kKeypadApplication[] = "\x1b=";
constexpr char kKeypadNumeric[] = "\x1b>";
static_assert(kKittyFlags == 13);

}  // namespace

// The keyboard protocol modes turned on (after raw input); the bytes that undo them are resetBytes_.
void TerminalInput::pushModes() {
  if (decoder_.kittyFlags.has_value()) {
    kittyPushed_ = writeAll(outFd_, kKittyPush, sizeof kKittyPush - 1);
  } else {
    modifyOtherKeysSent_ = writeAll(outFd_, kModifyOtherKeysOn, sizeof kModifyOtherKeysOn - 1);
  }
  writeAll(outFd_, kKeypadApplication, sizeof kKeypadApplication - 1);
}

void TerminalInput::popModes() {
  if (resetLength_ > 0) writeAll(outFd_, resetBytes_, static_cast<std::size_t>(resetLength_));
  tcsetattr(inFd_, TCSANOW, &saved_);
  kittyPushed_ = false;
  modifyOtherKeysSent_ = false;
}

void TerminalInput::suspendForStop() {
  if (onSuspend) onSuspend();
  popModes();
  // Stop as SIGTSTP would have stopped the program; the shell has the terminal as it left it.
  signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  // Continued (fg): raw input and the protocol modes again, then the screen whole.
  installHandler(SIGTSTP, onStopAsked);
  keepRawMode();
  pushModes();
  if (onResume) onResume();
}

void TerminalInput::keepRawMode() {
  termios now{};
  if (tcgetattr(inFd_, &now) != 0) return;
  if (hasRawInput(now)) return;
  makeRawInput(now);
  tcsetattr(inFd_, TCSANOW, &now);
}

TerminalInput::~TerminalInput() { restoreTerminalInput(*this); }

bool openTerminalInput(TerminalInput& input, int inFd, int outFd, const TerminalInputOptions& options,
                       std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error != nullptr) *error = what;
    return false;
  };
  if (input.open_) return fail("the terminal input is already open");
  if (!isatty(inFd)) return fail("the keyboard input is not a terminal");
  if (tcgetattr(inFd, &input.saved_) != 0) return fail(std::string("tcgetattr: ") + std::strerror(errno));
  int wake[2];
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return fail(std::string("pipe: ") + std::strerror(errno));

  termios raw = input.saved_;
  makeRawInput(raw);
  if (tcsetattr(inFd, TCSANOW, &raw) != 0) {
    close(wake[0]);
    close(wake[1]);
    return fail(std::string("tcsetattr: ") + std::strerror(errno));
  }
  input.inFd_ = inFd;
  input.outFd_ = outFd;
  input.wakeRead_ = wake[0];
  input.wakeWrite_ = wake[1];
  input.open_ = true;
  input.decoder_ = KeyDecoder{};
  input.resetLength_ = 0;
  input.emergency_ = ShutdownRegistration(ShutdownTier::terminal, emergencyRestoreTerminalInput, &input);

  if (options.probe) {
    // Ask; the answer to CSI c ends the wait. Keys typed meanwhile stay decoded in order.
    static constexpr char probe[] = "\x1b[?u\x1b[c";
    writeAll(outFd, probe, sizeof probe - 1);
    const std::int64_t deadline = nowMs() + options.probeTimeoutMs;
    while (!input.decoder_.deviceAttributes) {
      const std::int64_t left = deadline - nowMs();
      if (left <= 0) break;
      input.readAvailable(static_cast<int>(left));
    }
  }
  // What restoring must send, set before the modes are turned on so a signal in between is covered.
  const bool kitty = input.decoder_.kittyFlags.has_value();
  std::string reset = kitty ? kKittyPop : kModifyOtherKeysOff;
  reset += kKeypadNumeric;
  static_assert(sizeof kKittyPop + sizeof kModifyOtherKeysOff + sizeof kKeypadNumeric <= sizeof input.resetBytes_);
  input.resetLength_ = static_cast<int>(reset.size());
  std::memcpy(input.resetBytes_, reset.data(), reset.size());
  input.pushModes();

  signalWakeFd.store(input.wakeWrite_);
  installHandler(SIGWINCH, onWindowChange);
  installHandler(SIGTSTP, onStopAsked);
  installHandler(SIGCONT, onContinued);
  return true;
}

void emergencyRestoreTerminalInput(void* context) {
  auto& input = *static_cast<TerminalInput*>(context);
  if (!input.open_) return;
  if (input.resetLength_ > 0) {
    [[maybe_unused]] ssize_t n = write(input.outFd_, input.resetBytes_, static_cast<std::size_t>(input.resetLength_));
  }
  tcsetattr(input.inFd_, TCSANOW, &input.saved_);
}

void restoreTerminalInput(TerminalInput& input) {
  if (!input.open_) return;
  signalWakeFd.store(-1);
  signal(SIGWINCH, SIG_DFL);
  signal(SIGTSTP, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
  input.popModes();
  input.open_ = false;
  input.emergency_.release();
  close(input.wakeRead_);
  close(input.wakeWrite_);
  input.wakeRead_ = input.wakeWrite_ = -1;
}

// Waits at most waitMs for bytes, a size change or a watched descriptor, and decodes what came.
// Without a byte, the time since the last one is what counts for the lone ESC, however short the
// waits that make it up.
bool TerminalInput::readAvailable(int waitMs) {
  std::vector<pollfd> fds;
  fds.reserve(2 + watched_.size());
  fds.push_back({inFd_, POLLIN, 0});
  fds.push_back({wakeRead_, POLLIN, 0});
  for (const Watched& w : watched_) fds.push_back({w.fd, POLLIN, 0});
  const int ready = poll(fds.data(), static_cast<nfds_t>(fds.size()), waitMs);
  if (ready < 0) {
    if (errno == EINTR) return false;
    throwRuntimeError("poll terminal");
  }
  bool woken = false;
  if (fds[1].revents & POLLIN) {
    bool resized = false, stopAsked = false, continued = false;
    auto drainSignals = [&] {
      char drain[64];
      ssize_t n;
      while ((n = read(wakeRead_, drain, sizeof drain)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
          resized |= drain[i] == kResized;
          stopAsked |= drain[i] == kStopAsked;
          continued |= drain[i] == kContinued;
        }
      }
    };
    drainSignals();
    if (stopAsked) {
      suspendForStop();
      // Its own continuation is taken; a size change while stopped is one.
      continued = false;
      drainSignals();
      continued = false;
      resized = true;
    }
    if (continued) {
      // Stopped by a signal no program can catch: the shell may have changed the modes meanwhile.
      keepRawMode();
      if (onResume) onResume();
    }
    if (resized && onResize) onResize();
    woken = true;
  }
  // The handlers may watch or unwatch: run them from a copy of what was polled.
  // A descriptor closed under its watch would end every wait at once: it is dropped.
  std::vector<Watched> fired;
  std::vector<int> invalid;
  for (std::size_t i = 2; i < fds.size(); ++i) {
    if (fds[i].revents & POLLNVAL) invalid.push_back(watched_[i - 2].id);
    else if (fds[i].revents != 0) fired.push_back(watched_[i - 2]);
  }
  for (int id : invalid) unwatch(id);
  for (const Watched& w : fired) {
    w.onReadable();
    woken = true;
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char bytes[4096];
    const ssize_t n = read(inFd_, bytes, sizeof bytes);
    if (n > 0) {
      lastByteMs_ = nowMs();
      feed(decoder_, std::string_view(bytes, static_cast<std::size_t>(n)));
      tellEscapeWaiting();
      return woken;
    }
    if (n == 0) throwRuntimeError(EIO, "read terminal");
    if (errno != EINTR && errno != EAGAIN) throwRuntimeError("read terminal");
    return woken;
  }
  if (awaitingMore(decoder_)) {
    const std::int64_t quiet = nowMs() - lastByteMs_;
    if (quiet > decoder_.pendingMs) elapsed(decoder_, static_cast<int>(std::min<std::int64_t>(quiet - decoder_.pendingMs, 1000000)));
    tellEscapeWaiting();
  }
  return woken;
}

void TerminalInput::tellEscapeWaiting() {
  const bool waiting = !decoder_.pending.empty() && decoder_.pending.front() == '\x1b';
  if (waiting == escapeWaiting_) return;
  escapeWaiting_ = waiting;
  if (onEscapeWaiting) onEscapeWaiting(waiting);
}

int TerminalInput::watch(int fd, std::function<void()> onReadable) {
  const int id = nextWatchId_++;
  watched_.push_back({id, fd, std::move(onReadable)});
  return id;
}

void TerminalInput::unwatch(int id) {
  std::erase_if(watched_, [id](const Watched& w) { return w.id == id; });
}

std::optional<KeyEvent> TerminalInput::nextKey(int timeoutMs) { return wait(timeoutMs, false); }

std::optional<KeyEvent> TerminalInput::nextKeyOrWake(int timeoutMs) { return wait(timeoutMs, true); }

std::optional<KeyEvent> TerminalInput::wait(int timeoutMs, bool endOnWake) {
  if (!open_) return takeKey(decoder_);
  keepRawMode();
  const std::int64_t deadline = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
  for (;;) {
    if (std::optional<KeyEvent> key = takeKey(decoder_)) return key;
    if (endOnWake && wakePending_) {
      wakePending_ = false;
      return std::nullopt;
    }
    int wait = -1;
    if (deadline >= 0) wait = static_cast<int>(std::max<std::int64_t>(0, deadline - nowMs()));
    if (const int escWait = msUntilTimeout(decoder_); escWait >= 0) wait = wait < 0 ? escWait : std::min(wait, escWait);
    const bool woken = readAvailable(wait);
    if (woken && endOnWake) return takeKey(decoder_);
    if (woken) wakePending_ = true;
    if (deadline >= 0 && nowMs() >= deadline && decoder_.keys.empty()) {
      // One last look without waiting, so a key already there is not missed.
      if (wait != 0 && readAvailable(0)) wakePending_ = true;
      return takeKey(decoder_);
    }
  }
}

}  // namespace tarn
