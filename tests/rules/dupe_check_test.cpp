#include "rules/dupe_check.h"

#include <gtest/gtest.h>

#include <random>

#include "checks_fixture.h"
#include "base/sjis.h"

namespace tarn {
namespace {

TEST(CheckDuplicate, KeysBandsAndModes) {
  CheckBench b;
  b.log("JA1ABC", kBand7, kModeCw, "100110H");
  b.log("JR2XYZ", kBand14, kModeSsb, "2004M");
  struct Case {
    const char* call;
    int band, mode;
    bool modeRule;
    bool duplicate, otherBand;
  };
  const Case cases[] = {
      {"JA1ABC", kBand7, kModeCw, false, true, false},
      {"JA1ABC/1", kBand7, kModeCw, false, true, false},    // portable suffix dropped
      {"JA1ABC/1", kBand14, kModeCw, false, false, true},
      {"7K1/JA1ABC", kBand7, kModeCw, false, false, false},  // slash at position 4: a different key
      {"JA1ABC", kBand7, kModeSsb, false, true, false},      // without MODE any mode is a duplicate
      {"JA1ABC", kBand7, kModeSsb, true, false, true},       // CW against phone
      {"JA1ABC", kBand7, kModeFm, true, false, true},
      {"JA1ABC", kBand7, kModeAm, true, true, false},        // AM is not in the phone group
      {"JA1AB", kBand7, kModeCw, false, false, false},
  };
  for (const Case& c : cases) {
    const DupeCheckResult r =
        checkDuplicate(b.dupes.index, b.nodes, typed(c.call, c.band, c.mode), c.modeRule, false);
    EXPECT_EQ(r.duplicate, c.duplicate) << c.call << " band " << c.band << " mode " << c.mode;
    EXPECT_EQ(r.workedOtherBand, c.otherBand) << c.call << " band " << c.band << " mode " << c.mode;
    EXPECT_EQ(r.previous, r.duplicate ? 0 : 1) << c.call;   // the duplicate, else the last node
  }
  EXPECT_EQ(earlierExchange(b.dupes.index, b.nodes, typed("JA1ABC/1", kBand14, kModeCw)).substr(0, 7), "100110H");
  EXPECT_EQ(earlierExchange(b.dupes.index, b.nodes, typed("JA9ZZZ", kBand14, kModeCw)), "");
}

TEST(CheckDuplicate, EmptyLogAndCountHighPartner) {
  CheckBench b;
  DupeCheckResult r = checkDuplicate(b.dupes.index, b.nodes, typed("JA1ABC", kBand7, kModeCw), true, true);
  EXPECT_FALSE(r.duplicate);
  EXPECT_EQ(r.previous, std::nullopt);
  b.log("JA1ABC", kBand7, kModeCw);
  b.log("JA1ABC", kBand14, kModeSsb);
  r = checkDuplicate(b.dupes.index, b.nodes, typed("JA1ABC", kBand7, kModeSsb), true, true);
  EXPECT_FALSE(r.duplicate);
  EXPECT_EQ(r.countHighPartner, 0);
  r = checkDuplicate(b.dupes.index, b.nodes, typed("JA1ABC", kBand7, kModeSsb), true, false);
  EXPECT_EQ(r.countHighPartner, std::nullopt);
  // The first duplicate in log order stops the walk.
  b.log("JA1ABC", kBand7, kModeSsb);
  b.log("JA1ABC", kBand7, kModeSsb);
  r = checkDuplicate(b.dupes.index, b.nodes, typed("JA1ABC", kBand7, kModeFm), true, true);
  EXPECT_TRUE(r.duplicate);
  EXPECT_EQ(r.previous, 2);
}

// The walk as the operator's log defines it, without the index.
DupeCheckResult walk(const LogNodes& nodes, const QsoRecord& q, bool modeRule, bool countHigh) {
  DupeCheckResult r;
  const std::string key = dupeKey(q);
  for (std::size_t p = 0; p < nodes.size(); ++p) {
    r.previous = p;
    if (dupeCall(nodes[p]) != key) continue;
    const QsoRecord& o = nodes[p].qso;
    if (o.band != q.band) {
      r.workedOtherBand = true;
      continue;
    }
    if (modeRule && ((o.mode == kModeCw && isPhoneGroup(modeOf(q))) || (q.mode == kModeCw && isPhoneGroup(modeOf(o))))) {
      r.workedOtherBand = true;
      if (countHigh) r.countHighPartner = p;
      continue;
    }
    r.duplicate = true;
    break;
  }
  return r;
}

TEST(CheckDuplicate, IndexGivesTheWalksAnswersAsTheLogChanges) {
  CheckBench b;
  std::mt19937 rng(7);
  const char* calls[] = {"JA1ABC", "JA1ABC/2", "JR3XYZ", "7K1/JA1ABC", "JH1AAA", "JH1AAA/QRP", "JE1B"};
  auto random = [&] {
    return typed(calls[rng() % 7], static_cast<int>(rng() % 4), static_cast<int>(rng() % 4));
  };
  for (int step = 0; step < 400; ++step) {
    const QsoRecord q = random();
    for (bool modeRule : {false, true}) {
      const DupeCheckResult fast = checkDuplicate(b.dupes.index, b.nodes, q, modeRule, true);
      const DupeCheckResult slow = walk(b.nodes, q, modeRule, true);
      ASSERT_EQ(fast.duplicate, slow.duplicate) << step;
      ASSERT_EQ(fast.workedOtherBand, slow.workedOtherBand) << step;
      ASSERT_EQ(fast.previous, slow.previous) << step;
      ASSERT_EQ(fast.countHighPartner, slow.countHighPartner) << step;
    }
    if (step % 50 == 49) {
      // Edit mode deletes a QSO and changes another one in place, then rebuilds the index.
      b.nodes.erase(b.nodes.begin() + static_cast<long>(rng() % b.nodes.size()));
      storeNode(b.nodes[rng() % b.nodes.size()], random());
      if (step % 100 == 49) rebuildDupeIndex(b.dupes.index, b.nodes);
    } else {
      b.nodes.emplace_back();
      storeNode(b.nodes.back(), q);
    }
  }
}

// The index built for a whole log has room for the QSOs logged next: the first of them does not move
// every link of the log.
TEST(CheckDuplicate, IndexBuiltForALogTakesTheNextQsosWithoutMovingItsLinks) {
  LogNodes nodes;
  for (int i = 0; i < 1000; ++i) storeNode(nodes.emplace_back(), typed(("JA" + std::to_string(i)).c_str(), 2, 0));
  DupeIndex index;
  rebuildDupeIndex(index, nodes);
  const DupeIndex::Link* links = index.links.data();
  for (int i = 0; i < 100; ++i) {
    storeNode(nodes.emplace_back(), typed(("JR" + std::to_string(i)).c_str(), 2, 0));
    EXPECT_FALSE(checkDuplicate(index, nodes, typed("JA1ZZZ", 2, 0), false, false).duplicate);
  }
  EXPECT_EQ(index.links.size(), nodes.size());
  EXPECT_EQ(index.links.data(), links) << "the links were copied when the log grew";
}

TEST(CheckDuplicate, EditModeSkipsTheEditedQsoAndComparesModesExactly) {
  CheckBench b;
  b.log("JA1ABC", kBand7, kModeCw);
  b.log("JR3XYZ", kBand7, kModeCw);
  b.log("JA1ABC", kBand7, kModeAm);
  DupeCheckResult r = checkDuplicateInEdit(b.dupes.index, b.nodes, typed("JA1ABC", kBand7, kModeCw), 0, false);
  EXPECT_TRUE(r.duplicate);   // record 2, any mode without MODE
  EXPECT_EQ(r.previous, 2);
  r = checkDuplicateInEdit(b.dupes.index, b.nodes, typed("JA1ABC", kBand7, kModeCw), 0, true);
  EXPECT_FALSE(r.duplicate);  // AM is another mode
  EXPECT_FALSE(r.workedOtherBand);
  r = checkDuplicateInEdit(b.dupes.index, b.nodes, typed("JA1ABC", kBand7, kModeSsb), 1, true);
  EXPECT_FALSE(r.duplicate);
  r = checkDuplicateInEdit(b.dupes.index, b.nodes, typed("JA1ABC", kBand7, kModeAm), 0, true);
  EXPECT_TRUE(r.duplicate);
}

// Nodes changed in place move between chains; keys whose last node left are taken out of the table
// while many keys share runs of slots: every answer stays that of an index built from the log.
TEST(CheckDuplicate, RelinkedNodesAnswerAsARebuiltIndex) {
  CheckBench b;
  for (int i = 0; i < 300; ++i) b.log("JA" + std::to_string(i), kBand7 + i % 2, i % 3 == 0 ? kModeCw : kModeSsb);
  rebuildDupeIndex(b.dupes.index, b.nodes);
  auto expectAsRebuilt = [&b] {
    DupeIndex fresh;
    rebuildDupeIndex(fresh, b.nodes);
    EXPECT_EQ(b.dupes.index.keys, fresh.keys);
    for (int i = 0; i < 300; ++i) {
      for (int band : {kBand7, kBand14}) {
        const QsoRecord probe = typed("JA" + std::to_string(i), band, kModeCw);
        const DupeCheckResult mine = checkDuplicateBefore(b.dupes.index, b.nodes.size(), probe, true, true);
        const DupeCheckResult built = checkDuplicateBefore(fresh, b.nodes.size(), probe, true, true);
        ASSERT_EQ(mine.duplicate, built.duplicate) << i;
        ASSERT_EQ(mine.workedOtherBand, built.workedOtherBand) << i;
        ASSERT_EQ(mine.previous, built.previous) << i;
        ASSERT_EQ(mine.countHighPartner, built.countHighPartner) << i;
        ASSERT_EQ(keyPositionsOnBand(b.dupes.index, dupeKey(probe), bandOf(probe)), keyPositionsOnBand(fresh, dupeKey(probe), bandOf(probe)));
      }
    }
  };
  // Every other call becomes JA7 (its key keeps one chain of 150 nodes), then half of them JA0 again.
  for (std::size_t k = 1; k < 300; k += 2) {
    const QsoRecord was = b.nodes[k].qso;
    setField(b.nodes[k].qso.call, "JA7");
    relinkDupeIndex(b.dupes.index, b.nodes, k, was);
  }
  expectAsRebuilt();
  for (std::size_t k = 1; k < 300; k += 4) {
    const QsoRecord was = b.nodes[k].qso;
    setField(b.nodes[k].qso.call, "JA0");
    b.nodes[k].qso.band = kBand14;
    relinkDupeIndex(b.dupes.index, b.nodes, k, was);
  }
  expectAsRebuilt();
}

TEST(PartialCheck, MatchingRules) {
  struct Case {
    PartialKind kind;
    const char* call;
    const char* exchange;
    const char* nodeCall;
    const char* nodeExchange;
    bool match;
  };
  const Case cases[] = {
      {PartialKind::kCall, "JA1", "", "JA1ABC", "", true},
      {PartialKind::kCall, "JA1", "", "7J1JA1", "", true},
      {PartialKind::kCall, "JA1*", "", "7J1JA1", "", false},
      {PartialKind::kCall, "JA1*", "", "JA1ABC", "", true},
      {PartialKind::kCall, ".A#*", "", "JA1ABC", "", true},
      {PartialKind::kCall, ".A#*", "", "JR1ABC", "", false},
      {PartialKind::kCall, "J#1", "", "JA1ABC", "", false},   // no "?" or "*": literal substring
      {PartialKind::kCall, "J#1", "", "7J#1", "", true},
      {PartialKind::kCall, "J?1", "", "JA1ABC", "", true},
      {PartialKind::kCall, "", "", "JA1ABC", "", false},
      {PartialKind::kExchange, "", "0011", "JA1ABC", "100110H", true},
      {PartialKind::kExchange, "", "10#*", "JA1ABC", "100110H", true},
      {PartialKind::kExchange, "", "2#*", "JA1ABC", "100110H", false},
      {PartialKind::kExchange, "", "H", "JA1ABC", "1001 H", false},   // the node's first word only
      {PartialKind::kExchange, "", "100110H0000X", "JA1ABC", "100110H0000", true},  // cut to 10
      {PartialKind::kExchange, "", "", "JA1ABC", "100110H", false},
      {PartialKind::kPattern, "J  A", "", "JR1ABC", "", true},    // blanks match anything
      {PartialKind::kPattern, "J  B", "", "JR1ABC", "", false},
      {PartialKind::kPattern, " A1", "", "JR1ABC", "", false},
      {PartialKind::kPattern, "J   B", "", "JR1ABC", "", true},
      {PartialKind::kPattern, "", "", "JR1ABC", "", true},
  };
  for (const Case& c : cases) {
    QsoRecord t = typed(c.call, kBand7, kModeCw, c.exchange);
    QsoRecord n = typed(c.nodeCall, kBand7, kModeCw, c.nodeExchange);
    EXPECT_EQ(partialMatches(c.kind, t, n), c.match) << c.call << "|" << c.exchange << " vs " << c.nodeCall;
  }
  CheckBench b;
  b.log("JA1ABC", kBand7, kModeCw);
  b.log("JA1XYZ", kBand14, kModeCw);
  EXPECT_EQ(partialMatchesOf(b.nodes, PartialKind::kCall, typed("JA1", kBand7, kModeCw), false).size(), 1u);
  EXPECT_EQ(partialMatchesOf(b.nodes, PartialKind::kCall, typed("JA1", kBand7, kModeCw), true).size(), 2u);
}

TEST(PartialCheck, PagesOfTwelve) {
  CheckBench b;
  for (int i = 0; i < 25; ++i) b.log("JA1A" + std::string(1, static_cast<char>('A' + i)), kBand7, kModeCw, "100110H", 1000 + i);
  b.keys.push({key::space, key::space, key::space});
  showPartialCheck(b.view(), typed("JA1A", kBand7, kModeCw), PartialKind::kCall, false);
  ASSERT_EQ(b.waits.size(), 3u);
  EXPECT_EQ(b.keys.remaining(), 0u);
  auto line = [](const std::string& screen, int y) {
    std::size_t start = 0;
    for (int i = 1; i < y; ++i) start = screen.find('\n', start) + 1;
    return screen.substr(start, screen.find('\n', start) - start);
  };
  EXPECT_NE(line(b.waits[0], 23).find("Hit any key, ESC to quit"), std::string::npos);
  EXPECT_NE(line(b.waits[0], 11).find("1000 JA1AA"), std::string::npos);
  EXPECT_NE(line(b.waits[0], 22).find("1011 JA1AL"), std::string::npos);
  EXPECT_NE(line(b.waits[1], 11).find("1012 JA1AM"), std::string::npos);
  EXPECT_NE(line(b.waits[1], 23).find("Hit any key, ESC to quit"), std::string::npos);
  EXPECT_NE(line(b.waits[2], 11).find("1024 JA1AY      599100110H   7    CW P"), std::string::npos) << b.waits[2];
  EXPECT_EQ(line(b.waits[2], 12).find("JA1"), std::string::npos);
  EXPECT_NE(line(b.waits[2], 23).find("Hit any key"), std::string::npos);
  EXPECT_EQ(line(b.waits[2], 23).find("ESC"), std::string::npos);
  EXPECT_EQ(screenText(b.screen), std::string(screenText(TextScreen{})));   // the window left no trace

  // ESC at the first prompt ends the listing.
  b.waits.clear();
  b.keys.push(key::esc);
  showPartialCheck(b.view(), typed("JA1A", kBand7, kModeCw), PartialKind::kCall, false);
  EXPECT_EQ(b.waits.size(), 1u);

  // An empty log shows only "Hit any key".
  CheckBench empty;
  empty.keys.push(key::space);
  showPartialCheck(empty.view(), typed("JA1A", kBand7, kModeCw), PartialKind::kCall, true);
  ASSERT_EQ(empty.waits.size(), 1u);
  EXPECT_NE(line(empty.waits[0], 23).find("Hit any key"), std::string::npos);
  EXPECT_EQ(line(empty.waits[0], 11).find("JA1"), std::string::npos);
}

// A QSO of another position's log, as the station network holds it.
QsoRecord elsewhere(std::string_view call, int band, int mode, int time, std::string_view exchange = "100110H") {
  QsoRecord q = typed(call, band, mode, exchange);
  q.time = static_cast<std::int16_t>(time);
  return q;
}

// Row y of a screen taken as text.
std::string screenRow(const std::string& screen, int y) {
  std::size_t start = 0;
  for (int i = 1; i < y; ++i) start = screen.find('\n', start) + 1;
  return screen.substr(start, screen.find('\n', start) - start);
}

// A row of the partial-check window as text, after its left frame.
std::string windowRow(const std::string& screen, int y) {
  const std::string row = screenRow(screen, y);
  const std::size_t frame = row.find("│");
  return frame == std::string::npos ? row : row.substr(frame + std::string("│").size());
}

// The station's partial check: the own log's matches first, then each other position's under a rule
// with its name (a position without a match gets none), on the band or over all bands; a page that
// goes on with a position's QSOs names it again at its top.
TEST(PartialCheck, OtherPositionsAfterTheOwnLogUnderTheirNames) {
  CheckBench b;
  b.log("JA1ABC", kBand7, kModeCw, "100110H", 1000);
  const std::map<std::string, std::vector<QsoRecord>> others = {
      {"MULT", {elsewhere("JA1ABD", kBand7, kModeCw, 905), elsewhere("JA1ABX", kBand14, kModeCw, 910)}},
      {"P3", {elsewhere("JR2XYZ", kBand7, kModeCw, 915)}},
      {"RUN2", {elsewhere("JA1ABE", kBand7, kModeSsb, 920)}},
  };
  b.others = &others;
  b.keys.push(key::space);
  showPartialCheck(b.view(), typed("JA1AB", kBand7, kModeCw), PartialKind::kCall, false);
  ASSERT_EQ(b.waits.size(), 1u);
  const std::string& w = b.waits[0];
  EXPECT_EQ(windowRow(w, 11), "1000 JA1ABC     599100110H   7    CW P │") << w;
  EXPECT_EQ(windowRow(w, 12), "── MULT ───────────────────────────────│") << w;
  EXPECT_EQ(windowRow(w, 13), "0905 JA1ABD     599100110H   7    CW P │") << w;
  EXPECT_EQ(windowRow(w, 14), "── RUN2 ───────────────────────────────│") << w;
  EXPECT_EQ(windowRow(w, 15), "0920 JA1ABE      59100110H   7    SSBP │") << w;
  EXPECT_EQ(screenRow(w, 16).find("JA"), std::string::npos) << w;

  b.waits.clear();
  b.keys.push(key::space);
  showPartialCheck(b.view(), typed("JA1AB", kBand7, kModeCw), PartialKind::kCall, true);
  ASSERT_EQ(b.waits.size(), 1u);
  EXPECT_NE(screenRow(b.waits[0], 14).find("0910 JA1ABX"), std::string::npos) << b.waits[0];
  EXPECT_NE(screenRow(b.waits[0], 15).find("── RUN2 ─"), std::string::npos) << b.waits[0];
  EXPECT_EQ(screenText(b.screen), std::string(screenText(TextScreen{})));   // the window left no trace

  // By exchange and by pattern the same.
  b.waits.clear();
  b.keys.push({key::space, key::space});
  showPartialCheck(b.view(), typed("", kBand7, kModeCw, "10011"), PartialKind::kExchange, false);
  showPartialCheck(b.view(), typed("JR2", kBand7, kModeCw), PartialKind::kPattern, false);
  ASSERT_EQ(b.waits.size(), 2u);
  EXPECT_NE(screenRow(b.waits[0], 16).find("── RUN2 ─"), std::string::npos) << b.waits[0];
  EXPECT_NE(screenRow(b.waits[1], 11).find("── P3 ─"), std::string::npos) << b.waits[1];
  EXPECT_NE(screenRow(b.waits[1], 12).find("0915 JR2XYZ"), std::string::npos) << b.waits[1];

  // Eleven own matches and the rule fill the first page; the second names MULT again above its QSOs.
  CheckBench full;
  for (int i = 0; i < 11; ++i) full.log("JA1A" + std::string(1, static_cast<char>('A' + i)), kBand7, kModeCw, "100110H", 1000 + i);
  const std::map<std::string, std::vector<QsoRecord>> mult = {
      {"MULT", {elsewhere("JA1AX", kBand7, kModeCw, 1100), elsewhere("JA1AY", kBand7, kModeCw, 1101)}}};
  full.others = &mult;
  full.keys.push({key::space, key::space});
  showPartialCheck(full.view(), typed("JA1A", kBand7, kModeCw), PartialKind::kCall, false);
  ASSERT_EQ(full.waits.size(), 2u);
  EXPECT_NE(screenRow(full.waits[0], 22).find("── MULT ─"), std::string::npos) << full.waits[0];
  EXPECT_NE(screenRow(full.waits[0], 23).find("Hit any key, ESC to quit"), std::string::npos);
  EXPECT_NE(screenRow(full.waits[1], 11).find("── MULT ─"), std::string::npos) << full.waits[1];
  EXPECT_NE(screenRow(full.waits[1], 12).find("1100 JA1AX"), std::string::npos) << full.waits[1];
  EXPECT_NE(screenRow(full.waits[1], 13).find("1101 JA1AY"), std::string::npos) << full.waits[1];
}

// A duplicate only another position has: its first QSO of the station on the band (in the mode, with
// MODE) on row 24, followed by that position's name.
TEST(ReportDuplicate, EarlierQsoOfAnotherPosition) {
  CheckBench b;
  b.log("JA1XYZ", kBand7, kModeCw, "100110H", 800);
  const std::map<std::string, std::vector<QsoRecord>> others = {
      {"MULT", {elsewhere("JA1ABC", kBand14, kModeCw, 900), elsewhere("JA1ABC", kBand7, kModeSsb, 905, "1001 M"),
                elsewhere("JA1ABC/1", kBand7, kModeCw, 910, "100104L")}}};
  b.others = &others;
  const std::string row24Before = screenLine(b.screen, 24);
  const QsoRecord q = typed("JA1ABC", kBand7, kModeCw);
  DupeReport report{std::nullopt, 21, false, nullptr, "MULT"};
  b.keys.push({key::space, key::space, key::space});
  reportDuplicate(b.view(), q, report);
  b.settings.mode = true;
  reportDuplicate(b.view(), q, report);
  report.workedAt = "NONE";   // a position the view does not hold: no line
  reportDuplicate(b.view(), q, report);
  ASSERT_EQ(b.waits.size(), 3u);
  EXPECT_EQ(screenRow(b.waits[0], 24), " 0905 JA1ABC     591001M     7    SSB MULT") << b.waits[0];
  EXPECT_EQ(screenRow(b.waits[1], 24), " 0910 JA1ABC/1  599100104L   7    CW  MULT") << b.waits[1];
  EXPECT_EQ(screenRow(b.waits[2], 24), "");   // nothing shown on the blank row
  EXPECT_EQ(screenLine(b.screen, 24), row24Before);
}

TEST(ReportDuplicate, NoticeBeepAndEarlierQso) {
  CheckBench b;
  b.log("JA1ABC", kBand7, kModeCw, "100110H", 905);
  std::vector<std::pair<int, int>> beeps;
  b.dupes.beep = [&](int hz, int ms) { beeps.emplace_back(hz, ms); };
  const QsoRecord q = typed("JA1ABC/1", kBand7, kModeCw);
  const DupeCheckResult found = checkDuplicate(b.dupes.index, b.nodes, q, false, false);
  ASSERT_TRUE(found.duplicate);
  const std::string row24Before = screenLine(b.screen, 24);
  b.keys.push(key::space);
  reportDuplicate(b.view(), q, b.report(found));
  ASSERT_EQ(beeps.size(), 1u);
  EXPECT_EQ(beeps[0], std::make_pair(750, 400));
  EXPECT_EQ(b.pauses, std::vector<std::uint32_t>{400});
  ASSERT_EQ(b.waits.size(), 1u);
  EXPECT_EQ(screenLine(b.screen, 24), row24Before);
  EXPECT_EQ(textAt(b.screen, 7, 23, 10), "JA1ABC/1  ");
  EXPECT_EQ(attributeAt(b.screen, 7, 23), 0x61);
  EXPECT_NE(b.waits[0].find(" 0905 JA1ABC    599100110H   7    CW"), std::string::npos) << b.waits[0];

  // The earlier exchange is shown as its non-blank characters joined.
  CheckBench spaced;
  spaced.log("JA1ABC", kBand7, kModeCw, "1001 M", 905);
  const DupeCheckResult spacedFound = checkDuplicate(spaced.dupes.index, spaced.nodes, q, false, false);
  spaced.keys.push(key::space);
  reportDuplicate(spaced.view(), q, spaced.report(spacedFound));
  ASSERT_EQ(spaced.waits.size(), 1u);
  EXPECT_NE(spaced.waits[0].find(" 0905 JA1ABC    5991001M     7    CW"), std::string::npos) << spaced.waits[0];

  b.noDupeBeep = true;
  b.keys.push(key::space);
  reportDuplicate(b.view(), q, b.report(found));
  EXPECT_EQ(beeps.size(), 1u);
  EXPECT_EQ(b.pauses.size(), 2u);   // the 400 ms still pass
}

std::string row(const CheckBench& b, int y) { return screenLine(b.screen, y); }

TEST(MultiplierInfo, NameMarksAndNotices) {
  CheckBench b;
  QsoRecord q = typed("JA1ABC", kBand14, kModeCw, "100110H");
  markMultiplier(b.multipliers, b.settings, b.ruleSwitches, q);
  b.showInfo(q);
  EXPECT_NE(row(b, 22).find("東京都  Chiyoda"), std::string::npos) << row(b, 22);
  EXPECT_EQ(textAt(b.screen, 67, 22, 13), "...*.........");
  EXPECT_EQ(attributeAt(b.screen, 70, 22), textColourToAttribute(2));   // 14 MHz: green group
  EXPECT_EQ(attributeAt(b.screen, 67, 22), textColourToAttribute(7));
  EXPECT_NE(row(b, 23).find("New Multiplier !"), std::string::npos);

  QsoRecord bad = typed("JA1XYZ", kBand14, kModeCw, "1099H");
  b.showInfo(bad);
  EXPECT_NE(row(b, 22).find("このナンバーは無効です"), std::string::npos);
  EXPECT_EQ(row(b, 23).find("New Multiplier"), std::string::npos);
  b.settings.unlistedMulti = true;
  b.showInfo(bad);
  EXPECT_NE(row(b, 22).find("マルチにはなりません"), std::string::npos);

  b.ruleSwitches.contestVariant = ContestVariant::kFd;
  QsoRecord fd = typed("JA8ABC", kBand7, kModeCw, "101M");
  markMultiplier(b.multipliers, b.settings, b.ruleSwitches, fd);
  b.showInfo(fd);
  EXPECT_NE(row(b, 22).find("宗谷"), std::string::npos);
  EXPECT_EQ(textAt(b.screen, 67, 22, 13), "..*..........");
}

// Windows over exchanges of any bytes, bands and variants: the Needed window leaves no trace, the
// "Multipliers Info" window writes only inside its frame (the log window's frame is drawn again).
TEST(Needed, AnyExchangeLeavesTheScreenAsItWas) {
  std::mt19937 rng(5);
  const std::string alphabet = "0123456789HLMP# /\x81\x40\xff\x1b";
  for (int variant : {1, 2, 3}) {
    CheckBench b;
    b.ruleSwitches.contestVariant = static_cast<ContestVariant>(variant);
    b.settings.unlistedMulti = variant == 3;
    for (int i = 0; i < 300; ++i) {
      std::string ex;
      for (std::size_t n = rng() % 9; n > 0; --n) ex += alphabet[rng() % alphabet.size()];
      QsoRecord q = typed("JA1ABC", static_cast<int>(rng() % 16), kModeCw, ex);
      markMultiplier(b.multipliers, b.settings, b.ruleSwitches, q);
      const std::string before = screenText(b.screen);
      b.keys.push(key::space);
      showNeeded(b.view(), q);
      ASSERT_EQ(screenText(b.screen), before) << ex;
      b.showInfo(q);
      for (int y = 1; y <= 25; ++y) {
        if (y >= 20 && y <= 23) {
          ASSERT_EQ(textAt(b.screen, 42, y, 1), " ") << ex << " row " << y;
          ASSERT_EQ(textAt(b.screen, 80, y, 1), " ") << ex << " row " << y;
          continue;
        }
        ASSERT_EQ(textAt(b.screen, 42, y, 39), textAt(TextScreen{}, 42, y, 39)) << ex << " row " << y;
      }
    }
  }
}

TEST(Needed, WorkedBandsAndMissingPowerLetter) {
  CheckBench b;
  QsoRecord q = typed("JA1ABC", kBand7, kModeCw, "100110H");
  markMultiplier(b.multipliers, b.settings, b.ruleSwitches, q);
  b.keys.push({key::space, key::space, key::space});
  showNeeded(b.view(), typed("JA1XYZ", kBand7, kModeCw, "100110"));   // no power letter: a "0" is added
  ASSERT_EQ(b.waits.size(), 1u);
  const std::string& w = b.waits[0];
  EXPECT_NE(w.find("東京都Chiyoda"), std::string::npos) << w;
  EXPECT_NE(w.find("このバンドでは交"), std::string::npos) << w;   // the sentence wraps at the frame
  EXPECT_NE(w.find("信済みです"), std::string::npos);
  EXPECT_NE(w.find(" 3.5 Needed"), std::string::npos);
  EXPECT_EQ(w.find("   7 Needed"), std::string::npos);
  EXPECT_NE(w.find("   7          1200 Needed"), std::string::npos);

  showNeeded(b.view(), typed("JA1XYZ", kBand14, kModeCw, "100110H"));
  EXPECT_NE(b.waits[1].find("ューマルチです"), std::string::npos) << b.waits[1];
  showNeeded(b.view(), typed("JA1XYZ", kBand14, kModeCw, "9999H"));
  EXPECT_NE(b.waits[2].find("このナンバーは無効です"), std::string::npos);
  EXPECT_EQ(screenText(b.screen), std::string(screenText(TextScreen{})));

  // Contest variants: a missing power letter is supplied before the look-up (13 -> 13P, 1001 -> 1001P),
  // the variant bands mark 0..9 from their own table, the upper bands 10..12 only.
  CheckBench v;
  v.ruleSwitches.contestVariant = ContestVariant::kFd;
  QsoRecord worked = typed("JA1ABC", kBand7, kModeCw, "13M");
  markMultiplier(v.multipliers, v.settings, v.ruleSwitches, worked);
  v.keys.push({key::space, key::space, key::space});
  showNeeded(v.view(), typed("JA1XYZ", kBand7, kModeCw, "13"));
  ASSERT_EQ(v.waits.size(), 1u);
  EXPECT_NE(v.waits[0].find("埼玉県"), std::string::npos) << v.waits[0];
  EXPECT_NE(v.waits[0].find(" 3.5 Needed"), std::string::npos);
  EXPECT_EQ(v.waits[0].find("   7 Needed"), std::string::npos);
  EXPECT_NE(v.waits[0].find("   7          1200 Needed"), std::string::npos);
  EXPECT_NE(v.waits[0].find("  14 Needed   2400        "), std::string::npos) << v.waits[0];
  showNeeded(v.view(), typed("JA1XYZ", kBand2400, kModeCw, "1001"));
  ASSERT_EQ(v.waits.size(), 2u);
  EXPECT_NE(v.waits[1].find("Hachioji"), std::string::npos) << v.waits[1];
  EXPECT_NE(v.waits[1].find("  14          2400 Needed"), std::string::npos) << v.waits[1];
  EXPECT_EQ(v.waits[1].find(" 1.9 Needed"), std::string::npos);
  // Without the cut (-NP) no letter is supplied: 13 stays the whole key (13P would be four characters).
  v.ruleSwitches.cutEnabled = false;
  showNeeded(v.view(), typed("JA1XYZ", kBand7, kModeCw, "13"));
  ASSERT_EQ(v.waits.size(), 3u);
  EXPECT_NE(v.waits[2].find("埼玉県"), std::string::npos) << v.waits[2];
}

}  // namespace
}  // namespace tarn
