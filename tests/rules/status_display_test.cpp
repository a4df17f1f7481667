#include "rules/status_display.h"

#include <gtest/gtest.h>

#include "checks_fixture.h"
#include "rules/statistics.h"

namespace tarn {
namespace {

TEST(DrawQsoLine, ItemsAndAttributes) {
  TextScreen screen;
  QsoRecord q = typed("JA1ABC", kBand7, kModeCw, "100110H");
  q.time = 905;
  q.points = 1;
  q.power = 3;
  q.newMulti = 1;
  drawQsoLine(screen, q, 20, false, false, false);
  EXPECT_EQ(textAt(screen, 2, 22, 39), "0905 JA1ABC    599100110H   7    CW H1*");
  EXPECT_EQ(attributeAt(screen, 2, 22), 0xE1);
  EXPECT_EQ(attributeAt(screen, 17, 22), 0xA1);   // report
  EXPECT_EQ(attributeAt(screen, 38, 22), 0xA1);   // power
  EXPECT_EQ(attributeAt(screen, 39, 22), 0xC1);   // one-digit points
  EXPECT_EQ(attributeAt(screen, 40, 22), 0x81);   // new multiplier

  QsoRecord flagged = typed("JA1XYZ", kBand18, kModeSsb, "#1001");
  flagged.points = 12;
  flagged.power = 10;
  drawQsoLine(screen, flagged, 19, false, false, true);
  EXPECT_EQ(textAt(screen, 30, 21, 11), "18   SSBx12");
  EXPECT_EQ(attributeAt(screen, 7, 21), 0xE1 | kAttrBlink);
  EXPECT_EQ(attributeAt(screen, 39, 21), 0x41 | kAttrBlink);
  drawQsoLine(screen, flagged, 19, true, false, true);   // highlighted in edit mode: no blinking
  EXPECT_EQ(attributeAt(screen, 7, 21), 0xE1 | kAttrReverse);
  EXPECT_EQ(attributeAt(screen, 17, 21), 0xA1 | kAttrReverse);

  q.serial = 7;
  drawQsoLine(screen, q, 18, false, true, false);
  EXPECT_EQ(textAt(screen, 2, 20, 22), "007 0905 JA1ABC    599");
  q.serial = 0;
  drawQsoLine(screen, q, 17, false, true, false);
  EXPECT_EQ(textAt(screen, 2, 19, 9), "000 0905 ");
  q.serial = 1234;   // four digits and more as they are, with no blank: the time follows at once
  drawQsoLine(screen, q, 16, false, true, false);
  EXPECT_EQ(textAt(screen, 2, 18, 9), "12340905 ");
  EXPECT_EQ(logWindowTitles(false).size(), 38u);
  EXPECT_EQ(logWindowTitles(true).size(), 38u);
  EXPECT_EQ(logWindowTitles(true).substr(0, 8), "ser\x95time");
}

TEST(RefreshLogWindow, NewestAboveTheEntryLine) {
  CheckBench b;
  for (int i = 0; i < 3; ++i) b.log("JA1AB" + std::string(1, static_cast<char>('A' + i)), kBand7, kModeCw);
  drawLogWindow(b.screen, b.nodes, false, false);
  EXPECT_EQ(textAt(b.screen, 7, 20, 6), "JA1ABA");
  EXPECT_EQ(textAt(b.screen, 7, 22, 6), "JA1ABC");
  EXPECT_EQ(textAt(b.screen, 2, 19, 39), std::string(39, ' '));
  for (int i = 0; i < 30; ++i) b.log("JR" + std::to_string(i), kBand14, kModeSsb);
  drawLogWindow(b.screen, b.nodes, false, false);
  EXPECT_EQ(textAt(b.screen, 7, 3, 4), "JR10");
  EXPECT_EQ(textAt(b.screen, 7, 22, 4), "JR29");
}

TEST(StatusTable, BandsTotalsScoreAndRates) {
  CheckBench b;
  b.statistics.qsoCount[kBand7] = 12;
  b.statistics.pointsTotal[kBand7] = 12;
  b.statistics.qsoCount[kBand430] = 3;
  b.statistics.pointsTotal[kBand430] = 6;
  b.multipliers.bandMultCount[kBand7] = 5;
  b.multipliers.bandMultCount[kBand430] = 2;
  b.rates.rate10 = 150.0;
  b.rates.rate100 = 45.96;
  drawFixedScreen(b.screen, b.frameColour, false);
  b.drawStatusTable();
  EXPECT_EQ(textAt(b.screen, 45, 9, 14), "  7    12    5");
  EXPECT_EQ(textAt(b.screen, 64, 8, 14), "430     3    2");
  EXPECT_EQ(textAt(b.screen, 44, 15, 28), "Total QSOs    :           15");
  EXPECT_EQ(textAt(b.screen, 63, 16, 9), "        7");
  EXPECT_EQ(textAt(b.screen, 63, 17, 9), "      126");   // (12 + 6) points x 7 multipliers
  EXPECT_EQ(textAt(b.screen, 44, 4, 34), "Rate 150.0 /hr (10)  45.9 /hr (100");
  EXPECT_EQ(textAt(b.screen, 76, 3, 3), "INS");
  EXPECT_EQ(textAt(b.screen, 48, 3, 6), "35 wpm");
  EXPECT_NE(screenLine(b.screen, 2).find("DATA Window"), std::string::npos);
  EXPECT_NE(screenLine(b.screen, 19).find("Multipliers Info"), std::string::npos);
  EXPECT_NE(screenLine(b.screen, 1).find("Tarn  Version ACAG 4.1b"), std::string::npos);
  EXPECT_EQ(rateField(1234.56, 10), "1234.5 /hr (10)");
  EXPECT_EQ(rateField(0.0, 100), "   0.0 /hr (100)");
  // The rates of ten and of a hundred QSOs within one second stay inside their fields and the frame.
  b.rates.rate10 = 36000.0;
  b.rates.rate100 = 360000.0;
  const std::string frameEdge = textAt(b.screen, 80, 4, 1);
  b.drawStatusTable();
  EXPECT_EQ(textAt(b.screen, 44, 4, 36), "Rate9999.9 /hr (10)9999.9 /hr (100) ");
  EXPECT_EQ(textAt(b.screen, 80, 4, 1), frameEdge);
}

}  // namespace
}  // namespace tarn
