// The converter's score figures against the logger's status table for the same log: the logger
// replays a log with its own rules (multiplier list, duplicate check, COUNTHIGH partners), and the
// converter counts the settled records it would read from the log file.
#include "base/score_sheet.h"

#include <gtest/gtest.h>

#include <random>

#include "rules/dupe_check.h"
#include "rules/statistics.h"
#include "tests/rules/checks_fixture.h"
#include "tests/txtlog/sample_qso.h"
#include "txtlog/export_qsos.h"

namespace tarn {
namespace {

void set(Settings& s, std::string_view keyword, std::string_view value) {
  const SettingRow* setting = findSetting(keyword);
  ASSERT_NE(setting, nullptr) << keyword;
  setting->apply(s, keyword, value);
}

TEST(ScoreSheet, EqualsTheLoggersStatusTable) {
  for (int round = 0; round < 3; ++round) {
    const bool countHigh = round == 1;
    const bool flagged = round < 2;  // the last log has no QSO flagged with "#"
    SCOPED_TRACE(round);
    CheckBench b;
    Settings& s = b.settings;
    set(s, "MODE", "ON");
    set(s, "WARC", "ON");
    if (countHigh) set(s, "COUNTHIGH", "ON");
    set(s, "PT7", "3211");
    set(s, "PT14", "2111");
    const std::string calls[] = {"JA1ABC", "JR2XYZ", "JH1QQQ", "JA1ABD", "JE1XX", "JA2AAA", "JA3BBB", "JA4CCC"};
    const char* exchanges[] = {"100110H", "101M", "2004P", "1001L", "#2004M", "#100110"};
    const int bands[] = {kBand7, kBand14, kBand10};  // 10 MHz: logged, counted nowhere
    std::mt19937 rng(5);
    resetMultiplierTables(b.multipliers);
    for (int i = 0; i < 200; ++i) {
      QsoRecord q = typed(calls[rng() % 8], bands[rng() % 3], static_cast<int>(rng() % 3),
                          exchanges[rng() % (flagged ? 6 : 4)]);
      q.points = static_cast<std::uint8_t>(pointTableEntry(s, q.band, q.mode));
      const DupeCheckResult r = checkDuplicate(b.dupes.index, b.nodes, q, s.mode, s.countHigh);
      if (r.duplicate || !exchangeValid(b.multipliers, s, b.ruleSwitches, q)) continue;
      markMultiplier(b.multipliers, s, b.ruleSwitches, q);
      QsoRecord* partner = r.countHighPartner ? &b.nodes[*r.countHighPartner].qso : nullptr;
      countQso(b.statistics, s, q, partner);
      b.nodes.emplace_back();
      storeNode(b.nodes.back(), q);
    }
    // The exit's full rewrite settles every record before the file is written.
    recomputeStatistics(b.statistics, b.multipliers, b.dupes.index, b.nodes, s, b.ruleSwitches);
    std::vector<QsoRecord> file;
    for (const LogNode& n : b.nodes) file.push_back(n.qso);
    ASSERT_GT(file.size(), 40u);

    const ScoreSheet sheet = tallyRecords(file);
    for (int band = 0; band < kBandTableSize; ++band) {
      const BandScore& got = sheet.bands[static_cast<std::size_t>(band)];
      EXPECT_EQ(got.qsos, b.statistics.qsoCount[static_cast<std::size_t>(band)]) << band;
      EXPECT_EQ(got.points, b.statistics.pointsTotal[static_cast<std::size_t>(band)]) << band;
      EXPECT_EQ(got.multipliers, b.multipliers.bandMultCount[static_cast<std::size_t>(band)]) << band;
    }
    EXPECT_EQ(scoreTotals(sheet).qsos, totalQsos(b.statistics));
    EXPECT_EQ(scoreTotals(sheet).points, totalPoints(b.statistics));
    EXPECT_EQ(scoreTotals(sheet).multipliers, totalMultipliers(b.multipliers));
    EXPECT_EQ(totalScore(sheet), totalScore(b.statistics, b.multipliers));
    EXPECT_GT(totalScore(sheet), 0);
    // What the submitted logs claim: the same figures when no QSO is flagged, else fewer QSOs.
    const std::string fileBytes = test::logBytes(file);
    const ScoreSheet claimed = planExport(RunSettings{}, LogFileQsos(fileBytes, ""), {}).claimed;
    if (flagged) {
      EXPECT_LT(scoreTotals(claimed).qsos, scoreTotals(sheet).qsos);
    } else {
      EXPECT_EQ(claimed, sheet);
    }
  }
}

}  // namespace
}  // namespace tarn
