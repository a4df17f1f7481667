// The undo registry: whatever the program changes on the host (the key and PTT lines, the terminal's
// modes) registers an action that puts it back. The actions run in reverse order of registration, the
// "key lines" tier before the "terminal" tier, exactly once, on every way out:
//   - a normal end and a RuntimeError: app/main calls runShutdownActions();
//   - exit() from anywhere: an atexit hook runs them;
//   - every signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
//     SIGALRM, the real-time signals, ...): the handler runs them, then the signal ends the process
//     as it would have; the crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) the same, on an
//     alternate stack. SIGPIPE is ignored: a write to a closed pipe fails with EPIPE instead;
//   - SIGKILL and a crash no handler sees: the key port's guard process (device/key_port.h).
// A way out that finds an action still running on another thread waits for it to finish.
// Because actions may run inside a signal handler they must be async-signal-safe: write(), tcsetattr(),
// ioctl() on a file descriptor they captured at registration; no malloc, no stdio, no locks.
//
// This registry is the program's one global: a signal handler has nowhere else to find it. Register
// and unregister from the main thread; running is safe from any thread or handler.
#pragma once

namespace tarn {

enum class ShutdownTier {
  keyLines,  // first: the transmitter unkeyed, PTT and trigger low
  terminal,  // then: keyboard protocol modes popped, raw mode and the screen restored
};

// An async-signal-safe undo action and the context it was registered with.
using ShutdownAction = void (*)(void* context);

// Registers an action; returns its id (> 0), or 0 when the registry is full (64 actions).
int registerShutdownAction(ShutdownTier tier, ShutdownAction action, void* context);
// Removes an action that has done its undo itself (its RAII owner was destroyed normally).
void unregisterShutdownAction(int id);
// Runs every registered action that has not run yet: key lines tier first, each tier newest first.
// Async-signal-safe and idempotent.
void runShutdownActions();
// Installs the handlers of every terminating signal (SIGPIPE ignored) and the atexit hook.
// Idempotent.
void installShutdownHandlers();

// RAII: registers at construction, unregisters at destruction (after the owner has undone its change).
class ShutdownRegistration {
 public:
  ShutdownRegistration() = default;
  ShutdownRegistration(ShutdownTier tier, ShutdownAction action, void* context)
      : id_(registerShutdownAction(tier, action, context)) {}
  ~ShutdownRegistration() { release(); }
  ShutdownRegistration(const ShutdownRegistration&) = delete;
  ShutdownRegistration& operator=(const ShutdownRegistration&) = delete;
  ShutdownRegistration(ShutdownRegistration&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  ShutdownRegistration& operator=(ShutdownRegistration&& other) noexcept {
    if (this != &other) {
      release();
      id_ = other.id_;
      other.id_ = 0;
    }
    return *this;
  }
  void release() {
    if (id_ != 0) unregisterShutdownAction(id_);
    id_ = 0;
  }
  bool registered() const { return id_ != 0; }

 private:
  int id_ = 0;
};

}  // namespace tarn
