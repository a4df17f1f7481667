#include "rules/statistics.h"

#include <gtest/gtest.h>

#include <random>

#include "checks_fixture.h"
#include "rules/dupe_check.h"
#include "rules/multiplier_bookings.h"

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
      QsoRecord* partner = r.countHighPartner ? &b.nodes[*r.countHighPartner].qso : nullptr;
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

// A log held as its file would be after each change in place: the changed record, then the records
// the rebooking settled anew, written back. Every figure must equal a replay of that file.
struct RebookBench : CheckBench {
  MultiplierBookings bookings;
  std::vector<QsoRecord> file;

  LogFigures figures() {
    return LogFigures{statistics, multipliers, bookings, dupes.index, nodes, settings, ruleSwitches};
  }
  void replay() {
    recomputeStatistics(statistics, multipliers, dupes.index, nodes, settings, ruleSwitches, &bookings);
    file.clear();
    for (const LogNode& n : nodes) file.push_back(n.qso);
  }
  // A QSO logged: booked as the main loop books it, then appended to the log and its file.
  void book(QsoRecord q) {
    bookMultiplier(bookings, multipliers, settings, ruleSwitches, nodes.size(), q);
    const DupeCheckResult r = checkDuplicate(dupes.index, nodes, q, settings.mode, settings.countHigh);
    QsoRecord* partner = r.countHighPartner ? &nodes[*r.countHighPartner].qso : nullptr;
    countQso(statistics, settings, q, settings.countHigh ? partner : nullptr);
    storeNode(nodes.emplace_back(), q);
    file.push_back(q);
    // The partner's new points stay in memory until the next full rewrite; the model's file takes them
    // so that it stands for the log the changes start from.
    if (partner != nullptr) file[*r.countHighPartner] = *partner;
  }
  // Record k changed in place to q; the positions the rebooking settled besides k.
  std::vector<std::size_t> change(std::size_t k, const QsoRecord& q) {
    const QsoRecord was = nodes[k].qso;
    storeNode(nodes[k], q);
    std::vector<std::size_t> settled;
    EXPECT_TRUE(rebookChangedQso(figures(), k, was, settled)) << "booked again, not replayed";
    file[k] = nodes[k].qso;
    for (std::size_t p : settled) file[p] = nodes[p].qso;
    return settled;
  }
  void expectAsReplayedFromTheFile() {
    LogNodes fresh;
    for (const QsoRecord& q : file) storeNode(fresh.emplace_back(), q);
    Statistics stats;
    MultiplierList list = multipliers;   // the open list keeps the entries it took in
    DupeIndex index;
    recomputeStatistics(stats, list, index, fresh, settings, ruleSwitches);
    EXPECT_EQ(stats, statistics);
    EXPECT_EQ(list.bandMultCount, multipliers.bandMultCount);
    EXPECT_EQ(list.prefWorked, multipliers.prefWorked);
    EXPECT_EQ(list.variantWorked, multipliers.variantWorked);
    for (std::size_t i = 0; i < list.table.size(); ++i) {
      ASSERT_EQ(list.table[i].name, multipliers.table[i].name) << i;
      ASSERT_EQ(list.table[i].worked, multipliers.table[i].worked) << i;
    }
    for (std::size_t i = 0; i < fresh.size(); ++i)
      ASSERT_EQ(fresh[i].qso, nodes[i].qso) << "record " << i << ": the file holds what the logger settled";
    // The duplicate answers of the index that followed the changes, for every call on every band used.
    for (const LogNode& n : fresh) {
      for (int band : {kBand7, kBand14, kBand18}) {
        QsoRecord probe = n.qso;
        probe.band = static_cast<std::uint8_t>(band);
        const DupeCheckResult a = checkDuplicate(dupes.index, nodes, probe, settings.mode, settings.countHigh);
        const DupeCheckResult b = checkDuplicate(index, fresh, probe, settings.mode, settings.countHigh);
        ASSERT_EQ(a.duplicate, b.duplicate);
        ASSERT_EQ(a.workedOtherBand, b.workedOtherBand);
        ASSERT_EQ(a.previous, b.previous);
        ASSERT_EQ(a.countHighPartner, b.countHighPartner);
        const DupeCheckResult e = checkDuplicateInEdit(dupes.index, nodes, probe, 3, settings.mode);
        const DupeCheckResult f = checkDuplicateInEdit(index, fresh, probe, 3, settings.mode);
        ASSERT_EQ(e.duplicate, f.duplicate);
        ASSERT_EQ(e.previous, f.previous);
      }
    }
  }
};

