#include "txtlog/qso_clock.h"

#include <string_view>

namespace tarn {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
  return {y, m, d};
}

bool laterInYear(int month, int day, int thanMonth, int thanDay) {
  return month > thanMonth || (month == thanMonth && day > thanDay);
}

}  // namespace

int YearFollower::change(int from, int to) {
  if (from == 12 && to == 1) return 1;
  if (from == 1 && to == 12) return -1;
  return 0;
}

int YearFollower::step(int month) {
  if (month < 1 || month > 12) return year_;
  if (month_ != 0) year_ += change(month_, month);
  month_ = month;
  return year_;
}

int firstYearFromFileDate(int lastMonth, int lastDay, int yearChanges, const CivilDate& fileDate) {
  const int lastYear = fileDate.year - (laterInYear(lastMonth, lastDay, fileDate.month, fileDate.day) ? 1 : 0);
  return lastYear - yearChanges;
}

CivilDate dateInZone(std::int64_t seconds, int offsetMinutes) {
  const std::int64_t local = seconds + std::int64_t{offsetMinutes} * 60;
  const std::int64_t days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
  return civilFromDays(static_cast<long>(days));
}

int daysInMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  const long first = daysFromCivil(year, month, 1);
  const long next = month == 12 ? daysFromCivil(year + 1, 1, 1) : daysFromCivil(year, month + 1, 1);
  return static_cast<int>(next - first);
}

long minutesBetween(const CivilTime& a, const CivilTime& b) {
  auto minutes = [](const CivilTime& t) {
    return daysFromCivil(t.year, t.month, t.day) * 1440L + t.hour * 60L + t.minute;
  };
  return minutes(b) - minutes(a);
}

std::optional<CivilTime> localTimeOf(const QsoRecord& q, int year) {
  if (q.month < 1 || q.month > 12 || q.day < 1 || q.time < 0) return std::nullopt;
  if (q.day > daysInMonth(year, q.month)) return std::nullopt;
  const int hour = q.time / 100;
  const int minute = q.time % 100;
  if (hour > 24 || minute > 60) return std::nullopt;
  return shiftMinutes(CivilTime{year, q.month, q.day, 0, 0}, hour * 60 + minute);
}

CivilTime shiftMinutes(const CivilTime& t, int offsetMinutes) {
  // Within the day, or into the day before or after inside the month: no calendar arithmetic.
  const int inDayMinutes = t.hour * 60 + t.minute + offsetMinutes;
  const int dayShift = inDayMinutes < 0 ? -1 : inDayMinutes >= 1440 ? 1 : 0;
  if (inDayMinutes >= -1440 && inDayMinutes < 2 * 1440 && t.month >= 1 && t.month <= 12 && t.day + dayShift >= 1 &&
      t.day + dayShift <= 28) {
    const int m = inDayMinutes - dayShift * 1440;
    return {t.year, t.month, t.day + dayShift, m / 60, m % 60};
  }
  long minutes = daysFromCivil(t.year, t.month, t.day) * 1440L + t.hour * 60L + t.minute + offsetMinutes;
  long days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
  long inDay = minutes - days * 1440;
  CivilDate d = civilFromDays(days);
  return {d.year, d.month, d.day, static_cast<int>(inDay / 60), static_cast<int>(inDay % 60)};
}

std::optional<int> parseUtcOffset(std::string_view text) {
  int sign = 1;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    sign = text[0] == '-' ? -1 : 1;
    text.remove_prefix(1);
  }
  auto number = [](std::string_view digits) -> std::optional<int> {
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    int v = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    return v;
  };
  std::size_t colon = text.find(':');
  std::optional<int> hours = number(text.substr(0, colon));
  std::optional<int> minutes = colon == std::string_view::npos ? 0 : number(text.substr(colon + 1));
  if (!hours || !minutes || *minutes >= 60 || *hours * 60 + *minutes > 14 * 60) return std::nullopt;
  return sign * (*hours * 60 + *minutes);
}

}  // namespace tarn
