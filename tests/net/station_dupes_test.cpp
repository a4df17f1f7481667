/*
 * Checks the index a station keeps of the QSOs worked at its other positions. Each test starts
 * from an empty StationDupes, feeds it batches of added, changed and removed records through
 * followStationChanges, then asks stationWorkedAt which position has the call and stationExchange
 * for an exchange to offer. Later checks build on the state left by earlier batches, so the order
 * of the steps matters.
 */
#include "net/station_dupes.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

QsoRecord qso(const char* call, std::uint8_t band, std::uint8_t mode, const char* exchange = "") {
  QsoRecord q;
  setField(q.call, call);
  setField(q.exchange, exchange);
  q.band = band;
  q.mode = mode;
  return q;
}

TEST(StationDupes, OtherPositionsQsosAreTheStationsDuplicates) {
  StationDupes d;
  // An addition has no earlier record, so its before side is empty; a removal leaves the after
  // side empty. JA2XYZ is logged with /1, so the plain call asked for below has to match across
  // the suffix.
  followStationChanges(d, std::vector<StationChange>{
                              {StationChangeKind::kAdded, "MULT", 0, {}, qso("JA1ABC", kBand7, kModeCw)},
                              {StationChangeKind::kAdded, "B20", 0, {}, qso("JA2XYZ/1", kBand14, kModeSsb)}});
  struct Case {
    QsoRecord q;
    bool modeRule;
    const char* at;  // "" for none
  };
  const Case cases[] = {
      {qso("JA1ABC", kBand7, kModeCw), false, "MULT"},
      {qso("JA1ABC", kBand7, kModeSsb), false, "MULT"},
      {qso("JA1ABC", kBand7, kModeSsb), true, ""},
      // With MODE only CW against SSB or FM is apart: phone against phone, and AM against any, is one.
      {qso("JA2XYZ", kBand14, kModeFm), true, "B20"},
      {qso("JA2XYZ", kBand14, kModeAm), true, "B20"},
      {qso("JA1ABC", kBand7, kModeAm), true, "MULT"},
      {qso("JA1ABC", kBand7, kModeFm), true, ""},
      {qso("JA1ABC", kBand14, kModeCw), false, ""},
      {qso("JA1ABC/3", kBand7, kModeCw), false, "MULT"},  // a portable suffix is the same station
      {qso("JA2XYZ", kBand14, kModeSsb), false, "B20"},
      {qso("JA1AB", kBand7, kModeCw), false, ""},
  };
  for (const Case& c : cases) {
    const auto at = stationWorkedAt(d, c.q, c.modeRule);
    // A miss and an empty position name compare alike here, which lets the table write "worked
    // nowhere" as an empty string.
    EXPECT_EQ(at.value_or(""), c.at) << callText(c.q) << " band " << int(c.q.band) << " mode rule " << c.modeRule;
  }
  // Changed to another band at its position, then deleted there.
  followStationChanges(d, std::vector<StationChange>{{StationChangeKind::kChanged, "MULT", 0,
                                                      qso("JA1ABC", kBand7, kModeCw), qso("JA1ABC", kBand21, kModeCw)}});
  EXPECT_FALSE(stationWorkedAt(d, qso("JA1ABC", kBand7, kModeCw), false));
  EXPECT_EQ(stationWorkedAt(d, qso("JA1ABC", kBand21, kModeCw), false).value_or(""), "MULT");
  followStationChanges(d, std::vector<StationChange>{
                              {StationChangeKind::kRemoved, "MULT", 0, qso("JA1ABC", kBand21, kModeCw), {}}});
  EXPECT_FALSE(stationWorkedAt(d, qso("JA1ABC", kBand21, kModeCw), false));
  // The index is keyed by the call without its suffix: JA2XYZ/1 is found under JA2XYZ. The key of
  // JA1ABC goes with its last QSO instead of staying behind empty.
  EXPECT_TRUE(d.byCall.count("JA2XYZ"));
  EXPECT_FALSE(d.byCall.count("JA1ABC"));
  EXPECT_FALSE(stationExchange(d, qso("JA2XYZ", kBand7, kModeCw)));  // worked without an exchange
}

TEST(StationDupes, ExchangeWorkedAtAnotherPositionIsOffered) {
  StationDupes d;
  followStationChanges(d, std::vector<StationChange>{
                              {StationChangeKind::kAdded, "MULT", 0, {}, qso("JA1ABC", kBand7, kModeCw, "100110H")},
                              {StationChangeKind::kAdded, "B20", 0, {}, qso("JA1ABC", kBand14, kModeCw, "100110M")}});
  EXPECT_EQ(stationExchange(d, qso("JA1ABC/1", kBand21, kModeCw)).value_or(""), "100110M");  // the latest
  EXPECT_FALSE(stationExchange(d, qso("JA9ZZZ", kBand21, kModeCw)));
  // Taking back the latest QSO brings the older exchange up again, so the index must keep the
  // exchange of each QSO, not just the newest one.
  followStationChanges(d, std::vector<StationChange>{
                              {StationChangeKind::kRemoved, "B20", 0, qso("JA1ABC", kBand14, kModeCw, "100110M"), {}}});
  EXPECT_EQ(stationExchange(d, qso("JA1ABC", kBand21, kModeCw)).value_or(""), "100110H");
}

}  // namespace
}  // namespace tarn
