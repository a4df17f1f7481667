// The station's figures: every position's QSOs in one status table, a multiplier counted once a band
// however many positions worked it, booked as QSOs come and all again after a change, the position's
// own multiplier list left as it was.
#include <gtest/gtest.h>

#include "app/station_figures.h"
#include "config/settings.h"
#include "rules/exchange_rules.h"

namespace tarn {
namespace {

QsoRecord qso(std::string_view exchange, int band, std::string_view call) {
  QsoRecord q;
  setField(q.exchange, exchange);
  setField(q.call, call);
  q.band = static_cast<std::uint8_t>(band);
  q.mode = kModeCw;
  return q;
}

TEST(StationFigures, EveryPositionCountedAndEachMultiplierOnceABand) {
  MultiplierList own;
  parseMultiplierList(own, "NON-AJA\nABC        Alpha\n99X        Beta\nend of file\n");
  Settings s;
  s.cut = 0;
  const RuleSwitches sw;
  LogNodes log;
  log.push_back({qso("ABC", kBand1_9, "JA1AAA")});
  std::map<std::string, std::vector<QsoRecord>> others;
  others["MULT"] = {qso("ABC", kBand1_9, "JA2BBB"), qso("99X", kBand3_5, "JA3CCC")};
  others["B40"] = {qso("ABC", kBand3_5, "JA4DDD")};

  StationFigures all;
  rebookStation(all, own, s, sw, log, others);
  EXPECT_EQ(all.statistics.qsoCount[kBand1_9], 2);
  EXPECT_EQ(all.statistics.qsoCount[kBand3_5], 2);
  EXPECT_EQ(all.list.bandMultCount[kBand1_9], 1u) << "ABC worked at two positions on 1.9 MHz counts once";
  EXPECT_EQ(all.list.bandMultCount[kBand3_5], 2u);
  EXPECT_EQ(totalMultipliers(all.list), 3);
  EXPECT_EQ(own.bandMultCount[kBand1_9], 0u) << "the position's own list is not the station's";

  // Booked one by one as they come: the same figures.
  StationFigures stepwise;
  rebookStation(stepwise, own, s, sw, log, {});
  for (const auto& [position, records] : others)
    for (const QsoRecord& q : records) bookStationQso(stepwise, s, sw, q);
  EXPECT_EQ(stepwise.statistics, all.statistics);
  EXPECT_EQ(stepwise.list.bandMultCount, all.list.bandMultCount);

  // MULT's 99X deleted: booked again, the multiplier goes.
  others["MULT"].pop_back();
  rebookStation(all, own, s, sw, log, others);
  EXPECT_EQ(all.statistics.qsoCount[kBand3_5], 1);
  EXPECT_EQ(all.list.bandMultCount[kBand3_5], 1u);
}

}  // namespace
}  // namespace tarn
