#include "tools/score_summary.h"

#include <gtest/gtest.h>

#include "config/settings.h"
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
  showScoreSummary(b.screen, b.windows, b.keyboard, stats, list, false);
  ASSERT_EQ(b.waits.size(), 1u);
  expectGolden(b.waits[0], "info_worked_example");
  EXPECT_NE(b.waits[0].find("Total Score        :     3250"), std::string::npos);
  EXPECT_NE(b.waits[0].find("CW % 33.0    QSO/Mult : 4.00  Mult/QSO : 0.250"), std::string::npos);
  EXPECT_NE(b.waits[0].find("Pts/Mult : 5.20"), std::string::npos);
  EXPECT_TRUE(activeCells(b.screen) == before);
  EXPECT_EQ(b.windows.top, nullptr);

  b.waits.clear();
  b.keys.push(key::esc);
  showScoreSummary(b.screen, b.windows, b.keyboard, Statistics{}, MultiplierList{}, false);
  ASSERT_EQ(b.waits.size(), 1u);
  expectGolden(b.waits[0], "info_empty_log");
  EXPECT_NE(b.waits[0].find("CW %  -      QSO/Mult :  -    Mult/QSO :  -"), std::string::npos);
  EXPECT_TRUE(activeCells(b.screen) == before);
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
  showScoreSummary(b.screen, b.windows, b.keyboard, stats, list, false);
  ASSERT_EQ(b.waits.size(), 1u);
  // 50 MHz: the seventh band of the left column.
  const std::string row = b.waits[0].substr(0, b.waits[0].find("\n--\n"));
  EXPECT_NE(row.find("50       4     3     1     0"), std::string::npos);
}

TEST(ScoreSummary, FromEditModeReverseVideoIsOnAgain) {
  ToolBench b;
  setReverse(b.screen, true);
  b.keys.push(key::space);
  showScoreSummary(b.screen, b.windows, b.keyboard, Statistics{}, MultiplierList{}, true);
  EXPECT_TRUE(b.screen.console.textColour & kTextReverse);
  EXPECT_TRUE(b.screen.console.cursorVisible);
  b.keys.push(key::space);
  showScoreSummary(b.screen, b.windows, b.keyboard, Statistics{}, MultiplierList{}, false);
  EXPECT_FALSE(b.screen.console.textColour & kTextReverse);
}

}  // namespace
}  // namespace tarn
