// TXTLOG on a position's log of a station: the other positions' logs tarn keeps beside it come into
// the listing, in time order, with the station's multipliers counted once; -PO keeps the position's
// own QSOs.
#include <gtest/gtest.h>

#include "base/qso_record.h"
#include "tests/txtlog/sample_qso.h"
#include "tests/txtlog/txtlog_program.h"
#include "txtlog/station_merge.h"

namespace tarn {
namespace {

using test::memoRecord;
using test::RunResult;
using test::TxtlogProgram;

QsoRecord at(int time, const char* call, const char* exchange, bool newMulti, int memoNo = 0) {
  QsoRecord q = test::sevenMegaCwQso(exchange, memoNo);
  q.time = static_cast<std::int16_t>(time);
  setField(q.call, call);
  q.newMulti = newMulti ? 1 : 0;
  return q;
}

// The call and the multiplier column of each listing line after the header.
std::vector<std::string> callsAndMarks(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string call = lines[i].substr(13, 10);
    call.erase(call.find_last_not_of(' ') + 1);
    const bool marked = lines[i].substr(50, 6) != "      ";
    out.push_back(call + (marked ? "*" : ""));
  }
  return out;
}

TEST_F(TxtlogProgram, StationListingMergesEveryPositionInTimeOrder) {
  put("LOG1.BIN", test::logBytes({at(1234, "JA1AAA", "100110M", true), at(1240, "JA1CCC", "2004H", true, 1)}));
  put("LOG1.MEM", memoRecord("OWN"));
  put("LOG1.NET", "MULT\nB40\n");
  // MULT worked 100110 first at its position, after RUN had it: the station counts it once.
  put("LOG1+MULT.bin", test::logBytes({at(1236, "JA2BBB", "100110M", true, 1), at(1250, "JA2DDD", "1005M", true)}));
  put("LOG1+MULT.mem", memoRecord("MULTMEMO"));
  put("LOG1+B40.bin", test::logBytes({at(1234, "JA3EEE", "1005M", false)}));
  RunResult r = run("LOG1", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("station: LOG1 2, MULT 2, B40 1 QSOs (5 in all)"), std::string::npos) << r.out;
  const auto lines = listingLines();
  EXPECT_EQ(callsAndMarks(lines),
            (std::vector<std::string>{"JA1AAA*", "JA3EEE", "JA2BBB", "JA1CCC*", "JA2DDD*"}));
  // Each memo stays with its QSO.
  EXPECT_NE(lines[3].find("MULTMEMO"), std::string::npos) << lines[3];
  EXPECT_NE(lines[4].find("OWN"), std::string::npos) << lines[4];

  r = run("LOG1 -PO", "100110\ny\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("station:"), std::string::npos);
  EXPECT_EQ(callsAndMarks(listingLines()), (std::vector<std::string>{"JA1AAA*", "JA1CCC*"}));
}

// The call, a "*" where the multiplier column is filled, and the points of each listing line.
std::vector<std::string> callsMarksPoints(const std::vector<std::string>& lines) {
  std::vector<std::string> out = callsAndMarks(lines);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string points = lines[i].substr(68, 2);
    points.erase(points.find_last_not_of(' ') + 1);
    out[i - 1] += " " + points;
  }
  return out;
}

// Two positions apart for a while worked some stations twice. The station's listing keeps both QSOs;
// the later is the station's duplicate (0 points, no multiplier, not a QSO of the claim), as the
// logger treats a duplicate in one log: by call without its portable suffix, on the band, and with
// MODE by mode group (AM in none); with COUNTHIGH a CW and a phone QSO keep the higher points.
TEST_F(TxtlogProgram, StationDuplicatesAcrossPositionsCountOnce) {
  auto qso = [](int time, const char* call, int band, int mode, const char* exchange, bool mark, int points) {
    QsoRecord q = at(time, call, exchange, mark);
    q.band = static_cast<std::uint8_t>(band);
    q.mode = static_cast<std::uint8_t>(mode);
    q.points = static_cast<std::uint8_t>(points);
    return q;
  };
  struct Case {
    const char* config;
    int phonePoints;  // of MULT's SSB QSO of JA1ABC
    std::vector<std::string> listing;
    const char* total;  // the claim's total line
  };
  const Case cases[] = {
      {"", 2,
       {"JA1ABC* 1", "JA1DEF* 1", "JA1ABC/1 0", "JA1ABC 0", "JA2XYZ* 1", "JA1DEF* 1", "JA1DEF 0"},
       "total     4      4     4   score 16"},
      {"MODE ON\r\n", 2,
       {"JA1ABC* 1", "JA1DEF* 1", "JA1ABC/1 0", "JA1ABC 2", "JA2XYZ* 1", "JA1DEF* 1", "JA1DEF 0"},
       "total     5      6     4   score 24"},
      {"MODE ON\r\nCOUNTHIGH ON\r\n", 2,
       {"JA1ABC* 0", "JA1DEF* 1", "JA1ABC/1 0", "JA1ABC 2", "JA2XYZ* 1", "JA1DEF* 1", "JA1DEF 0"},
       "total     5      5     4   score 20"},
      {"MODE ON\r\nCOUNTHIGH ON\r\n", 1,  // a tie: the later QSO gets 0
       {"JA1ABC* 1", "JA1DEF* 1", "JA1ABC/1 0", "JA1ABC 0", "JA2XYZ* 1", "JA1DEF* 1", "JA1DEF 0"},
       "total     5      4     4   score 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    put("tarn.cfg", c.config);
    put("LOG1.BIN", test::logBytes({qso(1230, "JA1ABC", kBand7, kModeCw, "100110M", true, 1),
                                    qso(1232, "JA1DEF", kBand7, kModeCw, "2004H", true, 1)}));
    put("LOG1.NET", "MULT\n");
    // MULT's log as its logger left it: its first 1002 on 7 MHz was the duplicate, so the mark goes to
    // the station's next QSO of 1002.
    put("LOG1+MULT.bin",
        test::logBytes({qso(1233, "JA1ABC/1", kBand7, kModeCw, "1002M", true, 1),
                        qso(1235, "JA1ABC", kBand7, kModeSsb, "100110M", true, c.phonePoints),
                        qso(1238, "JA2XYZ", kBand7, kModeCw, "1002M", false, 1),
                        qso(1241, "JA1DEF", kBand3_5, kModeCw, "2004H", true, 1),
                        qso(1242, "JA1DEF", kBand7, kModeAm, "2004H", false, 1)}));
    std::filesystem::remove(dir_ / "LOG1.TXT");
    std::filesystem::remove(dir_ / "LOG1.JRL");
    const RunResult r = run("-EJ LOG1", "100110\n");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(callsMarksPoints(listingLines()), c.listing);
    EXPECT_NE(r.out.find(c.total), std::string::npos) << r.out;
  }
}

TEST(StationMerge, YearTurnAndPositionNames) {
  RunSettings s;
  const std::string dec = test::logBytes({at(2359, "JA1AAA", "1001", false)});
  QsoRecord jan = at(1, "JA2BBB", "1002", false);
  jan.month = 1;
  jan.day = 1;
  const std::string janBytes = test::logBytes({jan});
  const std::vector<StationPart> parts = {{"B", janBytes, {}}, {"A", dec, {}}};
  const StationLog merged = mergeStationLog(s, parts);
  ASSERT_EQ(merged.logBytes.size(), 2 * kRecordSize);
  EXPECT_EQ(callText(decodeRecord(reinterpret_cast<const std::uint8_t*>(merged.logBytes.data()))), "JA1AAA");
  EXPECT_EQ(stationPositions("RUN\r\nMULT\n\nBAD NAME\nTOOLONGNAME\nRUN\nB40"),
            (std::vector<std::string>{"RUN", "MULT", "B40"}));
}

}  // namespace
}  // namespace tarn
