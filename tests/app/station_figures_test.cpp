// The station's figures: every position's QSOs in one status table, a multiplier counted once a band
// however many positions worked it, booked as QSOs come, go and change, the own log followed after
// edit mode, count-high pairs across positions, the station's claim and rates, the position's own
// multiplier list left as it was.
#include <gtest/gtest.h>

#include <random>

#include "app/station_figures.h"
#include "config/settings.h"
#include "rules/exchange_rules.h"
#include "tests/txtlog/sample_qso.h"
#include "txtlog/export_qsos.h"
#include "txtlog/station_merge.h"

namespace tarn {
namespace {

QsoRecord qso(std::string_view exchange, int band, std::string_view call, int mode = kModeCw) {
  QsoRecord q;
  setField(q.exchange, exchange);
  setField(q.call, call);
  q.band = static_cast<std::uint8_t>(band);
  q.mode = static_cast<std::uint8_t>(mode);
  return q;
}

// The entries worked on some band, by name (the open list has the entries every look-up added).
std::map<std::string, std::array<std::uint8_t, kBandTableSize>> workedEntries(const MultiplierList& list) {
  std::map<std::string, std::array<std::uint8_t, kBandTableSize>> worked;
  for (int i = 0; i <= list.multiplierCount; ++i) {
    const MultiplierEntry& e = list.table[static_cast<std::size_t>(i)];
    if (std::any_of(e.worked.begin(), e.worked.end(), [](std::uint8_t w) { return w != 0; })) worked[e.name] = e.worked;
  }
  return worked;
}

// The figures a booking from scratch gives, band by band and entry by entry.
void expectSameFigures(const StationFigures& got, const StationFigures& want, const std::string& step) {
  EXPECT_EQ(got.statistics, want.statistics) << step;
  EXPECT_EQ(got.list.bandMultCount, want.list.bandMultCount) << step;
  EXPECT_EQ(got.list.prefWorked, want.list.prefWorked) << step;
  EXPECT_EQ(got.list.variantWorked, want.list.variantWorked) << step;
  EXPECT_EQ(workedEntries(got.list), workedEntries(want.list)) << step;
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
    for (const QsoRecord& q : records) bookStationQso(stepwise, s, sw, position, q);
  EXPECT_EQ(stepwise.statistics, all.statistics);
  EXPECT_EQ(stepwise.list.bandMultCount, all.list.bandMultCount);

  // MULT's 99X deleted: booked again, the multiplier goes.
  others["MULT"].pop_back();
  rebookStation(all, own, s, sw, log, others);
  EXPECT_EQ(all.statistics.qsoCount[kBand3_5], 1);
  EXPECT_EQ(all.list.bandMultCount[kBand3_5], 1u);
}

// QSOs coming, changing and going at two other positions, and the own log logged into and edited, in
// a long random run: after every step the figures kept step by step are those of a booking of the
// station from scratch, and the claim is the one settled from scratch (the station's duplicates among
// the positions out). Run with a list file, and with the open list (whose entries move as it grows),
// with COUNTHIGH and MODE on.
TEST(StationFigures, BookedStepByStepTheyAreTheFiguresOfTheWholeStation) {
  struct Case {
    const char* name;
    bool openList;
  };
  for (const Case c : {Case{"list file", false}, Case{"open list", true}}) {
    MultiplierList own;
    Settings s;
    s.cut = 0;
    s.countHigh = true;
    s.mode = true;
    s.pt[kBand7][kModeCw] = 3;
    s.pt[kBand7][kModeSsb] = 2;
    if (c.openList) {
      s.undefMulti = true;
      openMultiplierList(own);
    } else {
      parseMultiplierList(own, "NON-AJA\nABC        Alpha\n99X        Beta\nQQ         Gamma\nend of file\n");
    }
    const RuleSwitches sw;
    const std::vector<std::string> exchanges = c.openList
                                                   ? std::vector<std::string>{"ZED", "ABC", "MMM", "BBB", "AAA", "Q#ABC"}
                                                   : std::vector<std::string>{"ABC", "99X", "QQ", "Q#99X"};
    const std::vector<std::string> calls = {"JA1AAA", "JA2BBB", "JA3CCC"};
    const std::vector<int> bands = {kBand1_9, kBand7, kBand14};
    const std::vector<int> modes = {kModeCw, kModeSsb, kModeFm, kModeAm};
    std::mt19937 random(27);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    auto anyQso = [&] {
      QsoRecord q = qso(exchanges[pick(exchanges.size())], bands[pick(bands.size())], calls[pick(calls.size())],
                        modes[pick(modes.size())]);
      q.time = static_cast<std::int16_t>(1200 + pick(3));   // some in the same minute at two positions
      return q;
    };
    LogNodes log;
    std::map<std::string, std::vector<QsoRecord>> others;
    StationFigures kept;
    rebookStation(kept, own, s, sw, log, others);
    for (int step = 0; step < 400; ++step) {
      const std::string name = std::string(c.name) + " step " + std::to_string(step);
      const std::size_t what = pick(6);
      if (what < 3) {   // another position's QSO comes, changes or goes
        const std::string position = what == 0 ? "MULT" : "B40";
        std::vector<QsoRecord>& records = others[position];
        if (records.empty() || pick(3) == 0) {
          records.push_back(anyQso());
          bookStationQso(kept, s, sw, position, records.back());
        } else {
          const std::size_t k = pick(records.size());
          unbookStationQso(kept, s, sw, position, records[k]);
          if (pick(2) == 0) {
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(k));
          } else {
            records[k] = anyQso();
            bookStationQso(kept, s, sw, position, records[k]);
          }
        }
      } else if (what < 5) {   // the own position logs
        log.push_back({anyQso()});
        bookOwnQso(kept, s, sw, log.back().qso);
      } else {   // edit mode: a change, a deletion and an insertion, followed when it ends
        if (!log.empty()) log[pick(log.size())].qso = anyQso();
        if (!log.empty()) log.erase(log.begin() + static_cast<std::ptrdiff_t>(pick(log.size())));
        log.insert(log.begin() + static_cast<std::ptrdiff_t>(pick(log.size() + 1)), LogNode{anyQso()});
        followOwnLog(kept, s, sw, log);
      }
      StationFigures whole;
      rebookStation(whole, own, s, sw, log, others);
      expectSameFigures(kept, whole, name);
      MultiplierList claimList = kept.list;
      EXPECT_EQ(stationClaimedSheet(kept, s, sw), stationClaimReplay(claimList, s, sw, log, others))
          << name << (kept.flaggedQsos > 0 ? " (flagged)" : "");
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(own.bandMultCount, (std::array<std::uint32_t, kBandTableSize>{})) << "the position's own list untouched";
  }
}

// A call worked in CW at one position and in SSB at another on the same band counts the higher points
// once, as the own log counts such a pair; the own log's records keep their points.
TEST(StationFigures, CountHighPairsAcrossPositions) {
  MultiplierList own;
  parseMultiplierList(own, "NON-AJA\nABC        Alpha\nend of file\n");
  Settings s;
  s.cut = 0;
  s.mode = true;
  s.pt[kBand7][kModeCw] = 3;
  s.pt[kBand7][kModeSsb] = 2;
  const RuleSwitches sw;
  LogNodes log;
  log.push_back({qso("ABC", kBand7, "JA1AAA", kModeCw)});
  log.back().qso.points = 3;
  std::map<std::string, std::vector<QsoRecord>> others;
  others["MULT"] = {qso("ABC", kBand7, "JA1AAA", kModeSsb), qso("ABC", kBand7, "JA2BBB", kModeSsb),
                    qso("ABC", kBand14, "JA1AAA", kModeSsb)};
  for (QsoRecord& q : others["MULT"]) q.points = s.pt[q.band][q.mode];   // as the position logged them
  struct Case {
    bool countHigh;
    int points7;   // on 7 MHz: JA1AAA's pair, and JA2BBB's 2
  };
  for (const Case c : {Case{false, 3 + 2 + 2}, Case{true, 3 + 2}}) {
    s.countHigh = c.countHigh;
    StationFigures f;
    rebookStation(f, own, s, sw, log, others);
    EXPECT_EQ(f.statistics.qsoCount[kBand7], 3) << c.countHigh;
    EXPECT_EQ(f.statistics.pointsTotal[kBand7], c.points7) << c.countHigh;
    EXPECT_EQ(f.statistics.pointsTotal[kBand14], 1) << "another band pairs nothing";
    MultiplierList claimList = own;
    const ScoreSheet claim = stationClaimReplay(claimList, s, sw, log, others);
    EXPECT_EQ(stationClaimedSheet(f, s, sw), claim) << "nothing flagged: the figures' sheet";
    EXPECT_EQ(claim.bands[kBand7].points, c.points7) << c.countHigh;
    EXPECT_EQ(claim.bands[kBand7].qsos, 3);
    EXPECT_EQ(claim.bands[kBand7].multipliers, 1) << "ABC claimed once on the band";
    EXPECT_EQ(claim.bands[kBand14].multipliers, 1);
    // The SSB QSO goes: the CW one counts its own 3 again.
    unbookStationQso(f, s, sw, "MULT", others["MULT"][0]);
    EXPECT_EQ(f.statistics.pointsTotal[kBand7], 3 + 2) << c.countHigh;
  }
  EXPECT_EQ(log[0].qso.points, 3);
  EXPECT_EQ(others["MULT"][0].points, 2) << "the records are not settled by the station";
}

// RUN and MULT were apart for a while and each logged some stations the other had (by call without a
// portable suffix, on a band, and with MODE by mode group, AM in none); two QSOs of JA1DEF came in
// the same minute, and only RUN's holds the multiplier QQ. Whichever position counts, and in
// whatever order the QSOs come to it, the station's figures settle them as the converter's merged log
// does: the later is the station's duplicate (no QSO, no points, no multiplier), the name of the
// position orders one minute (MULT before RUN), and with COUNTHIGH a CW and a phone QSO of a call at
// the two positions keep the higher points. The claim is the converter's on either position's files.
TEST(StationFigures, DuplicatesAcrossPositionsCountOnceInAnyOrderAtEveryPosition) {
  MultiplierList list;
  parseMultiplierList(list, "NON-AJA\nABC        Alpha\n99X        Beta\nQQ         Gamma\nend of file\n");
  Settings s;
  s.cut = 0;
  s.pt[kBand7][kModeCw] = 3;
  s.pt[kBand7][kModeSsb] = 2;
  const RuleSwitches sw;
  auto at = [&](int time, const char* call, int band, int mode, const char* exchange) {
    QsoRecord q = qso(exchange, band, call, mode);
    q.month = 11;
    q.day = 3;
    q.time = static_cast<std::int16_t>(time);
    q.points = static_cast<std::uint8_t>(s.pt[q.band][q.mode]);
    return q;
  };
  // Each log as its logger left it: the multiplier marked on the position's first QSO of it on a band.
  auto marked = [](std::vector<QsoRecord> log) {
    std::set<std::pair<int, std::string>> seen;
    for (QsoRecord& q : log) q.newMulti = seen.insert({q.band, exchangeText(q)}).second ? 1 : 0;
    return log;
  };
  const std::vector<QsoRecord> run = marked({at(1230, "JA1ABC", kBand7, kModeCw, "ABC"),
                                             at(1232, "JA1DEF", kBand7, kModeCw, "QQ"),
                                             at(1234, "JA1AAA", kBand7, kModeCw, "99X"),
                                             at(1236, "JA1ABC", kBand3_5, kModeCw, "ABC"),
                                             at(1240, "JA1XYZ", kBand7, kModeSsb, "ABC")});
  const std::vector<QsoRecord> mult = marked({at(1231, "JA1ABC/1", kBand7, kModeCw, "ABC"),
                                              at(1232, "JA1DEF", kBand7, kModeCw, "ABC"),
                                              at(1235, "JA1AAA", kBand7, kModeSsb, "99X"),
                                              at(1241, "JA1XYZ", kBand7, kModeAm, "ABC"),
                                              at(1242, "JA1XYZ", kBand7, kModeCw, "ABC")});
  struct Case {
    bool mode, countHigh;
    int qsos, points;   // of the station, its multipliers ABC and 99X on 7 MHz, ABC on 3.5 MHz
  };
  const Case cases[] = {
      {false, false, 5, 3 + 3 + 3 + 1 + 2},                   // JA1AAA SSB and JA1XYZ CW are duplicates too
      {true, false, 7, 3 + 3 + 3 + 2 + 1 + 2 + 3},
      {true, true, 7, 3 + 3 + 3 + 1 + 3},                      // the pairs keep 3 each
  };
  for (const Case& c : cases) {
    s.mode = c.mode;
    s.countHigh = c.countHigh;
    const std::string name = std::string(c.mode ? "MODE" : "") + (c.countHigh ? " COUNTHIGH" : "");
    // The converter's claim on each position's files (its own log, the other's beside it).
    RunSettings rs;
    rs.cut = rs.lcut = 0;
    rs.modeRule = c.mode;
    rs.countHigh = c.countHigh;
    const std::string runBytes = test::logBytes(run), multBytes = test::logBytes(mult);
    auto converterClaim = [&](const std::vector<StationPart>& parts) {
      const StationLog merged = mergeStationLog(rs, parts);
      const QsoPositions positions = stationQsoPositions(parts, merged);
      return planExport(rs, LogFileQsos(merged.logBytes, merged.memoBytes), {}, &positions).claimed;
    };
    const ScoreSheet claim = converterClaim({{"RUN", runBytes, {}}, {"MULT", multBytes, {}}});
    EXPECT_EQ(converterClaim({{"MULT", multBytes, {}}, {"RUN", runBytes, {}}}), claim) << name << ": on MULT's files";
    EXPECT_EQ(scoreTotals(claim).qsos, c.qsos) << name;
    EXPECT_EQ(scoreTotals(claim).points, c.points) << name;
    EXPECT_EQ(scoreTotals(claim).multipliers, 3) << name << ": QQ only on RUN's JA1DEF, MULT's of that minute counts";

    // At each position, the QSOs booked in several orders: all at start; the other's one by one in a
    // shuffled order between the own QSOs as they are logged, one of them first as it was before a
    // change, and one deleted and sent again; the own log followed after edit mode.
    for (const std::string& here : {std::string("RUN"), std::string("MULT")}) {
      s.netName = here;
      const std::vector<QsoRecord>& ownRecords = here == "RUN" ? run : mult;
      const std::string there = here == "RUN" ? "MULT" : "RUN";
      const std::map<std::string, std::vector<QsoRecord>> others{{there, here == "RUN" ? mult : run}};
      LogNodes ownLog;
      for (const QsoRecord& q : ownRecords) ownLog.push_back({q});
      for (int order = 0; order < 8; ++order) {
        const std::string step = name + " at " + here + ", order " + std::to_string(order);
        StationFigures f;
        LogNodes logged;
        if (order == 0) {
          rebookStation(f, list, s, sw, ownLog, others);
          logged = ownLog;
        } else {
          rebookStation(f, list, s, sw, {}, {});
          std::vector<QsoRecord> coming = others.at(there);
          std::mt19937 random(static_cast<unsigned>(order));
          std::shuffle(coming.begin(), coming.end(), random);
          QsoRecord before = coming.front();
          before.mode = kModeSsb;
          setField(before.exchange, "99X");
          bookStationQso(f, s, sw, there, before);
          std::size_t own = 0;
          for (std::size_t k = 0; k < coming.size(); ++k) {
            if (k == 0) unbookStationQso(f, s, sw, there, before);
            bookStationQso(f, s, sw, there, coming[k]);
            if (k == 2) {
              unbookStationQso(f, s, sw, there, coming[1]);
              bookStationQso(f, s, sw, there, coming[1]);
            }
            if (order % 2 == 1 && own < ownLog.size() && random() % 2 == 0) {
              logged.push_back(ownLog[own++]);
              bookOwnQso(f, s, sw, logged.back().qso);
            }
          }
          for (; own < ownLog.size(); ++own) logged.push_back(ownLog[own]);
          followOwnLog(f, s, sw, logged);
        }
        EXPECT_EQ(stationClaimedSheet(f, s, sw), claim) << step;
        MultiplierList replayList = list;
        EXPECT_EQ(stationClaimReplay(replayList, s, sw, logged, others), claim) << step << ": replayed";
      }
    }
  }
}

// The "Multipliers Info" line of an own QSO as the station has it: the bands another position worked
// its multiplier on are marked, and it is not new where another position logged it on the QSO's band
// first, as long as that position's QSO is there.
TEST(StationFigures, MultipliersInfoOfAnOwnQsoCountsTheOtherPositions) {
  MultiplierList own;
  parseMultiplierList(own, "NON-AJA\nABC        Alpha\n99X        Beta\nend of file\n");
  resetMultiplierTables(own);
  Settings s;
  s.cut = 0;
  const RuleSwitches sw;
  LogNodes log;
  for (const char* exchange : {"ABC", "99X"}) {
    log.push_back({qso(exchange, kBand1_9, "JA1AAA")});
    log.back().qso.time = 2110;
    markMultiplier(own, s, sw, log.back().qso);   // as the position booked it: new
  }
  QsoRecord abc1_9 = qso("ABC", kBand1_9, "JA2BBB"), abc3_5 = qso("ABC", kBand3_5, "JA2BBB");
  abc1_9.time = 2105;
  abc3_5.time = 2120;
  StationFigures f;
  rebookStation(f, own, s, sw, log, {});
  bookStationQso(f, s, sw, "MULT", abc1_9);
  bookStationQso(f, s, sw, "MULT", abc3_5);
  auto line = [&](const QsoRecord& q) { return stationMultiplierInfo(f, s, sw, q, multiplierInfo(own, s, sw, q)); };
  const MultiplierInfo abc = line(log[0].qso);
  EXPECT_FALSE(abc.newMultiplier) << "MULT has ABC on 1.9 MHz";
  EXPECT_TRUE(abc.worked[kBand1_9]);
  EXPECT_TRUE(abc.worked[kBand3_5]) << "worked on 3.5 MHz at MULT only";
  EXPECT_FALSE(abc.worked[kBand7]);
  const MultiplierInfo beta = line(log[1].qso);
  EXPECT_TRUE(beta.newMultiplier);
  EXPECT_FALSE(beta.worked[kBand3_5]);
  EXPECT_TRUE(multiplierInfo(own, s, sw, log[0].qso).newMultiplier) << "the position's own line unchanged";
  unbookStationQso(f, s, sw, "MULT", abc1_9);
  EXPECT_TRUE(line(log[0].qso).newMultiplier) << "MULT's QSO on 1.9 MHz gone";
  EXPECT_TRUE(line(log[0].qso).worked[kBand3_5]);
  QsoRecord later = abc1_9;
  later.time = 2111;
  bookStationQso(f, s, sw, "MULT", later);
  EXPECT_TRUE(line(log[0].qso).newMultiplier) << "MULT worked ABC on 1.9 MHz after the position did";
  EXPECT_TRUE(line(log[0].qso).worked[kBand1_9]);
}

// The rates count a QSO of another position that comes while it is new, not one that comes late (a
// catch-up after a partition), among the own QSOs by time, over midnight; an own QSO deleted in edit
// mode leaves the station's rates as it leaves the position's.
TEST(StationFigures, RatesCountTheStationsNewQsosAmongTheOwn) {
  StationFigures f;
  RateHistory own;
  QsoRecord late = qso("ABC", kBand7, "JA9ZZZ");
  late.time = 1158;   // two minutes before the clock's 12:00
  stationQsoCame(f, late, 1200, 12 * 3600);
  EXPECT_EQ(stationRates(f, own).rate10, 0.0);
  recordRate(own, 0, 86395);   // the own QSO logged at 23:59:55, the others after 00:00
  // Nine more, a minute apart, by turns another position's and the own.
  for (int i = 0; i < 9; ++i) {
    QsoRecord q = qso("ABC", kBand7, "JA1AAA");
    q.time = 1;
    if (i % 2 == 0) stationQsoCame(f, q, 1, 60 + 60 * i);
    else recordRate(own, own.logged.size(), 60 + 60 * i);
  }
  const RateHistory ten = stationRates(f, own);
  EXPECT_DOUBLE_EQ(ten.rate10, 10.0 / (540 + 5) * 3600.0) << "from 23:59:55 to the tenth at 00:09:00";
  EXPECT_DOUBLE_EQ(own.rate10, 0.0) << "the position's own: five QSOs";
  rateQsoDeleted(own, 1);
  EXPECT_DOUBLE_EQ(stationRates(f, own).rate10, 0.0) << "nine QSOs left";
  recordRate(own, own.logged.size(), 600);
  EXPECT_DOUBLE_EQ(stationRates(f, own).rate10, 10.0 / (600 + 5) * 3600.0);
}

}  // namespace
}  // namespace tarn