// Random changes in place of call, exchange, band, mode and points under the rules that decide what a
// change reaches (COUNTHIGH partners, local points and multiplier checks, the open list that grows,
// -NC, the variants' prefecture numbers): after each one every figure is the replay's.
TEST(RebookChangedQso, EqualsAReplayAfterEveryChange) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    bool openList = false;
    bool noMultiplierCheck = false;
    ContestVariant variant = ContestVariant::kNormal;
    bool alphaPoints = false;
  };
  const Case cases[] = {
      {"default rules", {}},
      {"COUNTHIGH and MODE", {{"MODE", "ON"}, {"COUNTHIGH", "ON"}, {"PT7", "3211"}, {"LPT14", "4321"}, {"LOCAL", "20"}}},
      {"MODE alone", {{"MODE", "ON"}}},
      {"COUNTHIGH, MODE and ALPHAPT", {{"MODE", "ON"}, {"COUNTHIGH", "ON"}, {"PT14", "2345"}}, false, false,
       ContestVariant::kNormal, true},
      {"local points, LMULCK OFF", {{"LOCAL", "10"}, {"LPT7", "5555"}, {"LMULCK", "OFF"}}},
      {"UNLISTEDMULTI", {{"UNLISTEDMULTI", "ON"}}},
      {"open list", {{"UNDEFMULTI", "ON"}}, true},
      {"-NC", {}, false, true},
      {"-FD", {{"MODE", "ON"}, {"COUNTHIGH", "ON"}}, false, false, ContestVariant::kFd},
  };
  const char* calls[] = {"JA1ABC", "JA1ABC/3", "JR2XYZ", "7K1/JA1ABC", "JH1QQQ", "JE1XX"};
  const char* exchanges[] = {"100110H", "101M", "2004P", "1001L", "10M", "9999H", "#1", "#100110", "20P"};
  const int bands[] = {kBand7, kBand14, kBand18};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RebookBench b;
    for (const auto& [keyword, value] : c.settings) set(b.settings, keyword, value);
    if (c.alphaPoints) {
      b.settings.alphaPt = true;
      b.settings.charPoints['H' - '0'] = 7;
      b.settings.charPoints['M' - '0'] = 4;
    }
    if (c.openList) openMultiplierList(b.multipliers);
    b.ruleSwitches.multiplierCheck = !c.noMultiplierCheck;
    b.ruleSwitches.contestVariant = c.variant;
    std::mt19937 rng(23);
    auto pick = [&rng](const auto& from) { return from[rng() % std::size(from)]; };
    // Twenty QSOs loaded and replayed, twenty more logged one by one as the main loop books them.
    for (int i = 0; i < 20; ++i) {
      QsoRecord& q = b.log(pick(calls), pick(bands), static_cast<int>(rng() % 4), pick(exchanges));
      q.points = static_cast<std::uint8_t>(rng() % 4);
    }
    b.replay();
    for (int i = 0; i < 20; ++i) {
      QsoRecord q = typed(pick(calls), pick(bands), static_cast<int>(rng() % 4), pick(exchanges));
      q.points = static_cast<std::uint8_t>(rng() % 4);
      b.book(q);
    }
    ASSERT_TRUE(bookingsStand(b.bookings, b.nodes.size()));
    b.expectAsReplayedFromTheFile();
    int moved = 0;
    for (int step = 0; step < 150; ++step) {
      SCOPED_TRACE(step);
      const std::size_t k = rng() % b.nodes.size();
      QsoRecord q = b.nodes[k].qso;
      switch (rng() % 5) {
        case 0: setField(q.call, pick(calls)); break;
        case 1: setField(q.exchange, pick(exchanges)); break;
        case 2: q.band = static_cast<std::uint8_t>(pick(bands)); break;
        case 3: q.mode = static_cast<std::uint8_t>(rng() % 4); break;
        default:
          setField(q.exchange, pick(exchanges));
          q.points = static_cast<std::uint8_t>(rng() % 4);
          break;
      }
      if (c.openList && rng() % 4 == 0) setField(q.exchange, "X" + std::to_string(step));   // a new entry
      moved += !b.change(k, q).empty();
      b.expectAsReplayedFromTheFile();
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(moved, 0) << "changes that settled other QSOs anew came up";
  }
}

