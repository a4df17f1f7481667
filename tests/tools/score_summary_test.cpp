#include "tools/score_summary.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "rules/dupe_check.h"
#include "rules/exchange_rules.h"
#include "tool_bench.h"

namespace tarn {
namespace {

TEST(RatioText, DecimalsWidthsAndZeroDivisor) {
  struct Case {
    double numerator, divisor;
    int decimals, width;
    const char* text;
  } cases[] = {
      {3300, 100, 1, 3, "33.0"}, {100, 25, 2, 3, "4.00"}, {130, 25, 2, 3, "5.20"}, {25, 100, 3, 1, "0.250"},
      {1, 3, 2, 3, "0.33"},      {100, 0, 1, 3, " -"},    {0, 0, 3, 1, " -"},      {2, 3, 0, 3, "  1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ratioText(c.numerator, c.divisor, c.decimals, c.width), c.text);
}

// 100 QSOs, 33 of them CW, 25 multipliers, 130 points, spread over three bands.
void workedExample(Statistics& stats, MultiplierList& list) {
  stats.qsoCount[kBand7] = 60, stats.cwCount[kBand7] = 20, stats.pointsTotal[kBand7] = 80;
  list.bandMultCount[kBand7] = 15;
  stats.qsoCount[kBand14] = 30, stats.cwCount[kBand14] = 13, stats.pointsTotal[kBand14] = 40;
  list.bandMultCount[kBand14] = 8;
  stats.qsoCount[kBand10G] = 10, stats.pointsTotal[kBand10G] = 10;
  list.bandMultCount[kBand10G] = 2;
}

TEST(ScoreSummary, WorkedExampleAndEmptyLogGolden) {
  ToolBench b;
  Statistics stats;
  MultiplierList list;
  workedExample(stats, list);
  const TextPage before = activeCells(b.screen);
  b.keys.push(key::space);
  showScoreSummary(b.wait, stats, list, scoreSheetOf(stats, list), false);
  ASSERT_EQ(b.waits.size(), 1u);
  expectGolden(b.waits[0], "info_worked_example");
  EXPECT_NE(b.waits[0].find("Total Score        :     3250     Claimed, no # :     3250"), std::string::npos);
  EXPECT_NE(b.waits[0].find("CW % 33.0    QSO/Mult : 4.00  Mult/QSO : 0.250"), std::string::npos);
  EXPECT_NE(b.waits[0].find("Pts/Mult : 5.20"), std::string::npos);
  EXPECT_TRUE(activeCells(b.screen) == before);
  EXPECT_EQ(b.wait.windows.top, nullptr);

  b.waits.clear();
  b.keys.push(key::esc);
  showScoreSummary(b.wait, Statistics{}, MultiplierList{}, ScoreSheet{}, false);
  ASSERT_EQ(b.waits.size(), 1u);
  expectGolden(b.waits[0], "info_empty_log");
  EXPECT_NE(b.waits[0].find("CW %  -      QSO/Mult :  -    Mult/QSO :  -"), std::string::npos);
  EXPECT_TRUE(activeCells(b.screen) == before);
}

// The QSOs flagged with "#" count in the table and its score, not in the claim: a multiplier first
// booked on a flagged QSO is claimed with the first QSO that has it unflagged, one only ever flagged
// is not.
TEST(ScoreSummary, ClaimedScoreLeavesTheFlaggedQsosOut) {
  ToolBench b;
  Settings settings;
  RuleSwitches switches;
  MultiplierList list;
  parseMultiplierList(list, "list\n100110     Chiyoda\n1001       Hachioji\n2004       Toyohashi\nend of file\n");
  LogNodes nodes;
  for (const char* exchange : {"100110H", "#1001H", "1001M", "#2004H", "100110M"}) {
    QsoRecord q;
    setField(q.call, "JA1A" + std::to_string(nodes.size()));
    setField(q.exchange, exchange);
    q.band = kBand7;
    q.mode = kModeCw;
    q.points = 2;
    storeNode(nodes.emplace_back(), q);
  }
  Statistics stats;
  DupeIndex index;
  recomputeStatistics(stats, list, index, nodes, settings, switches);
  ASSERT_EQ(totalScore(stats, list), 10 * 3);   // 5 QSOs of 2 points, 3 multipliers
  const ScoreSheet claimed = claimedScoreSheet(nodes, list, settings, switches);
  EXPECT_EQ(scoreTotals(claimed), (BandScore{3, 6, 2}));
  b.keys.push(key::space);
  showScoreSummary(b.wait, stats, list, claimed, false);
  ASSERT_EQ(b.waits.size(), 1u);
  EXPECT_NE(b.waits[0].find("Total Score        :       30     Claimed, no # :       12"), std::string::npos)
      << b.waits[0];
}

TEST(ScoreSummary, PhoneColumnCountsFmAndAm) {
  ToolBench b;
  Settings settings;
  Statistics stats;
  MultiplierList list;
  for (int mode : {kModeFm, kModeAm, kModeSsb, kModeCw}) {
    QsoRecord q;
    q.band = kBand50;
    q.mode = static_cast<std::uint8_t>(mode);
    countQso(stats, settings, q, nullptr);
  }
  b.keys.push(key::space);
  showScoreSummary(b.wait, stats, list, scoreSheetOf(stats, list), false);
  ASSERT_EQ(b.waits.size(), 1u);
  // 50 MHz: the seventh band of the left column.
  const std::string row = b.waits[0].substr(0, b.waits[0].find("\n--\n"));
  EXPECT_NE(row.find("50       4     3     1     0"), std::string::npos);
}

TEST(ScoreSummary, FromEditModeReverseVideoIsOnAgain) {
  ToolBench b;
  setReverse(b.screen, true);
  b.keys.push(key::space);
  showScoreSummary(b.wait, Statistics{}, MultiplierList{}, ScoreSheet{}, true);
  EXPECT_TRUE(b.screen.console.textColour & kTextReverse);
  EXPECT_TRUE(b.screen.console.cursorVisible);
  b.keys.push(key::space);
  showScoreSummary(b.wait, Statistics{}, MultiplierList{}, ScoreSheet{}, false);
  EXPECT_FALSE(b.screen.console.textColour & kTextReverse);
}

}  // namespace
}  // namespace tarn
