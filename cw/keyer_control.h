// How the rest of the program reaches the keyer: one interface for every operation.
//
// The keyer state belongs to the keyer thread while it runs (device/ticker.h implements this
// interface): the main thread changes it only through withKeyer(), which holds the thread off,
// brings the state up to the tick it is at, runs the change and puts the lines the state now asks
// for on the key port. DirectKeyer runs the same operations on a state in the calling thread, for
// the tests and for a program without a keyer thread.
//
// What runs inside withKeyer reads the state and calls the keyer's and the paddle's commands
// (cw/keyer.h, cw/paddle.h: start a message, stop, pause, resume, speed, keyboard sending's text,
// the trigger pulse, ...); it assigns no field itself, and it draws nothing (the keyer thread waits
// for the lock).
#pragma once

#include <functional>

#include "cw/keyer.h"

namespace tarn {

class KeyerControl {
 public:
  virtual ~KeyerControl() = default;
  // Runs `fn` on the keyer state with the keyer thread held off. Returns the key port's errno
  // (0 = ok).
  virtual int withKeyer(const std::function<void(KeyerState&)>& fn) = 0;
  // The errno of a keyer device that failed since the last call, or 0. The keyer has already
  // stopped sending and dropped the lines; the caller tells the operator.
  virtual int takeDeviceError() = 0;
};

// The keyer state in the calling thread: what a test drives in virtual time.
class DirectKeyer : public KeyerControl {
 public:
  explicit DirectKeyer(KeyerState& k) : k_(k) {}
  int withKeyer(const std::function<void(KeyerState&)>& fn) override {
    fn(k_);
    return 0;
  }
  int takeDeviceError() override {
    const int e = deviceError;
    deviceError = 0;
    return e;
  }
  int deviceError = 0;  // what the next takeDeviceError() reports

 private:
  KeyerState& k_;
};

}  // namespace tarn