// The mark of a multiplier moves to the next QSO that books it when the first one is changed away,
// and back when it returns; the QSO that took it over is among those to write back.
TEST(RebookChangedQso, FirstMarkMovesToTheNextQso) {
  RebookBench b;
  resetMultiplierTables(b.multipliers);
  b.log("JA1AAA", kBand7, kModeCw, "100110H");
  b.log("JA1BBB", kBand7, kModeCw, "2004P");
  b.log("JA1CCC", kBand7, kModeCw, "100110M");
  b.replay();
  ASSERT_EQ(b.nodes[0].qso.newMulti, 1);
  ASSERT_EQ(b.nodes[2].qso.newMulti, 0);
  QsoRecord q = b.nodes[0].qso;
  setField(q.exchange, "1001L");
  EXPECT_EQ(b.change(0, q), (std::vector<std::size_t>{2}));
  EXPECT_EQ(b.nodes[0].qso.newMulti, 1);   // a new multiplier of its own
  EXPECT_EQ(b.nodes[2].qso.newMulti, 1);   // 100110 is now first worked here
  EXPECT_EQ(b.multipliers.bandMultCount[kBand7], 3u);
  b.expectAsReplayedFromTheFile();
  setField(q.exchange, "100110H");
  EXPECT_EQ(b.change(0, q), (std::vector<std::size_t>{2}));
  EXPECT_EQ(b.nodes[2].qso.newMulti, 0);
  EXPECT_EQ(b.multipliers.bandMultCount[kBand7], 2u);
  b.expectAsReplayedFromTheFile();
}

// COUNTHIGH with MODE: moving the CW QSO of a pair to another band gives its SSB partner the points
// back; the partner is among those to write back.
TEST(RebookChangedQso, CountHighPartnerFollowsTheChange) {
  RebookBench b;
  set(b.settings, "MODE", "ON");
  set(b.settings, "COUNTHIGH", "ON");
  set(b.settings, "PT7", "3211");   // SSB 3, CW 2
  resetMultiplierTables(b.multipliers);
  b.log("JA1AAA", kBand7, kModeCw);
  b.log("JA1AAA", kBand7, kModeSsb);
  b.replay();
  ASSERT_EQ(b.nodes[0].qso.points, 0);   // the SSB QSO scores higher
  ASSERT_EQ(b.nodes[1].qso.points, 3);
  QsoRecord q = b.nodes[1].qso;
  q.band = kBand14;
  EXPECT_EQ(b.change(1, q), (std::vector<std::size_t>{0}));
  EXPECT_EQ(b.nodes[0].qso.points, 2);
  b.expectAsReplayedFromTheFile();
}

// Bookings that missed a QSO do not stand: the rebooking refuses and leaves everything as it was.
TEST(RebookChangedQso, RefusesBookingsThatMissedAQso) {
  RebookBench b;
  resetMultiplierTables(b.multipliers);
  b.log("JA1AAA", kBand7, kModeCw);
  b.replay();
  b.log("JA1BBB", kBand7, kModeCw);   // appended without booking
  const Statistics before = b.statistics;
  const QsoRecord was = b.nodes[0].qso;
  setField(b.nodes[0].qso.exchange, "2004P");
  std::vector<std::size_t> settled;
  EXPECT_FALSE(rebookChangedQso(b.figures(), 0, was, settled));
  EXPECT_EQ(b.statistics, before);
  EXPECT_TRUE(settled.empty());
}

std::int32_t at(int h, int m, int sec = 0) { return h * 3600 + m * 60 + sec; }

// The QSOs logged one after another at the end of a log.
void logAt(RateHistory& r, std::int32_t t) { recordRate(r, r.firstLogged + r.logged.size(), t); }

