// Time as the program sees it: the wall clock's local date and time (QSO time stamps, the optional
// clock of the idle task), a monotonic millisecond count (rates, timeouts, the lone ESC) and a pause.
//
// RealClock reads the host; FakeClock is advanced by hand in tests and never sleeps (sleepMs advances
// it). Both are safe to use from several threads.
#pragma once

#include <cstdint>
#include <mutex>

namespace tarn {

struct LocalDateTime {
  int year = 2000;   // four digits
  int month = 1;     // 1..12
  int day = 1;       // 1..31
  int hour = 0;      // 0..23
  int minute = 0;    // 0..59
  int second = 0;    // 0..59
  int hundredths = 0;  // 0..99
  int weekday = 0;   // 0 = Sunday .. 6
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime localNow() = 0;
  // Milliseconds since an arbitrary start; never goes back.
  virtual std::int64_t monotonicMs() = 0;
  // Microseconds on the same monotonic scale.
  virtual std::int64_t monotonicUs() = 0;
  // The console's millisecond pause.
  virtual void sleepMs(int ms) = 0;
};

class RealClock : public Clock {
 public:
  LocalDateTime localNow() override;
  std::int64_t monotonicMs() override;
  std::int64_t monotonicUs() override;
  void sleepMs(int ms) override;
};

class FakeClock : public Clock {
 public:
  LocalDateTime localNow() override;
  std::int64_t monotonicMs() override;
  std::int64_t monotonicUs() override;
  // Advances the clock by ms (both the monotonic count and the wall clock) without waiting.
  void sleepMs(int ms) override;
  // Sets the wall clock; the monotonic count is untouched.
  void setLocal(const LocalDateTime& when);
  void advanceMs(std::int64_t ms);
  void advanceUs(std::int64_t us);

 private:
  std::mutex mutex_;
  std::int64_t us_ = 0;           // monotonic microseconds
  std::int64_t wallOffsetUs_ = 0;  // microseconds since the wall clock was last set
  LocalDateTime wall_{};
};

// Adds seconds to a date and time by the calendar (for the fake clock and for callers that need it).
LocalDateTime addSeconds(const LocalDateTime& when, std::int64_t seconds);

}  // namespace tarn
