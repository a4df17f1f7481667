#include "tools/station_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tool_bench.h"

namespace tarn {
namespace {

// 2026-09-20 03:04:05 UTC; the window's clock times are the host's local time, UTC here.
constexpr std::int64_t kNow = 1'789'873'445'000;

struct UtcClock {
  UtcClock() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};
const UtcClock kUtc;

StationRow row(std::string name, Band band, Mode mode) {
  StationRow r;
  r.name = std::move(name);
  r.band = band;
  r.mode = mode;
  r.heardClockMs = kNow - 4000;
  return r;
}

// Three positions and a few words: the own in a CQ loop, a second sending with its clock 3 s ahead, a
// third gone; one talk line with escape sequences, one in Japanese.
StationView threePositions() {
  StationView v;
  v.group = "JA1ZZZ";
  v.network.connected = true;
  v.netlock = true;
  StationRow own = row("RUN1", Band::k7, Mode::kCw);
  own.own = true;
  own.op = sjis("山田太郎");
  own.frequencyHz = 7'012'340;
  own.cqLoop = true;
  own.qsos = 412;
  own.rate = 96;
  StationRow mult = row("MULT", Band::k14, Mode::kSsb);
  mult.op = "JH1ABC";
  mult.frequencyHz = 14'250'000;
  mult.sending = true;
  mult.qsos = 37;
  mult.rate = 12;
  mult.clockMarked = true;
  mult.clockOffsetMs = 3400;
  StationRow dead = row("TWO", Band::k21, Mode::kCw);
  dead.gone = true;
  dead.qsos = 5;
  dead.heardClockMs = kNow - 95'000;
  v.rows = {own, mult, dead};
  v.talk = {{"MULT", sjis("２０ｍ　ＪＡ８が開けています"), kNow - 60'000},
            {"TWO", "\x1b[2J\x1b]0;pwned\x07 hi", kNow - 30'000},
            {"RUN1", "QSY TO 7.025", kNow - 1000}};
  return v;
}

// The window at its first key wait, and the screen once it has closed.
std::vector<std::string> shown(const StationView& v, std::initializer_list<KeyCode> keys, TextPage* after = nullptr) {
  ToolBench b;
  const TextPage before = activeCells(b.screen);
  b.keys.push(keys);
  showStationWindow(b.wait, [&] { return v; }, false);
  EXPECT_TRUE(activeCells(b.screen) == before) << "the window gives back the screen under it";
  if (after) *after = activeCells(b.screen);
  return b.waits;
}

TEST(StationWindow, GoldenScreens) {
  const std::vector<std::string> three = shown(threePositions(), {key::space});
  ASSERT_EQ(three.size(), 1u);
  expectGolden(three[0], "station_three_positions");

  // Down since a moment, QSOs waiting, an interlock that cannot hold, a position known only by its
  // will, and more positions than the window has rows.
  StationView down = threePositions();
  down.network = {true, false, kNow - 125'000, "connection refused", 3};
  StationRow willOnly;
  willOnly.name = "OLD";
  willOnly.gone = true;
  willOnly.heardAlive = false;
  down.rows.push_back(willOnly);
  for (int i = 0; i < 9; ++i) down.rows.push_back(row("P" + std::to_string(i), Band::k28, Mode::kFm));
  const std::vector<std::string> many = shown(down, {key::esc});
  ASSERT_EQ(many.size(), 1u);
  expectGolden(many[0], "station_network_down_many");
}

TEST(StationWindow, TextFromTheNetworkReachesTheScreenAsCellsOnly) {
  const std::string screen = shown(threePositions(), {key::space})[0];
  EXPECT_EQ(screen.find('\x1b'), std::string::npos);
  EXPECT_EQ(screen.find('\x07'), std::string::npos);
  EXPECT_NE(screen.find("\u241b[2J\u241b]0;pwned\u2407 hi"), std::string::npos) << screen;
  EXPECT_NE(screen.find("２０ｍ　ＪＡ８が開けています"), std::string::npos) << screen;
}

TEST(StationWindow, RollKeysPageThroughTheTwentyTalkLines) {
  StationView v = threePositions();
  v.talk.clear();
  for (int i = 1; i <= 20; ++i) v.talk.push_back({"MULT", "line " + std::to_string(i), kNow});
  // Three positions leave 13 talk rows: lines 8..20; a page back stops with line 1 at the top (1..13);
  // forward again from there is the newest page.
  const std::vector<std::string> waits = shown(v, {key::rollDown, key::rollDown, key::rollUp, key::esc});
  ASSERT_EQ(waits.size(), 4u);
  auto has = [](const std::string& s, int line) {
    return s.find(" line " + std::to_string(line) + " ") != std::string::npos;
  };
  EXPECT_TRUE(has(waits[0], 20) && has(waits[0], 8) && !has(waits[0], 7));
  EXPECT_TRUE(has(waits[1], 13) && has(waits[1], 1) && !has(waits[1], 14));
  EXPECT_EQ(waits[2], waits[1]);
  EXPECT_EQ(waits[3], waits[0]);
}

TEST(TalkLine, ReturnSendsWhatWasTypedEscAndAnEmptyLineSendNothing) {
  struct Case {
    std::string typed;
    KeyCode end;
    std::optional<std::string> sent;
  };
  const Case cases[] = {{"20M OPEN TO JA8!", key::enter, "20M OPEN TO JA8!"},
                        {"QRX", key::esc, std::nullopt},
                        {"   ", key::enter, std::nullopt},
                        {std::string(70, 'A'), key::enter, std::string(kTalkInputWidth, 'A')}};
  for (const Case& c : cases) {
    ToolBench b;
    const TextPage before = activeCells(b.screen);
    for (char ch : c.typed) b.keys.push(static_cast<KeyCode>(static_cast<unsigned char>(ch)));
    b.keys.push(c.end);
    EXPECT_EQ(askTalkLine(b.wait, false), c.sent) << c.typed;
    EXPECT_TRUE(activeCells(b.screen) == before);
  }
}

}  // namespace
}  // namespace tarn
