#include "rules/exchange_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace tarn {
namespace {

// Applies one configuration line the way the reader of tarn.cfg does.
void set(Settings& s, std::string_view keyword, std::string_view value) {
  const SettingRow* setting = findSetting(keyword);
  ASSERT_NE(setting, nullptr) << keyword;
  setting->apply(s, keyword, value);
}

QsoRecord qso(std::string_view exchange, int band = kBand7, std::string_view call = "JA1ABC") {
  QsoRecord q;
  setField(q.exchange, exchange);
  setField(q.call, call);
  q.band = static_cast<std::uint8_t>(band);
  q.mode = kModeCw;
  return q;
}

constexpr std::string_view kList =
    "test list\n"
    "100110     Chiyoda\n"    // 1
    "101        Soya\n"       // 2
    "2004       Toyohashi\n"  // 3
    "1001       Hachioji\n"   // 4
    "13001      A gun\n"      // 5
    "2004H      Listed whole\n"  // 6: only -NP can reach it
    "end of file\n";

struct Env {
  MultiplierList list;
  Settings s;
  RuleSwitches sw;
  Env() { parseMultiplierList(list, kList); }
};

TEST(LookupMultiplier, ExchangeTable) {
  struct Case {
    const char* name;
    std::function<void(Env&)> setup;
    const char* exchange;
    int band;
    int expected;
  };
  const Case cases[] = {
      {"ward with power", nullptr, "100110H", kBand7, 1},
      {"subprefecture", nullptr, "101H", kBand7, 2},
      {"city", nullptr, "2004M", kBand14, 3},
      {"unknown code", nullptr, "1099H", kBand7, 0},
      {"unknown code, UNLISTEDMULTI", [](Env& e) { set(e.s, "UNLISTEDMULTI", "ON"); }, "1099H", kBand7, -1},
      {"no prefecture 99", nullptr, "9999H", kBand7, 0},
      {"no prefecture 99, UNLISTEDMULTI", [](Env& e) { set(e.s, "UNLISTEDMULTI", "ON"); }, "9999H", kBand7, 0},
      {"letter first", [](Env& e) { set(e.s, "UNLISTEDMULTI", "ON"); }, "H100110", kBand7, 0},
      {"-NP looks up the whole word", [](Env& e) { e.sw.cutEnabled = false; e.s.cut = 0; }, "2004H", kBand7, 6},
      {"-NP without the whole word", [](Env& e) { e.sw.cutEnabled = false; e.s.cut = 0; }, "100110H", kBand7, 0},
      {"TAIL 2 gives key 0M", [](Env& e) { set(e.s, "TAIL", "2"); }, "100110M", kBand7, 0},
      {"TAIL -4 after CUT 0", [](Env& e) { set(e.s, "TAIL", "-4"); }, "1001M", kBand7, 4},
      {"-FD 7 MHz prefecture", [](Env& e) { e.sw.contestVariant = ContestVariant::kFd; }, "13M", kBand7, 13},
      {"-FD 7 MHz subprefecture", [](Env& e) { e.sw.contestVariant = ContestVariant::kFd; }, "101M", kBand7, 101},
      {"-FD 7 MHz plain 1", [](Env& e) { e.sw.contestVariant = ContestVariant::kFd; }, "1M", kBand7, 0},
      {"-FD 7 MHz four digits", [](Env& e) { e.sw.contestVariant = ContestVariant::kFd; }, "1001M", kBand7, 0},
      {"-FD 1200 MHz 50", [](Env& e) { e.sw.contestVariant = ContestVariant::kFd; }, "50H", kBand1200, 50},
      {"-FD 2400 MHz uses the list", [](Env& e) { e.sw.contestVariant = ContestVariant::kFd; }, "100110H", kBand2400, 1},
      {"-6D 2400 MHz unknown", [](Env& e) { e.sw.contestVariant = ContestVariant::kSixD; }, "13M", kBand2400, 0},
      // A flagged QSO passes and counts as the multiplier after its "#", or as none.
      {"# before a listed code", nullptr, "#2004M", kBand7, 3},
      {"# before an unlisted code", nullptr, "#9999H", kBand7, -1},
      {"# alone", nullptr, "#", kBand7, -1},
      {"# inside the first word", nullptr, "99#", kBand7, -1},
      {"# inside, a code after it", nullptr, "99#1001H", kBand7, 4},
      {"# in the second word", nullptr, "9999H #", kBand7, 0},
      {"# after a leading blank", nullptr, " #12", kBand7, 0},
      {"-FD # word", [](Env& e) { e.sw.contestVariant = ContestVariant::kFd; }, "#13M", kBand7, 13},
      {"-FD # before no prefecture", [](Env& e) { e.sw.contestVariant = ContestVariant::kFd; }, "#1M", kBand7, -1},
      {"-NC", [](Env& e) { e.sw.multiplierCheck = false; }, "XYZ", kBand7, 1},
      {"leading blank is part of the word", nullptr, " 100110H", kBand7, 0},
      {"JARL cut", [](Env& e) { set(e.s, "JARL", "ON"); set(e.s, "CUT", "0"); }, "1001H", kBand7, 4},
      {"JARL keeps 1KW", [](Env& e) { set(e.s, "JARL", "ON"); set(e.s, "CUT", "3"); }, "10011KW", kBand7, 4},
      {"LOCAL with LCUT", [](Env& e) { set(e.s, "LOCAL", "20"); set(e.s, "LCUT", "2"); }, "2004HH", kBand7, 3},
      {"LOCAL below LOCMIN uses CUT",
       [](Env& e) { set(e.s, "LOCAL", "10"); set(e.s, "LCUT", "3"); set(e.s, "LOCMIN", "5"); },
       "101H", kBand7, 2},
      {"LTAIL on a local key", [](Env& e) { set(e.s, "LOCAL", "13"); set(e.s, "LTAIL", "-5"); },
       "13001XY", kBand7, 5},
      {"WARC band uses the list", nullptr, "2004M", kBand18, 3},
  };
  for (const Case& c : cases) {
    Env e;
    if (c.setup) c.setup(e);
    EXPECT_EQ(lookupMultiplier(e.list, e.s, e.sw, qso(c.exchange, c.band)), c.expected) << c.name;
  }
}

TEST(MultiplierKey, KeysOfTheRules) {
  struct Case {
    const char* name;
    std::function<void(Env&)> setup;
    const char* exchange;
    const char* key;
    int prefectureDigits;
  };
  const Case cases[] = {
      {"defaults, ward", nullptr, "100110M", "100110", 10},
      {"defaults, city", nullptr, "2004H", "2004", 20},
      {"TAIL 2 zeroes CUT", [](Env& e) { set(e.s, "TAIL", "2"); }, "100110M", "0M", 10},
      {"-NP", [](Env& e) { e.sw.cutEnabled = false; e.s.cut = 0; }, "100110H", "100110H", 10},
      {"-NP keeps TAIL", [](Env& e) { e.sw.cutEnabled = false; e.s.tail = -2; }, "100110H", "10", 10},
      {"negative CUT", [](Env& e) { set(e.s, "CUT", "-2"); }, "100110", "0110", 10},
      {"local LCUT", [](Env& e) { set(e.s, "LOCAL", "10"); set(e.s, "LCUT", "2"); }, "1001HH", "1001", 10},
      {"JARL keeps 1KW", [](Env& e) { set(e.s, "JARL", "ON"); set(e.s, "CUT", "0"); }, "10011KW", "10011KW", 10},
      {"JARL then CUT", [](Env& e) { set(e.s, "JARL", "ON"); }, "1001HX", "100", 10},
      {"leading blank", nullptr, " 2004H", " 2004", 0},
  };
  for (const Case& c : cases) {
    Env e;
    if (c.setup) c.setup(e);
    const MultiplierKey k = multiplierKey(e.s, e.sw, qso(c.exchange));
    EXPECT_EQ(k.key, c.key) << c.name;
    EXPECT_EQ(k.prefectureDigits, c.prefectureDigits) << c.name;
  }
}

TEST(LookupMultiplier, NonAjaAndSevenCharacterCodes) {
  Env e;
  parseMultiplierList(e.list, "NON-AJA\nABC        Alpha\n99X        Beta\n1234567    Seven\nend of file\n");
  e.s.cut = 0;
  EXPECT_EQ(lookupMultiplier(e.list, e.s, e.sw, qso("99X")), 2);
  EXPECT_EQ(lookupMultiplier(e.list, e.s, e.sw, qso("ABC")), 1);
  EXPECT_EQ(lookupMultiplier(e.list, e.s, e.sw, qso("1234567")), 0);
  EXPECT_EQ(lookupMultiplier(e.list, e.s, e.sw, qso("123456")), 0);   // the cut code never matches
  set(e.s, "UNLISTEDMULTI", "ON");
  EXPECT_EQ(lookupMultiplier(e.list, e.s, e.sw, qso("XYZ")), -1);
}

TEST(LookupMultiplier, OpenListAndPrefixes) {
  Env e;
  openMultiplierList(e.list);
  EXPECT_EQ(lookupMultiplier(e.list, e.s, e.sw, qso("20H")), 1);
  EXPECT_EQ(lookupMultiplier(e.list, e.s, e.sw, qso("10H")), 1);
  EXPECT_EQ(lookupMultiplier(e.list, e.s, e.sw, qso("30H")), 3);
  EXPECT_EQ(e.list.table[1].name, "10");
  EXPECT_EQ(e.list.table[2].name, "20");
  EXPECT_EQ(e.list.table[3].name, "30");

  Env w;
  set(w.s, "PXMULTI", "WPX");
  ASSERT_TRUE(w.s.undefMulti);
  openMultiplierList(w.list);
  ASSERT_TRUE(w.list.openList);
  for (const char* call : {"JA1ABC", "JA1ABC/3", "JR1XYZ/JD1", "JA1XYZ"})
    lookupMultiplier(w.list, w.s, w.sw, qso("", kBand7, call));
  ASSERT_EQ(w.list.multiplierCount, 3);
  EXPECT_EQ(w.list.table[1].name, "JA1");
  EXPECT_EQ(w.list.table[2].name, "JA3");
  EXPECT_EQ(w.list.table[3].name, "JD1");
}

TEST(MarkMultiplier, NewOncePerBand) {
  Env e;
  QsoRecord a = qso("100110H", kBand7);
  markMultiplier(e.list, e.s, e.sw, a);
  EXPECT_EQ(a.newMulti, 1);
  EXPECT_EQ(e.list.bandMultCount[kBand7], 1u);
  EXPECT_EQ(e.list.prefWorked[kBand7][10], 1);
  QsoRecord b = qso("100110M", kBand7);
  markMultiplier(e.list, e.s, e.sw, b);
  EXPECT_EQ(b.newMulti, 0);
  QsoRecord c = qso("100110H", kBand14);
  markMultiplier(e.list, e.s, e.sw, c);
  EXPECT_EQ(c.newMulti, 1);
  EXPECT_EQ(e.list.bandMultCount[kBand7], 1u);
  EXPECT_EQ(e.list.bandMultCount[kBand14], 1u);
  // Unlisted but valid: no multiplier, nothing booked.
  set(e.s, "UNLISTEDMULTI", "ON");
  QsoRecord u = qso("1099H", kBand7);
  u.newMulti = 1;
  markMultiplier(e.list, e.s, e.sw, u);
  EXPECT_EQ(u.newMulti, 0);
  EXPECT_EQ(e.list.bandMultCount[kBand7], 1u);
  // An exchange no longer valid in a recomputation (a band change in edit mode) books nothing: not
  // the "???" entry.
  QsoRecord bad = qso("1098H", kBand21);
  e.s.unlistedMulti = false;
  bad.newMulti = 1;
  markMultiplier(e.list, e.s, e.sw, bad);
  EXPECT_EQ(bad.newMulti, 0);
  EXPECT_EQ(e.list.table[0].worked[kBand21], 0);
  EXPECT_EQ(e.list.bandMultCount[kBand21], 0u);
  // A flagged QSO books the multiplier after its "#", never entry 1 of the list: nothing for "#99",
  // 2004 for "#2004M" and, 2004 once booked on the band, nothing again.
  QsoRecord flagged = qso("#99", kBand28);
  markMultiplier(e.list, e.s, e.sw, flagged);
  EXPECT_EQ(flagged.newMulti, 0);
  EXPECT_EQ(e.list.table[1].worked[kBand28], 0);
  EXPECT_EQ(e.list.bandMultCount[kBand28], 0u);
  QsoRecord flaggedCity = qso("#2004M", kBand28);
  markMultiplier(e.list, e.s, e.sw, flaggedCity);
  EXPECT_EQ(flaggedCity.newMulti, 1);
  EXPECT_EQ(e.list.table[3].worked[kBand28], 1);
  EXPECT_EQ(e.list.prefWorked[kBand28][20], 1) << "the prefecture of the multiplier after the \"#\"";
  EXPECT_EQ(e.list.prefWorked[kBand28][0], 0);
  QsoRecord flaggedAgain = qso("#2004H", kBand28);
  markMultiplier(e.list, e.s, e.sw, flaggedAgain);
  EXPECT_EQ(flaggedAgain.newMulti, 0);
  EXPECT_EQ(e.list.bandMultCount[kBand28], 1u);
  EXPECT_EQ(e.list.table[1].worked[kBand28], 0);
}

TEST(MarkMultiplier, WarcBandsBookNothing) {
  Env e;
  for (int band : {kBand10, kBand18, kBand24}) {
    QsoRecord q = qso("100110H", band);
    markMultiplier(e.list, e.s, e.sw, q);
    EXPECT_EQ(q.newMulti, 0);
  }
  for (auto n : e.list.bandMultCount) EXPECT_EQ(n, 0u);
  for (const auto& entry : e.list.table)
    for (auto f : entry.worked) ASSERT_EQ(f, 0);
}

TEST(MarkMultiplier, ContestVariantUsesItsOwnTable) {
  Env e;
  e.sw.contestVariant = ContestVariant::kFd;
  QsoRecord a = qso("101M", kBand7);
  markMultiplier(e.list, e.s, e.sw, a);
  EXPECT_EQ(a.newMulti, 1);
  EXPECT_EQ(e.list.variantWorked[kBand7][51], 1);
  QsoRecord b = qso("13M", kBand7);
  markMultiplier(e.list, e.s, e.sw, b);
  EXPECT_EQ(e.list.variantWorked[kBand7][13], 1);
  QsoRecord again = qso("13H", kBand7);
  markMultiplier(e.list, e.s, e.sw, again);
  EXPECT_EQ(again.newMulti, 0);
  EXPECT_EQ(e.list.bandMultCount[kBand7], 2u);
  QsoRecord flagged = qso("#", kBand7);
  markMultiplier(e.list, e.s, e.sw, flagged);
  EXPECT_EQ(flagged.newMulti, 0);
  EXPECT_EQ(e.list.variantWorked[kBand7][1], 0);
  QsoRecord flaggedNumber = qso("#14H", kBand7);
  markMultiplier(e.list, e.s, e.sw, flaggedNumber);
  EXPECT_EQ(flaggedNumber.newMulti, 1);
  EXPECT_EQ(e.list.variantWorked[kBand7][14], 1);
  for (const auto& entry : e.list.table) EXPECT_EQ(entry.worked[kBand7], 0);
  // A variant's number on a band of the table ("b" moved it to 2400 MHz): not valid there, no
  // multiplier.
  QsoRecord moved = qso("13M", kBand2400);
  markMultiplier(e.list, e.s, e.sw, moved);
  EXPECT_EQ(moved.newMulti, 0);
  EXPECT_EQ(e.list.bandMultCount[kBand2400], 0u);
}

TEST(MarkMultiplier, MultiplierChecksOff) {
  Env e;
  set(e.s, "LOCAL", "10");
  set(e.s, "LMULCK", "OFF");
  QsoRecord local = qso("100110H");
  markMultiplier(e.list, e.s, e.sw, local);
  EXPECT_EQ(local.newMulti, 0);
  QsoRecord other = qso("2004H");
  markMultiplier(e.list, e.s, e.sw, other);
  EXPECT_EQ(other.newMulti, 1);
  Env m;
  set(m.s, "LOCAL", "10");
  set(m.s, "MULCK", "OFF");
  QsoRecord a = qso("100110H"), b = qso("2004H");
  markMultiplier(m.list, m.s, m.sw, a);
  markMultiplier(m.list, m.s, m.sw, b);
  EXPECT_EQ(a.newMulti, 1);
  EXPECT_EQ(b.newMulti, 0);
}

// Exchanges of any bytes under many rule sets: every answer stays in its range, and the bands' multiplier
// counts are exactly the QSOs marked new.
TEST(ExchangeRules, AnyExchangeStaysInsideTheTables) {
  const std::function<void(Env&)> setups[] = {
      nullptr,
      [](Env& e) { set(e.s, "UNLISTEDMULTI", "ON"); set(e.s, "JARL", "ON"); },
      [](Env& e) { e.sw.contestVariant = ContestVariant::kFd; },
      [](Env& e) { e.sw.contestVariant = ContestVariant::kSixD; set(e.s, "CUT", "-2"); },
      [](Env& e) { parseMultiplierList(e.list, "NON-AJA\n1\n\nABC\n"); e.sw.contestVariant = ContestVariant::kFd; },
      [](Env& e) { openMultiplierList(e.list); e.sw.contestVariant = ContestVariant::kFd; },
      [](Env& e) { set(e.s, "PXMULTI", "WPX"); openMultiplierList(e.list); },
      [](Env& e) { set(e.s, "LOCAL", "1,2,3"); set(e.s, "LTAIL", "-3"); set(e.s, "LOCMIN", "0"); },
      [](Env& e) { e.sw.multiplierCheck = false; },
  };
  std::mt19937 rng(7);
  const std::string alphabet = "0123456789HLMP# /KW\x81\x40\xff\x1b";
  for (const auto& setup : setups) {
    Env e;
    if (setup) setup(e);
    int marked = 0;
    for (int i = 0; i < 3000; ++i) {
      std::string ex, call;
      for (std::size_t n = rng() % 12; n > 0; --n) ex += alphabet[rng() % alphabet.size()];
      for (std::size_t n = rng() % 11; n > 0; --n) call += alphabet[rng() % alphabet.size()];
      QsoRecord q = qso(ex, static_cast<int>(rng() % 16), call);
      const int idx = lookupMultiplier(e.list, e.s, e.sw, q);
      ASSERT_GE(idx, -1) << ex;
      ASSERT_LT(idx, kMultiplierTableSize) << ex;
      const int pref = prefectureOf(e.s, e.sw, q);
      ASSERT_TRUE(pref >= 0 && pref <= kPrefectureCount) << ex;
      markMultiplier(e.list, e.s, e.sw, q);
      ASSERT_LE(q.newMulti, 1);
      marked += q.newMulti;
      ASSERT_LE(e.list.multiplierCount, kMaxMultipliers);
    }
    std::uint32_t counted = 0;
    for (auto n : e.list.bandMultCount) counted += n;
    EXPECT_EQ(counted, static_cast<std::uint32_t>(marked));
  }
}

TEST(ExchangeRules, PrefectureAndLocal) {
  Env e;
  EXPECT_EQ(prefectureOf(e.s, e.sw, qso("100110H")), 10);
  EXPECT_EQ(prefectureOf(e.s, e.sw, qso("101H")), 1);
  EXPECT_EQ(prefectureOf(e.s, e.sw, qso("01001M")), 1);
  EXPECT_EQ(prefectureOf(e.s, e.sw, qso("H1001")), 0);
  EXPECT_EQ(prefectureOf(e.s, e.sw, qso("100110HH")), 0);   // CUT 1 leaves a letter
  EXPECT_EQ(prefectureOf(e.s, e.sw, qso("99001H")), 0);     // no prefecture 99
  EXPECT_EQ(prefectureOf(e.s, e.sw, qso("#100110H")), 10);  // flagged: what follows the "#"
  EXPECT_EQ(prefectureOf(e.s, e.sw, qso("12#2004M")), 20);
  EXPECT_EQ(prefectureOf(e.s, e.sw, qso("#")), 0);
  set(e.s, "LOCAL", "10");
  EXPECT_TRUE(isLocal(e.s, qso("1001M")));
  EXPECT_FALSE(isLocal(e.s, qso("10M")));                   // below LOCMIN 4
  EXPECT_FALSE(isLocal(e.s, qso(" 1001M")));                // strict first word is empty
  EXPECT_TRUE(isLocalForPoints(e.s, qso("10 01M")));         // joined: 1001M
  Env c;
  set(c.s, "LOCAL", ",10");
  EXPECT_FALSE(isLocal(c.s, qso("1001M")));
}

}  // namespace
}  // namespace tarn
