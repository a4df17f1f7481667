// The key port: the lines to the transceiver (bit 0 key, bit 3 PTT, bit 7 trigger).
//
// Chosen by the KEYPORT setting:
//   none                  nothing is keyed
//   parport:/dev/parportN the printer data port through ppdev (PPEXCL, PPCLAIM once, PPWDATA)
//   serial:/dev/ttyX      DTR = key, RTS = PTT (no trigger line); both cleared right after open
//   record:PATH           one text line per change of the port value: microseconds since the
//                         keyer started and the value as two hex digits, "123456 09"
// A port that fails (an adapter unplugged) returns the errno from write(); the caller unkeys
// and tells the operator. No driver ever exits the program.
//
// Each device port starts a small guard process when it opens: it holds a second handle on the
// device and a pipe from the logger, and drops the lines the moment the pipe closes without a word
// (the logger killed with SIGKILL, or a crash no handler sees); with record: it appends the drop
// to the file. A normal close, and the way out of the shutdown registry, tell it to stand down.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/shutdown.h"

namespace tarn {

class KeyPort {
 public:
  virtual ~KeyPort() = default;
  // Sets the lines to `value`. Returns 0, or the errno of the failed device call.
  virtual int write(std::uint8_t value) = 0;
  // Every line off, from a signal handler or crash path: async-signal-safe, never throws,
  // never allocates, never takes a lock.
  virtual void linesOffFromSignal() noexcept = 0;
  // The moment (CLOCK_MONOTONIC, ns) the keyer started: the record port's time zero.
  virtual void setTimeOrigin(std::int64_t /*monotonicNs*/) {}
  // "none", "parport:/dev/parport0", ...
  virtual std::string describe() const = 0;
};

// The result of opening a port: the port, or the reason it could not be opened.
struct KeyPortOpen {
  std::unique_ptr<KeyPort> port;
  std::string error;  // empty on success
};

// Opens the port a KEYPORT value names (case-insensitive kind; empty = none). An unknown kind or a
// device that cannot be opened gives an error and no port.
KeyPortOpen openKeyPort(const std::string& setting);

std::unique_ptr<KeyPort> makeNullKeyPort();
KeyPortOpen openParallelKeyPort(const std::string& device);
KeyPortOpen openSerialKeyPort(const std::string& device);
// `nowMicros` replaces the clock (virtual time in tests); by default microseconds of
// CLOCK_MONOTONIC since the time origin.
KeyPortOpen openRecordKeyPort(const std::string& path,
                              std::function<std::int64_t()> nowMicros = nullptr);

// Registers "every line of this port off" in the first tier of the shutdown registry, so exit,
// fatal errors, SIGINT/SIGTERM/SIGHUP and crash signals unkey the transmitter before anything
// else. Keep the registration alive as long as the port.
ShutdownRegistration registerKeyLinesOff(KeyPort& port);

// The fake: keeps every written value; fails with `failErrno` once `failAfterWrites` writes
// have succeeded (an unplugged adapter). Thread-safe.
class FakeKeyPort : public KeyPort {
 public:
  int write(std::uint8_t value) override;
  void linesOffFromSignal() noexcept override { offFromSignal_ = true; }
  std::string describe() const override { return "fake"; }
  std::vector<std::uint8_t> writes() const;
  std::uint8_t lastValue() const;
  bool offFromSignal() const { return offFromSignal_; }
  void failAfter(int writes, int error);

 private:
  mutable std::mutex mutex_;
  std::vector<std::uint8_t> writes_;
  int failAfterWrites_ = -1;
  int failErrno_ = 0;
  volatile bool offFromSignal_ = false;
};

}  // namespace tarn
