// The fake clock moves only when told, wall clock and monotonic count together, across midnight,
// month ends and leap days; the real clock's monotonic count never goes back.
#include "device/host_clock.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(FakeClock, AdvancesWallAndMonotonicTogether) {
  FakeClock clock;
  clock.setLocal({2026, 12, 31, 23, 59, 58, 50, 4});
  EXPECT_EQ(clock.monotonicMs(), 0);
  clock.sleepMs(1500);
  EXPECT_EQ(clock.monotonicMs(), 1500);
  EXPECT_EQ(clock.monotonicUs(), 1500000);
  const LocalDateTime now = clock.localNow();
  EXPECT_EQ(now.year, 2027);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.hour, 0);
  EXPECT_EQ(now.minute, 0);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(now.hundredths, 0);
  EXPECT_EQ(now.weekday, 5);
}

TEST(FakeClock, CalendarArithmetic) {
  struct Case {
    LocalDateTime from;
    long long seconds;
    int year, month, day, hour;
  } cases[] = {
      {{2024, 2, 28, 23, 0, 0, 0, 3}, 3600, 2024, 2, 29, 0},
      {{2023, 2, 28, 23, 0, 0, 0, 2}, 3600, 2023, 3, 1, 0},
      {{2026, 3, 1, 0, 30, 0, 0, 0}, -3600, 2026, 2, 28, 23},
      {{2026, 1, 1, 0, 0, 0, 0, 4}, -1, 2025, 12, 31, 23},
      {{2026, 6, 30, 12, 0, 0, 0, 2}, 86400 * 2, 2026, 7, 2, 12},
  };
  for (const Case& c : cases) {
    const LocalDateTime out = addSeconds(c.from, c.seconds);
    EXPECT_EQ(out.year, c.year);
    EXPECT_EQ(out.month, c.month);
    EXPECT_EQ(out.day, c.day);
    EXPECT_EQ(out.hour, c.hour);
  }
  EXPECT_EQ(addSeconds({2026, 1, 1, 0, 0, 0, 0, 4}, -1).weekday, 3);
}

TEST(RealClock, MonotonicAndSane) {
  RealClock clock;
  const auto before = clock.monotonicUs();
  clock.sleepMs(2);
  EXPECT_GE(clock.monotonicUs() - before, 2000);
  const LocalDateTime now = clock.localNow();
  EXPECT_GE(now.year, 2020);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
}

}  // namespace
}  // namespace tarn
