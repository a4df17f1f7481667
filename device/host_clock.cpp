#include "device/host_clock.h"

#include <cerrno>
#include <ctime>

namespace tarn {
namespace {

std::int64_t monotonicNowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

}  // namespace

LocalDateTime RealClock::localNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  LocalDateTime when;
  when.year = local.tm_year + 1900;
  when.month = local.tm_mon + 1;
  when.day = local.tm_mday;
  when.hour = local.tm_hour;
  when.minute = local.tm_min;
  when.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  when.hundredths = static_cast<int>(now.tv_nsec / 10000000);
  when.weekday = local.tm_wday;
  return when;
}

std::int64_t RealClock::monotonicMs() { return monotonicNowUs() / 1000; }
std::int64_t RealClock::monotonicUs() { return monotonicNowUs(); }

void RealClock::sleepMs(int ms) {
  if (ms <= 0) return;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

LocalDateTime addSeconds(const LocalDateTime& when, std::int64_t seconds) {
  LocalDateTime out = when;
  std::int64_t total = out.hour * 3600LL + out.minute * 60LL + out.second + seconds;
  std::int64_t dayShift = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  total -= dayShift * 86400;
  out.hour = static_cast<int>(total / 3600);
  out.minute = static_cast<int>(total / 60 % 60);
  out.second = static_cast<int>(total % 60);
  out.weekday = static_cast<int>(((out.weekday + dayShift) % 7 + 7) % 7);
  for (; dayShift > 0; --dayShift) {
    if (++out.day > daysIn(out.year, out.month)) {
      out.day = 1;
      if (++out.month > 12) {
        out.month = 1;
        ++out.year;
      }
    }
  }
  for (; dayShift < 0; ++dayShift) {
    if (--out.day < 1) {
      if (--out.month < 1) {
        out.month = 12;
        --out.year;
      }
      out.day = daysIn(out.year, out.month);
    }
  }
  return out;
}

LocalDateTime FakeClock::localNow() {
  std::lock_guard<std::mutex> lock(mutex_);
  LocalDateTime when = addSeconds(wall_, wallOffsetUs_ / 1000000);
  when.hundredths = static_cast<int>(wallOffsetUs_ / 10000 % 100);
  return when;
}

std::int64_t FakeClock::monotonicMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return us_ / 1000;
}

std::int64_t FakeClock::monotonicUs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return us_;
}

void FakeClock::sleepMs(int ms) {
  if (ms > 0) advanceUs(static_cast<std::int64_t>(ms) * 1000);
}

void FakeClock::setLocal(const LocalDateTime& when) {
  std::lock_guard<std::mutex> lock(mutex_);
  wall_ = when;
  wall_.hundredths = 0;
  wallOffsetUs_ = static_cast<std::int64_t>(when.hundredths) * 10000;
}

void FakeClock::advanceMs(std::int64_t ms) { advanceUs(ms * 1000); }

void FakeClock::advanceUs(std::int64_t us) {
  if (us <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  us_ += us;
  wallOffsetUs_ += us;
}

}  // namespace tarn
