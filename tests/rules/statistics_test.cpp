#include "rules/statistics.h"

#include <gtest/gtest.h>

#include <random>

#include "checks_fixture.h"
#include "rules/dupe_check.h"

namespace tarn {
namespace {

void set(Settings& s, std::string_view keyword, std::string_view value) {
  const SettingRow* setting = findSetting(keyword);
  ASSERT_NE(setting, nullptr) << keyword;
  setting->apply(s, keyword, value);
}

TEST(CountQso, PointsRules) {
  Settings s;
  set(s, "PT7", "2222");
  set(s, "LPT7", "5555");
  set(s, "LOCAL", "10");
  Statistics st;
  QsoRecord local = typed("JA1ABC", kBand7, kModeCw, "10 01M");   // joined 1001M: local
  local.points = 2;
  countQso(st, s, local, nullptr);
  EXPECT_EQ(local.points, 5);
  QsoRecord other = typed("JA1XYZ", kBand7, kModeSsb, "2004M");
  other.points = 7;                                                 // set by the operator: kept
  countQso(st, s, other, nullptr);
  EXPECT_EQ(other.points, 7);
  EXPECT_EQ(st.qsoCount[kBand7], 2);
  EXPECT_EQ(st.cwCount[kBand7], 1);
  EXPECT_EQ(st.pointsTotal[kBand7], 12);

  Settings a;
  set(a, "ALPHAPT", "?3H7");
  QsoRecord h = typed("JA1ABC", kBand14, kModeCw, "1001H");
  countQso(st, a, h, nullptr);
  EXPECT_EQ(h.points, 7);
  QsoRecord spaced = typed("JA1ABC", kBand14, kModeCw, "1001 H");   // strict first word 1001
  countQso(st, a, spaced, nullptr);
  EXPECT_EQ(spaced.points, 3);
  QsoRecord blank = typed("JA1ABC", kBand14, kModeCw, " 1001H");
  blank.points = 1;
  countQso(st, a, blank, nullptr);
  EXPECT_EQ(blank.points, 1);

  // WARC QSOs are counted nowhere.
  const Statistics before = st;
  QsoRecord warc = typed("JA1ABC", kBand18, kModeCw, "1001H");
  countQso(st, s, warc, nullptr);
  EXPECT_EQ(st, before);
}

TEST(CountQso, CountHighPartner) {
  Settings s;
  set(s, "COUNTHIGH", "ON");
  set(s, "PT7", "3200");   // SSB 3, CW 2
  Statistics st;
  QsoRecord cw = typed("JA1ABC", kBand7, kModeCw, "1001H");
  countQso(st, s, cw, nullptr);
  EXPECT_EQ(cw.points, 2);
  QsoRecord ssb = typed("JA1ABC", kBand7, kModeSsb, "1001H");
  countQso(st, s, ssb, &cw);   // 3 > 2: the SSB QSO scores, the CW one no longer
  EXPECT_EQ(ssb.points, 3);
  EXPECT_EQ(cw.points, 0);
  EXPECT_EQ(st.pointsTotal[kBand7], 3);
  set(s, "PT7", "2200");       // a tie: the earlier QSO keeps its points
  QsoRecord first = typed("JA1XYZ", kBand7, kModeCw, "1001H");
  countQso(st, s, first, nullptr);
  QsoRecord second = typed("JA1XYZ", kBand7, kModeFm, "1001H");
  countQso(st, s, second, &first);
  EXPECT_EQ(second.points, 0);
  EXPECT_EQ(first.points, 2);
  EXPECT_EQ(st.pointsTotal[kBand7], 5);
}

// Logs QSOs one by one as the main loop books them, then recomputes from the log: same result.
TEST(RecomputeStatistics, EqualsLoggingOneByOne) {
  for (bool countHigh : {false, true}) {
    CheckBench b;
    Settings& s = b.settings;
    set(s, "MODE", "ON");
    if (countHigh) set(s, "COUNTHIGH", "ON");
    set(s, "LOCAL", "20");
    set(s, "PT7", "3211");
    set(s, "LPT14", "4321");
    std::mt19937 rng(11);
    const std::string calls[] = {"JA1ABC", "JA1ABC/3", "JR2XYZ", "JH1QQQ", "7K1/JA1ABC", "JA1ABD", "JE1XX",
                                 "JA2AAA", "JA3BBB", "JA4CCC", "JA5DDD", "JA6EEE", "JA7FFF", "JA8GGG"};
    const char* exchanges[] = {"100110H", "101M", "2004P", "1001L", "9999H", "#1"};
    resetMultiplierTables(b.multipliers);
    for (int i = 0; i < 300; ++i) {
      QsoRecord q = typed(calls[rng() % 14], kBand7 + static_cast<int>(rng() % 2), static_cast<int>(rng() % 4),
                          exchanges[rng() % 6]);
      q.points = static_cast<std::uint8_t>(pointTableEntry(s, q.band, q.mode));
      const DupeCheckResult r = checkDuplicate(b.dupes.index, b.nodes, q, s.mode, s.countHigh);
      if (r.duplicate || !exchangeValid(b.multipliers, s, b.ruleSwitches, q)) continue;   // refused
      markMultiplier(b.multipliers, s, b.ruleSwitches, q);
      QsoRecord* partner = r.countHighPartner >= 0 ? &b.nodes[static_cast<std::size_t>(r.countHighPartner)].qso
                                                   : nullptr;
      countQso(b.statistics, s, q, partner);
      b.nodes.emplace_back();
      storeNode(b.nodes.back(), q);
    }
    const Statistics live = b.statistics;
    const MultiplierList liveList = b.multipliers;
    std::vector<QsoRecord> liveRecords;
    for (const LogNode& n : b.nodes) liveRecords.push_back(n.qso);
    ASSERT_GT(liveRecords.size(), 30u);
    recomputeStatistics(b.statistics, b.multipliers, b.dupes.index, b.nodes, s, b.ruleSwitches);
    EXPECT_EQ(b.statistics, live) << countHigh;
    EXPECT_EQ(b.multipliers.bandMultCount, liveList.bandMultCount);
    EXPECT_EQ(b.multipliers.prefWorked, liveList.prefWorked);
    for (std::size_t i = 0; i < liveRecords.size(); ++i) ASSERT_EQ(b.nodes[i].qso, liveRecords[i]) << i;
    if (countHigh) {
      int zeroed = 0;
      for (const QsoRecord& q : liveRecords) zeroed += q.points == 0;
      EXPECT_GT(zeroed, 0);   // the partner rule did come into play
    }
  }
}

std::int32_t at(int h, int m, int sec = 0) { return h * 3600 + m * 60 + sec; }

TEST(RecordRate, FirstNineTenthAndMidnight) {
  RateHistory r;
  for (int i = 0; i < 9; ++i) {
    recordRate(r, at(12, i));
    EXPECT_EQ(r.rate10, 0.0) << i;
  }
  recordRate(r, at(12, 9));
  EXPECT_DOUBLE_EQ(r.rate10, 10.0 / 540 * 3600);
  EXPECT_EQ(r.rate100, 0.0);

  RateHistory exact;
  recordRate(exact, at(23, 58));
  for (int i = 0; i < 8; ++i) recordRate(exact, at(23, 59));
  recordRate(exact, at(0, 2));
  EXPECT_DOUBLE_EQ(exact.rate10, 150.0);   // 23:58:00 .. 00:02:00 is 240 s

  RateHistory same;
  for (int i = 0; i < 10; ++i) recordRate(same, at(10, 0));
  EXPECT_DOUBLE_EQ(same.rate10, 36000.0);   // a difference of 0 counts as 1 s

  RateHistory h;
  for (int i = 0; i < 100; ++i) recordRate(h, at(8, 0) + i * 36);
  EXPECT_EQ(h.index, 1);
  EXPECT_DOUBLE_EQ(h.rate100, 100.0 / (99 * 36) * 3600);
  EXPECT_DOUBLE_EQ(h.rate10, 10.0 / (9 * 36) * 3600);
  recordRate(h, at(8, 0) + 100 * 36);   // slot 1 again: the oldest is now the second QSO
  EXPECT_DOUBLE_EQ(h.rate100, 100.0 / (99 * 36) * 3600);
  EXPECT_EQ(h.index, 2);
}

}  // namespace
}  // namespace tarn
