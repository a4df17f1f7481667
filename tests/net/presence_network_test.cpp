// Presence, talk and the interlock between positions of one station through a broker the test starts:
// a change seen at the other position, a goodbye and a position killed with SIGKILL shown gone (the
// broker's last will), a late joiner seeing both, talk lines with escape sequences and Japanese text,
// the interlock of two positions, and presence messages no position would send.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <memory>

#include "app/station_view.h"
#include "base/sjis.h"
#include "device/fake_terminal.h"
#include "tests/mosquitto_broker.h"
#include "tests/presence_position.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace station_test;

class PresenceNetwork : public testing::Test {
 protected:
  void SetUp() override {
    if (mosquittoProgram().empty()) GTEST_SKIP() << "mosquitto is not installed (scripts/setup.sh installs it)";
    std::string pattern = (fs::temp_directory_path() / "tarn-presence-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    scratch = pattern;
    ASSERT_TRUE(broker.start()) << "the test's broker did not start";
  }
  void TearDown() override {
    stations.clear();
    broker.stop();
    if (!scratch.empty()) fs::remove_all(scratch);
  }
  Station& add(const std::string& name, Band band = Band::k7) {
    stations.push_back(std::make_unique<Station>(name, scratch, broker.url()));
    stations.back()->own.band = band;
    return *stations.back();
  }
  std::string publisher() const {
    return mosquittoPublisher() + " -h 127.0.0.1 -p " + std::to_string(broker.port) + " -q 1 ";
  }
  MosquittoBroker broker;
  std::string scratch;
  std::vector<std::unique_ptr<Station>> stations;
};

TEST_F(PresenceNetwork, ChangesSeenGoodbyeAndKillShownGoneAndALateJoinerSeesBoth) {
  Station& a = add("RUN", Band::k7);
  Station& b = add("MULT", Band::k14);
  ASSERT_TRUE(serveStations({&a, &b}, [&] { return a.seesAlive("MULT", Band::k14) && b.seesAlive("RUN", Band::k7); }));
  a.own.band = Band::k21;
  a.own.sending = true;
  ASSERT_TRUE(serveStations({&a, &b}, [&] { return b.seesAlive("RUN", Band::k21) && b.seen("RUN")->presence.sending; }));
  EXPECT_FALSE(clockMarked(*b.seen("RUN")));  // the same clock

  // A position killed with SIGKILL: its will marks it gone at once.
  const std::string program = std::string(TARN_BIN_DIR) + "/presence_position";
  ASSERT_EQ(::access(program.c_str(), X_OK), 0) << program;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(program.c_str(), program.c_str(), scratch.c_str(), broker.url().c_str(), "B40", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_TRUE(serveStations({&a, &b}, [&] { return b.seesAlive("B40", Band::k50); }));
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(serveStations({&a, &b}, [&] { return a.seesGone("B40") && b.seesGone("B40"); }, 5));
  // Gone, shown with the band it was last on and the time it was last heard.
  EXPECT_EQ(b.seen("B40")->presence.band, Band::k50);
  EXPECT_GT(b.seen("B40")->heardClockMs, 0);

  // A goodbye: A ends its link.
  a.position.close();
  ASSERT_TRUE(serveStations({&b}, [&] { return b.seesGone("RUN"); }, 5));

  // A late joiner sees the station as the broker holds it: MULT there, RUN and B40 gone.
  Station& c = add("LATE");
  ASSERT_TRUE(serveStations({&b, &c}, [&] {
    return c.seesAlive("MULT", Band::k14) && c.seesGone("RUN") && c.seesGone("B40");
  }));
  EXPECT_FALSE(c.seen("MULT")->clockOffsetMs) << "a retained presence says nothing of the clock";
}

TEST_F(PresenceNetwork, TalkLinesReachTheOthersAndOnlyAsCells) {
  Station& a = add("RUN");
  Station& b = add("MULT");
  ASSERT_TRUE(serveStations({&a, &b}, [&] { return a.seen("MULT") && b.seen("RUN"); }));
  const std::string japanese = sjis("２０ｍはＪＡ８に開けています");
  ASSERT_TRUE(sendTalk(a.presence, japanese, clockMs()));
  ASSERT_TRUE(serveStations({&a, &b}, [&] { return !b.heard.empty(); }));
  EXPECT_EQ(b.heard[0].name, "RUN");
  EXPECT_EQ(b.heard[0].text, japanese);
  EXPECT_TRUE(a.heard.empty()) << "the own line is not heard again";
  ASSERT_EQ(a.presence.table.talk.size(), 1u);
  EXPECT_TRUE(a.presence.table.talk[0].own);

  // A line no position would type: escape sequences, published from outside.
  if (mosquittoPublisher().empty()) GTEST_SKIP() << "mosquitto_pub is not installed";
  const std::string file = scratch + "/talk";
  std::ofstream(file, std::ios::binary) << encodeTalk({kGroup, "B40", clockMs(), "\x1b[2J\x1b]0;x\x07\x9b" "31m"});
  ASSERT_EQ(std::system((publisher() + "-t " + talkTopic(kGroup) + " -f " + file).c_str()), 0);
  ASSERT_TRUE(serveStations({&a, &b}, [&] { return b.heard.size() == 2; }));
  TextScreen screen;
  WindowStack windows;
  ASSERT_TRUE(openWindow(screen, windows, 1, 2, 80, 23, "", 4, 4));
  drawStationWindow(screen, stationView(b.presence.table, b.own, {true, true, 0, "", 0}, false), 0);
  const std::string shown = screenText(screen);
  EXPECT_EQ(shown.find('\x1b'), std::string::npos);
  EXPECT_EQ(shown.find('\x07'), std::string::npos);
  EXPECT_NE(shown.find("\u241b[2J\u241b]0;x\u2407"), std::string::npos) << shown;
  EXPECT_NE(shown.find(sjisToUtf8(japanese)), std::string::npos) << shown;
}

TEST_F(PresenceNetwork, InterlockOfTwoPositions) {
  Station& a = add("RUN");
  Station& b = add("MULT");
  ASSERT_TRUE(serveStations({&a, &b}, [&] { return a.seen("MULT") && b.seen("RUN"); }));
  auto decision = [](Station& s) { return interlockDecision(s.presence.table, true, s.presence.connected); };
  EXPECT_TRUE(decision(b).allowed);
  a.own.sending = true;
  ASSERT_TRUE(serveStations({&a, &b}, [&] { return !decision(b).allowed; }));
  EXPECT_EQ(interlockRefusal(decision(b)), "RUN holds the transmitter");
  EXPECT_TRUE(decision(a).allowed) << "the position sending is not held by itself";
  a.own.sending = false;
  ASSERT_TRUE(serveStations({&a, &b}, [&] { return decision(b).allowed; }));

  // The network down: nothing is held, and the status row says why.
  a.own.sending = true;
  ASSERT_TRUE(serveStations({&a, &b}, [&] { return !decision(b).allowed; }));
  broker.stop();
  ASSERT_TRUE(serveStations({&a, &b}, [&] { return !b.presence.connected; }));
  EXPECT_TRUE(decision(b).allowed);
  EXPECT_EQ(interlockStatus(true, b.presence.connected), "interlock off: network down");
}

TEST_F(PresenceNetwork, PresenceNoPositionWouldSendIsCountedAndIgnored) {
  if (mosquittoPublisher().empty()) GTEST_SKIP() << "mosquitto_pub is not installed";
  Station& b = add("MULT");
  ASSERT_TRUE(serveStations({&b}, [&] { return b.presence.connected; }));
  Presence good;
  good.group = kGroup;
  good.name = "RUN";
  good.clockMs = clockMs();
  Presence other = good;
  other.group = "JA9XXX";
  Presence esc = good;
  esc.op = "\x1b[2J";
  const std::string goodFile = scratch + "/good", otherFile = scratch + "/other", escFile = scratch + "/esc";
  std::ofstream(goodFile, std::ios::binary) << encodePresence(good);
  std::ofstream(otherFile, std::ios::binary) << encodePresence(other);
  std::ofstream(escFile, std::ios::binary) << encodePresence(esc);
  for (const std::string& cmd : {publisher() + "-t " + presenceTopic(kGroup, "RUN") + " -m 'not a presence'",
                                 publisher() + "-t " + presenceTopic(kGroup, "RUN") + " -f " + escFile,
                                 publisher() + "-t " + presenceTopic(kGroup, "RUN") + " -f " + otherFile,
                                 publisher() + "-t " + presenceTopic(kGroup, "B40") + " -f " + goodFile,
                                 publisher() + "-t " + talkTopic(kGroup) + " -f " + goodFile})
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  ASSERT_TRUE(serveStations({&b}, [&] { return ignoredPresence(b.presence.table) >= 5; })) << ignoredPresence(b.presence.table);
  const auto& ignored = b.presence.table.ignored;
  EXPECT_EQ(ignored[static_cast<int>(PresenceFault::kMalformed)], 3u);
  EXPECT_EQ(ignored[static_cast<int>(PresenceFault::kOtherGroup)], 1u);
  EXPECT_EQ(ignored[static_cast<int>(PresenceFault::kWrongTopic)], 1u);
  EXPECT_TRUE(b.presence.table.positions.empty());
  EXPECT_EQ(ignoredMessages(b.position.net), 0u) << "presence is not the QSOs' business";
}

}  // namespace
}  // namespace tarn