TEST(RecordRate, FirstNineTenthAndMidnight) {
  RateHistory r;
  for (int i = 0; i < 9; ++i) {
    logAt(r, at(12, i));
    EXPECT_EQ(r.rate10, 0.0) << i;
  }
  logAt(r, at(12, 9));
  EXPECT_DOUBLE_EQ(r.rate10, 10.0 / 540 * 3600);
  EXPECT_EQ(r.rate100, 0.0);

  RateHistory exact;
  logAt(exact, at(23, 58));
  for (int i = 0; i < 8; ++i) logAt(exact, at(23, 59));
  logAt(exact, at(0, 2));
  EXPECT_DOUBLE_EQ(exact.rate10, 150.0);   // 23:58:00 .. 00:02:00 is 240 s

  RateHistory same;
  for (int i = 0; i < 10; ++i) logAt(same, at(10, 0));
  EXPECT_DOUBLE_EQ(same.rate10, 36000.0);   // a difference of 0 counts as 1 s

  RateHistory h;
  for (int i = 0; i < 100; ++i) logAt(h, at(8, 0) + i * 36);
  EXPECT_EQ(h.index, 1);
  EXPECT_DOUBLE_EQ(h.rate100, 100.0 / (99 * 36) * 3600);
  EXPECT_DOUBLE_EQ(h.rate10, 10.0 / (9 * 36) * 3600);
  logAt(h, at(8, 0) + 100 * 36);   // slot 1 again: the oldest is now the second QSO
  EXPECT_DOUBLE_EQ(h.rate100, 100.0 / (99 * 36) * 3600);
  EXPECT_EQ(h.index, 2);
}

// After a deletion or an insertion the ring and both rates are those of the log as it now is: five QSOs
// read from the file, then `logged` QSOs logged since start a minute apart, the newest after a pause
// of ten minutes more.
TEST(RecordRate, FollowsDeletionsAndInsertions) {
  struct Case {
    const char* name;
    int logged;
    bool insert;
    std::size_t position;
    int recordTime;        // of an inserted QSO
    double rate10, rate100;
    std::size_t firstLogged;
  };
  const double perHour = 3600.0;
  const Case cases[] = {
      {"nothing changed", 12, false, 99, 0, 10 / 1140.0 * perHour, 0, 5},
      {"a QSO read from the file deleted", 12, false, 2, 0, 10 / 1140.0 * perHour, 0, 4},
      {"the newest deleted", 12, false, 16, 0, 10 / 540.0 * perHour, 0, 5},
      {"one of the last ten deleted", 12, false, 10, 0, 10 / 1200.0 * perHour, 0, 5},
      {"nine left", 10, false, 5, 0, 0, 0, 5},
      {"the 101st newest comes back", 101, false, 55, 0, 10 / 1140.0 * perHour, 100 / 6600.0 * perHour, 5},
      {"inserted before the newest", 12, true, 16, 1210, 10 / 1080.0 * perHour, 0, 5},
      {"inserted before the first logged", 12, true, 5, 1150, 10 / 1140.0 * perHour, 0, 5},
      {"inserted among the QSOs read from the file", 12, true, 3, 1210, 10 / 1140.0 * perHour, 0, 6},
      {"inserted with none logged since start", 0, true, 2, 1210, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RateHistory r;
    for (int i = 0; i < c.logged; ++i) recordRate(r, 5 + static_cast<std::size_t>(i), at(12, 0) + 60 * i + (i + 1 == c.logged ? 600 : 0));
    if (c.insert) rateQsoInserted(r, c.position, c.recordTime);
    else rateQsoDeleted(r, c.position);
    EXPECT_DOUBLE_EQ(r.rate10, c.rate10);
    EXPECT_DOUBLE_EQ(r.rate100, c.rate100);
    EXPECT_EQ(r.firstLogged, c.firstLogged);
    // The ring itself is the one those QSOs leave when logged one after another.
    RateHistory fresh;
    for (std::int32_t t : r.logged) logAt(fresh, t);
    EXPECT_EQ(r.slots, fresh.slots);
    EXPECT_EQ(r.index, fresh.index);
  }
}

}  // namespace
}  // namespace tarn
