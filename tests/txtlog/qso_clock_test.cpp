#include "txtlog/qso_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/txtlog/sample_qso.h"
#include "txtlog/export_qsos.h"
#include "txtlog/run_settings.h"

namespace tarn {
namespace {

QsoRecord at(int month, int day, int time) {
  QsoRecord q;
  q.month = static_cast<std::uint8_t>(month);
  q.day = static_cast<std::uint8_t>(day);
  q.time = static_cast<std::int16_t>(time);
  return q;
}

// The year of each QSO in the submitted logs: the first year from -Y (firstYear) or else from the date
// the log file was written, then each record's.
std::vector<int> qsoYears(const std::vector<QsoRecord>& records, std::optional<int> firstYear,
                          const CivilDate& fileDate) {
  const std::string bytes = test::logBytes(records);
  const LogFileQsos source(bytes, "");
  const ExportPlan plan = planExport(RunSettings{}, source, {firstYear, fileDate, kJstOffsetMinutes});
  std::vector<int> years;
  forEachExportQso(RunSettings{}, plan, source, [&](const ExportQso& e) { years.push_back(e.local.year); });
  return years;
}

TEST(QsoYears, FromTheSwitchOrTheFileDateAcrossNewYear) {
  const std::vector<QsoRecord> overNewYear = {at(12, 31, 2100), at(12, 31, 2359), at(1, 1, 30), at(1, 2, 900)};
  EXPECT_EQ(qsoYears(overNewYear, 2026, {}), (std::vector<int>{2026, 2026, 2027, 2027}));
  // The file was last written on 3 January 2027: the last QSO is of that year.
  EXPECT_EQ(qsoYears(overNewYear, std::nullopt, {2027, 1, 3}), (std::vector<int>{2026, 2026, 2027, 2027}));
  // A December contest whose log was copied in January: its QSOs are of the year before.
  const std::vector<QsoRecord> december = {at(12, 5, 1200), at(12, 6, 900)};
  EXPECT_EQ(qsoYears(december, std::nullopt, {2027, 1, 10}), (std::vector<int>{2026, 2026}));
  EXPECT_EQ(qsoYears(december, std::nullopt, {2026, 12, 6}), (std::vector<int>{2026, 2026}));
  EXPECT_TRUE(qsoYears({}, std::nullopt, {2026, 1, 1}).empty());
}

TEST(QsoYears, OnlyDecemberToJanuaryStartsAYear) {
  struct Case {
    const char* what;
    std::vector<QsoRecord> records;
    std::vector<int> years;  // with -Y2026; from a file written on 10 August 2026 the same
  };
  const Case cases[] = {
      {"CTRL O at 00:00 on 1 August: a late QSO of the same year",
       {at(8, 1, 0), at(7, 31, 2359), at(8, 1, 5)}, {2026, 2026, 2026}},
      {"a QSO logged late a month back", {at(8, 1, 1200), at(6, 30, 1000), at(8, 2, 900)}, {2026, 2026, 2026}},
      {"a damaged month steps nothing", {at(8, 1, 1200), at(0, 1, 1000), at(8, 2, 900)}, {2026, 2026, 2026}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qsoYears(c.records, 2026, {}), c.years) << c.what;
    EXPECT_EQ(qsoYears(c.records, std::nullopt, {2026, 8, 10}), c.years) << c.what;
  }
  // CTRL O at 00:00 on 1 January: a late QSO of the year before, between two of the new year.
  const std::vector<QsoRecord> newYear = {at(12, 31, 2350), at(1, 1, 0), at(12, 31, 2359), at(1, 1, 10)};
  EXPECT_EQ(qsoYears(newYear, 2026, {}), (std::vector<int>{2026, 2027, 2026, 2027}));
  EXPECT_EQ(qsoYears(newYear, std::nullopt, {2027, 1, 2}), (std::vector<int>{2026, 2027, 2026, 2027}));
}

TEST(QsoYears, TheFileDateInTheLogsZone) {
  // 2026-12-31 15:50 UTC is 1 January 2027 00:50 JST and still 31 December at UTC-5.
  const std::int64_t written = 1798732200;
  EXPECT_EQ(dateInZone(written, kJstOffsetMinutes).year, 2027);
  EXPECT_EQ(dateInZone(written, kJstOffsetMinutes).day, 1);
  EXPECT_EQ(dateInZone(written, 0).day, 31);
  EXPECT_EQ(dateInZone(written, -5 * 60).month, 12);
  EXPECT_EQ(dateInZone(-1, 0).year, 1969);
}

TEST(LocalTime, ToUtcAcrossDaysMonthsAndYears) {
  struct Case {
    QsoRecord q;
    int year;
    int offset;
    CivilTime utc;
  };
  const Case cases[] = {
      {at(1, 1, 30), 2027, kJstOffsetMinutes, {2026, 12, 31, 15, 30}},  // just after midnight JST
      {at(3, 1, 800), 2028, kJstOffsetMinutes, {2028, 2, 29, 23, 0}},   // a leap year
      {at(3, 1, 800), 2027, kJstOffsetMinutes, {2027, 2, 28, 23, 0}},
      {at(8, 1, 2105), 2026, kJstOffsetMinutes, {2026, 8, 1, 12, 5}},
      {at(12, 31, 2400), 2026, 0, {2027, 1, 1, 0, 0}},                  // 24:00 is the next day
      {at(12, 31, 2000), 2026, -5 * 60, {2027, 1, 1, 1, 0}},
      {at(6, 30, 1259), 2026, 5 * 60 + 30, {2026, 6, 30, 7, 29}},
  };
  for (const Case& c : cases) {
    std::optional<CivilTime> local = localTimeOf(c.q, c.year);
    ASSERT_TRUE(local) << c.q.month << "/" << c.q.day;
    EXPECT_EQ(shiftMinutes(*local, -c.offset), c.utc) << c.q.month << "/" << c.q.day << " " << c.q.time;
  }
}

TEST(LocalTime, DamagedDatesAreNoDates) {
  for (const QsoRecord& q : {at(0, 1, 1200), at(13, 1, 1200), at(2, 30, 1200), at(4, 31, 0), at(1, 0, 0),
                             at(1, 1, -5), at(1, 1, 2561), at(1, 1, 1261)})
    EXPECT_FALSE(localTimeOf(q, 2026)) << int(q.month) << "/" << int(q.day) << " " << q.time;
  EXPECT_TRUE(localTimeOf(at(2, 29, 0), 2028));
  EXPECT_FALSE(localTimeOf(at(2, 29, 0), 2027));
}

TEST(UtcOffset, Readings) {
  struct Case {
    const char* text;
    std::optional<int> minutes;
  };
  const Case cases[] = {{"+9", 540}, {"9", 540}, {"0", 0}, {"-5", -300}, {"+5:30", 330}, {"-09:30", -570},
                        {"14", 840}, {"15", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},
                        {"9:60", std::nullopt}, {"JST", std::nullopt}, {"123", std::nullopt}, {"9:", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(parseUtcOffset(c.text), c.minutes) << c.text;
}

}  // namespace
}  // namespace tarn
