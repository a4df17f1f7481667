// Dates and times of the exported QSOs.
//
// A QSO record holds month, day and the local time of day only. The year comes from the operator
// (the year of the log's first QSO) or from the date of the log file in the log's own time zone (the
// year of its last QSO); the others follow in log order: only a step from December to January starts
// the next year (a contest over New Year), and a step from January back to December is a late QSO of
// the year before (the minute steps back from 00:00 on 1 January); any other month lower than the
// one before is a late QSO of the same year. Local time is turned into UTC by the station's offset
// (JST, +9 h, by default), so a QSO at 00:30 JST on 1 January is on 31 December of the year before in
// UTC.
#pragma once

#include <cstdint>
#include <optional>

#include "base/qso_record.h"

namespace tarn {

inline constexpr int kJstOffsetMinutes = 9 * 60;

struct CivilTime {
  int year = 0;
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;
  int minute = 0;
  friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// The years of the QSOs one after the other: step() with each record's month gives its year. A month
// outside 1..12 (a damaged record) takes the year of the QSO before it and steps nothing.
class YearFollower {
 public:
  explicit YearFollower(int firstYear) : year_(firstYear) {}
  int step(int month);
  // The change of year from a QSO in month `from` to the next in month `to`: +1, -1 or 0.
  static int change(int from, int to);

 private:
  int year_;
  int month_ = 0;
};

// The year of the first record without -Y: the last record with a month (of the months seen,
// `lastMonth` / `lastDay`) is in the year of fileDate, the year before when its month and day come
// after the file's; `yearChanges` is the sum of the changes over the log.
int firstYearFromFileDate(int lastMonth, int lastDay, int yearChanges, const CivilDate& fileDate);

// The date of a moment (seconds since the epoch) in a zone offsetMinutes from UTC.
CivilDate dateInZone(std::int64_t seconds, int offsetMinutes);

// The days of a month of a year (29 for February of a leap year), 0 for a month outside 1..12.
int daysInMonth(int year, int month);
// Minutes from a to b (negative when b is earlier).
long minutesBetween(const CivilTime& a, const CivilTime& b);

// The local time of a record in its year, or nullopt when the record's month, day or time is not a
// date (a damaged record). A time of 2400 or a minute of 60 runs over into the next hour or day.
std::optional<CivilTime> localTimeOf(const QsoRecord& q, int year);

// The same moment offsetMinutes later (negative: earlier), across days, months and years.
CivilTime shiftMinutes(const CivilTime& t, int offsetMinutes);

// Reads a UTC offset as written after -TZ: "+9", "9", "-5", "+5:30", "0"; nullopt when unreadable or
// beyond 14 hours.
std::optional<int> parseUtcOffset(std::string_view text);

}  // namespace tarn
