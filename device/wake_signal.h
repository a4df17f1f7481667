// A wake-up for the main thread's key wait: an eventfd that any thread (or a signal handler) raises
// and the main thread, watching it through WakeSources, drains. The keyer thread raises it when the
// main thread has something to show: a message ended, a device failed, a paddle character was
// captured (device/ticker.h).
#pragma once

namespace tarn {

class WakeSignal {
 public:
  WakeSignal();   // throws the run-time error when no eventfd can be made
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  int fd() const { return fd_; }
  // Makes fd readable until drained. Thread- and async-signal-safe; never blocks.
  void raise();
  // Takes every raise so far; true when there was one.
  bool drain();

 private:
  int fd_ = -1;
};

}  // namespace tarn
