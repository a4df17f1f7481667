#include "tools/qso_graph.h"

#include <gtest/gtest.h>

#include "tool_bench.h"
#include "../wait_steps.h"

namespace tarn {
namespace {

void logAt(LogNodes& log, int time, int count) {
  for (int i = 0; i < count; ++i) {
    log.emplace_back();
    log.back().qso.time = static_cast<std::int16_t>(time);
  }
}

// The screen at the graph's key wait.
TextScreen shownGraph(const LogNodes& log, int startHour) {
  ToolBench b;
  TextScreen shown;
  int waits = 0;
  onEveryStep(b.wait, [&] { shown = b.screen, ++waits; });
  b.keys.push(key::space);
  showQsoGraph(b.wait, log, startHour, false);
  EXPECT_EQ(waits, 1);
  return shown;
}

// The graph window at its key wait, as a golden screen.
std::string graphScreen(const LogNodes& log, int startHour) {
  ToolBench b;
  const TextPage before = activeCells(b.screen);
  b.keys.push(key::space);
  showQsoGraph(b.wait, log, startHour, false);
  EXPECT_TRUE(activeCells(b.screen) == before);
  return b.waits.empty() ? std::string() : b.waits[0];
}

TEST(QsoGraph, HoursCountedScaleAndTheHourOf2400) {
  LogNodes log;
  logAt(log, 0, 1);
  logAt(log, 2359, 2);
  logAt(log, 2400, 3);   // hour 24: counted with hour 0
  logAt(log, 2500, 4);   // a damaged time: counted nowhere
  logAt(log, -100, 1);
  const HourCounts counts = qsosPerHour(log);
  EXPECT_EQ(counts[0], 4);
  EXPECT_EQ(counts[23], 2);
  int total = 0;
  for (int c : counts) total += c;
  EXPECT_EQ(total, 6);
  HourCounts c{};
  c[5] = 70;
  EXPECT_EQ(graphScale(c), 2);
  c[5] = 71;
  EXPECT_EQ(graphScale(c), 1);
}

TEST(QsoGraph, GoldenScreens) {
  LogNodes empty;
  expectGolden(graphScreen(empty, 21), "graph_empty_log");

  LogNodes scale1;   // 71 QSOs in hour 3: scale 1, 8 full blocks and seven eighths
  logAt(scale1, 305, 71);
  logAt(scale1, 1210, 9);
  expectGolden(graphScreen(scale1, 0), "graph_71_scale1");

  LogNodes scale2;   // 70 QSOs in hour 21 (the first bar with START 21): 17 full blocks and four eighths
  logAt(scale2, 2130, 70);
  logAt(scale2, 15, 3);
  expectGolden(graphScreen(scale2, 21), "graph_70_scale2_start21");
}

TEST(QsoGraph, BarsAndHourLabelsInContestOrder) {
  LogNodes log;
  logAt(log, 2130, 70);
  const TextScreen s = shownGraph(log, 21);
  {
    // START 21: hour 21 at column 18 labelled 2 over 1, hour 0 at column 24.
    EXPECT_EQ(textAt(s, 18, 22, 1), "2");
    EXPECT_EQ(textAt(s, 18, 23, 1), "1");
    EXPECT_EQ(textAt(s, 24, 22, 1), "0");
    EXPECT_EQ(textAt(s, 24, 23, 1), " ");
    EXPECT_EQ(attributeAt(s, 18, 22), kAttrYellow);
    // 140 eighths: rows 21..5 full, the four-eighths block in row 4, cyan at scale 2.
    for (int y = 5; y <= 21; ++y) EXPECT_EQ(cellAt(s, 18, y)->code, 0x87) << y;
    EXPECT_EQ(cellAt(s, 18, 4)->code, 0x83);
    EXPECT_EQ(attributeAt(s, 18, 4), kAttrCyan);
    EXPECT_EQ(textAt(s, 13, 4, 3), " 70");
    EXPECT_EQ(textAt(s, 13, 19, 3), " 10");
  }
}

TEST(QsoGraph, ABarTallerThanTheGraphIsCutWithAMark) {
  LogNodes log;
  logAt(log, 1000, 150);   // scale 1: 150 eighths, more than the 144 of 18 rows
  logAt(log, 1100, 144);   // exactly 18 rows: no mark
  const TextScreen s = shownGraph(log, 0);
  {
    const int x10 = 18 + 2 * 10, x11 = 18 + 2 * 11;
    for (int y = 5; y <= 21; ++y) EXPECT_EQ(cellAt(s, x10, y)->code, 0x87) << y;
    EXPECT_EQ(textAt(s, x10, 4, 1), "^");
    EXPECT_EQ(attributeAt(s, x10, 4), kAttrRed | kAttrReverse);
    EXPECT_EQ(textAt(s, x10, 3, 1), " ");   // nothing above the graph's top row
    EXPECT_EQ(cellAt(s, x11, 4)->code, 0x87);
    EXPECT_EQ(textAt(s, 13, 4, 3), "140");
  }
}

}  // namespace
}  // namespace tarn
