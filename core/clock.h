// Time as the logger sees it: the wall clock's local date and time (QSO time stamps, the optional
// clock of the idle task), a monotonic millisecond count (rates, timeouts, the lone ESC) and a pause.
// device/host_clock.h implements it for the host and for tests.
#pragma once

#include <cstdint>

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

}  // namespace tarn
