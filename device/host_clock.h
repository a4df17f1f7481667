// The clocks of core/clock.h: RealClock reads the host; FakeClock is advanced by hand in tests and
// never sleeps (sleepMs advances it). Both are safe to use from several threads.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/clock.h"

namespace tarn {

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

// Adds seconds to a date and time by the calendar (for the fake clock).
LocalDateTime addSeconds(const LocalDateTime& when, std::int64_t seconds);

}  // namespace tarn
