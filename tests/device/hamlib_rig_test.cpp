// The rig read through Hamlib from its dummy rig served by rigctld on a loopback port, started and
// stopped by the test; the readings followed as the entry line follows them.
#include "device/hamlib_rig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/rigctld_server.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) for a reading that satisfies want, taking every fresh one into state.
bool awaitReading(HamlibRig& rig, RigFollowState& state, const std::function<bool(const RigReading&)>& want) {
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
    bool fresh = false;
    RigReading r = rig.latest(&fresh);
    if (fresh) takeRigReading(state, r);
    if (fresh && want(r)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

class RigctldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveRigctld()) GTEST_SKIP() << "rigctld and rigctl (libhamlib-utils) are not installed";
  }
};

TEST_F(RigctldTest, BandAndModeFollowTheRigAndAFailureIsToldOnceUntilItReconnects) {
  Rigctld server;
  std::string error;
  const auto address = parseRigSetting(server.rigSetting(), &error);
  ASSERT_TRUE(address) << error;
  HamlibRig rig(*address, RigTiming{.poll = 50ms, .rest = 100ms, .settle = 200ms, .reconnect = 200ms, .timeoutMs = 500});
  RigFollowState state;
  state.name = "rigctld";
  std::array<bool, kBandTableSize> enabled;
  enabled.fill(true);
  QsoRecord q;
  q.band = kBand1_9;
  q.mode = kModeSsb;
  auto follow = [&] {
    RigChange c = followRig(state, q, false, enabled);
    if (c.move.band) q.band = static_cast<std::uint8_t>(*c.move.band);
    if (c.move.mode) q.mode = static_cast<std::uint8_t>(*c.move.mode);
    return c;
  };

  // The last case changes only the mode, once the rig is at rest.
  struct Case { long hz; const char* mode; int band, logMode; };
  for (const Case& c : {Case{7'020'000, "CW", kBand7, kModeCw}, Case{14'250'000, "USB", kBand14, kModeSsb},
                        Case{3'535'000, "CWR", kBand3_5, kModeCw}, Case{7'100'000, "LSB", kBand7, kModeSsb},
                        Case{51'000'000, "AM", kBand50, kModeAm}, Case{145'000'000, "AM", kBand144, kModeAm},
                        Case{145'000'000, "FM", kBand144, kModeFm}}) {
    SCOPED_TRACE(std::to_string(c.hz) + " " + c.mode);
    if (c.hz == 145'000'000 && std::string(c.mode) == "FM") std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(server.set(c.hz, c.mode));
    ASSERT_TRUE(awaitReading(rig, state, [&](const RigReading& r) { return r.answering && r.hz == c.hz && r.mode == c.mode; }));
    EXPECT_TRUE(follow().notice.empty());
    EXPECT_EQ(q.band, c.band);
    EXPECT_EQ(q.mode, c.logMode);
  }

  // Outside every band: the band stays, and it is said once.
  ASSERT_TRUE(server.set(6'000'000, "USB"));
  ASSERT_TRUE(awaitReading(rig, state, [](const RigReading& r) { return r.hz == 6'000'000; }));
  EXPECT_NE(follow().notice.find("outside every band"), std::string::npos);
  EXPECT_EQ(q.band, kBand144);
  ASSERT_TRUE(server.set(6'100'000, "USB"));
  ASSERT_TRUE(awaitReading(rig, state, [](const RigReading& r) { return r.hz == 6'100'000; }));
  EXPECT_TRUE(follow().notice.empty());

  // rigctld killed: one notice with the reason, the QSO keeps its band; a second failing reading
  // tells nothing more.
  server.stop();
  ASSERT_TRUE(awaitReading(rig, state, [](const RigReading& r) { return !r.answering; }));
  RigChange lost = follow();
  EXPECT_NE(lost.notice.find("RIG rigctld: "), std::string::npos) << lost.notice;
  EXPECT_FALSE(lost.move.band);
  EXPECT_EQ(q.band, kBand144);
  takeRigReading(state, {false, 0, "", "cannot be opened (Connection refused)"});
  EXPECT_TRUE(follow().notice.empty());

  // Back on the same port: the poll reconnects and the rig is followed again.
  server.start();
  ASSERT_TRUE(server.set(21'050'000, "CW"));
  ASSERT_TRUE(awaitReading(rig, state, [](const RigReading& r) { return r.answering && r.hz == 21'050'000; }));
  EXPECT_TRUE(follow().notice.empty());
  EXPECT_EQ(q.band, kBand21);
  EXPECT_EQ(q.mode, kModeCw);
}

TEST(HamlibRig, RigSettingForms) {
  struct Case { const char* value; bool rig; int model; const char* path; int baud; bool error; };
  for (const Case& c : {Case{"none", false, 0, "", 0, false}, Case{"", false, 0, "", 0, false},
                        Case{"rigctld:shack.local:4532", true, 2, "shack.local:4532", 0, false},
                        Case{"hamlib:1035:/dev/ttyUSB0:38400", true, 1035, "/dev/ttyUSB0", 38400, false},
                        Case{"hamlib:3073:/dev/serial/by-id/usb-Rig", true, 3073, "/dev/serial/by-id/usb-Rig", 0, false},
                        Case{"rigctld:4532", false, 0, "", 0, true}, Case{"rigctld:host:port", false, 0, "", 0, true},
                        Case{"hamlib:ic7300:/dev/ttyUSB0", false, 0, "", 0, true}, Case{"hamlib:1035", false, 0, "", 0, true},
                        Case{"serial:/dev/ttyUSB0", false, 0, "", 0, true}}) {
    SCOPED_TRACE(c.value);
    std::string error;
    const auto a = parseRigSetting(c.value, &error);
    ASSERT_EQ(a.has_value(), c.rig);
    EXPECT_EQ(!error.empty(), c.error);
    if (!a) continue;
    EXPECT_EQ(a->model, c.model);
    EXPECT_EQ(a->path, c.path);
    EXPECT_EQ(a->baud, c.baud);
  }
}

TEST(HamlibRig, ARigThatCannotBeOpenedGivesItsReason) {
  HamlibRig rig(RigAddress{1035, "/dev/tarn-no-such-tty", 0}, RigTiming{.reconnect = 100ms, .timeoutMs = 200});
  RigFollowState state;
  ASSERT_TRUE(awaitReading(rig, state, [](const RigReading& r) { return !r.answering; }));
  // One line with Hamlib's short reason, none of the debugging lines Hamlib keeps.
  EXPECT_EQ(state.reading.problem.rfind("cannot be opened (", 0), 0u) << state.reading.problem;
  EXPECT_EQ(state.reading.problem.find('\n'), std::string::npos) << state.reading.problem;
  EXPECT_LT(state.reading.problem.size(), 60u) << state.reading.problem;
}

// A rigctld host that never answers a connect: the rig's stop returns within its bound, and the poll
// thread, still inside Hamlib's connect, is left holding only its own state.
TEST(HamlibRig, AStopDoesNotWaitOnAConnectThatHangs) {
  SilentHost host;
  ASSERT_TRUE(host.swallowsConnects(300)) << "the kernel accepted a connect the full queue should drop";
  std::string error;
  const auto address = parseRigSetting(host.rigSetting(), &error);
  ASSERT_TRUE(address) << error;
  auto rig = std::make_unique<HamlibRig>(*address, RigTiming{.stopWait = 200ms});
  std::this_thread::sleep_for(300ms);  // the poll thread is in the connect
  EXPECT_FALSE(rig->latest().answering);
  const auto start = std::chrono::steady_clock::now();
  rig.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

// A host that takes no connection is told within the connect time, with its address, and the poll
// goes on trying.
TEST(HamlibRig, AHostThatTakesNoConnectionIsToldWithinTheConnectTime) {
  SilentHost host;
  ASSERT_TRUE(host.swallowsConnects(300)) << "the kernel accepted a connect the full queue should drop";
  std::string error;
  const auto address = parseRigSetting(host.rigSetting(), &error);
  ASSERT_TRUE(address) << error;
  HamlibRig rig(*address, RigTiming{.reconnect = 100ms, .stopWait = 200ms, .connect = 300ms});
  RigReading r;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 3s && (r = rig.latest()).problem.empty())
    std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(r.answering);
  EXPECT_EQ(r.problem, "cannot be opened (no answer from 127.0.0.1:" + std::to_string(host.port) + " within 300 ms)");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

// The pace of the poll thread in virtual time: quick while the rig moves or a call is typed, the rest
// pace once the rig has been still for the settle time.
TEST(PollPace, QuickWhileTheRigMovesOrACallIsTypedRestingOtherwise) {
  const RigTiming timing{.poll = 250ms, .rest = 1000ms, .settle = 3000ms};
  PollPace pace(timing);
  PollPace::Time t{};
  t += 1h;
  pace.read(t, true);  // the first reading after the open
  // Quick for the settle time after the change; the reading when it is over is the first at rest.
  auto readings = [&](int n) {
    std::string steps;
    for (int i = 0; i < n; ++i) {
      const auto step = pace.due() - t;
      t = pace.due();
      steps += step == 250ms ? 'q' : step == 1000ms ? 'r' : '?';
      pace.read(t, false);
    }
    return steps;
  };
  EXPECT_EQ(readings(12), "qqqqqqqqqqqq");
  EXPECT_EQ(readings(4), "rrrr");
  // A call typed half-way to the next reading: the next one is due at once (a quick step after the
  // last), and the pace stays quick for the settle time after the hurry.
  const PollPace::Time typed = t + 500ms;
  pace.hurry(typed);
  EXPECT_EQ(pace.due(), t + 250ms);
  t = typed;
  pace.read(t, false);
  EXPECT_EQ(pace.due(), t + 250ms);
  pace.read(typed + 3000ms, false);
  EXPECT_EQ(pace.due(), typed + 4000ms);
  // A mode that changes at rest makes the pace quick again.
  t = pace.due();
  pace.read(t, true);
  EXPECT_EQ(pace.due(), t + 250ms);
}

// Opened right after its start, again and again: every first reading answers. (rigctld 4.5 closes a
// leaving client's descriptor more than once, and a connection it accepts meanwhile can lose its own
// descriptor to that; the reachability probe must not be such a client.) No retry can hide a failure:
// the reconnect is longer than the test.
TEST_F(RigctldTest, TheFirstOpenRightAfterTheProbeAnswers) {
  Rigctld server;
  std::string error;
  const auto address = parseRigSetting(server.rigSetting(), &error);
  ASSERT_TRUE(address) << error;
  int failed = 0;
  std::string problem;
  for (int i = 0; i < 40; ++i) {
    // The last open's connection has left rigctld (its leaving is a race of its own).
    std::this_thread::sleep_for(20ms);
    HamlibRig rig(*address, RigTiming{.reconnect = 60s, .timeoutMs = 800});
    RigReading r;
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;) {
      bool fresh = false;
      r = rig.latest(&fresh);
      if (fresh) break;
      std::this_thread::sleep_for(2ms);
    }
    if (!r.answering) {
      ++failed;
      problem = r.problem;
    }
  }
  EXPECT_EQ(failed, 0) << problem;
}

// The same, seen at the server: a listener that takes the probe's connection and then Hamlib's (which
// it never answers) finds the probe's still open when Hamlib's first command arrives.
TEST(HamlibRig, TheProbesConnectionIsHeldWhileHamlibOpensItsOwn) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t n = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
  std::string error;
  const auto address = parseRigSetting("rigctld:127.0.0.1:" + std::to_string(ntohs(a.sin_port)), &error);
  ASSERT_TRUE(address) << error;
  std::atomic<int> probeOpen{-1};  // 1 open, 0 closed, when Hamlib's command came
  std::thread server([&] {
    auto acceptOne = [&] {
      pollfd p{listener, POLLIN, 0};
      return poll(&p, 1, 3000) > 0 ? accept(listener, nullptr, nullptr) : -1;
    };
    const int probe = acceptOne();
    const int own = acceptOne();
    char command[64];
    pollfd p{own, POLLIN, 0};
    if (probe >= 0 && own >= 0 && poll(&p, 1, 3000) > 0 && recv(own, command, sizeof command, 0) > 0) {
      char byte;
      probeOpen = recv(probe, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0 ? 0 : 1;
    }
    if (probe >= 0) close(probe);
    if (own >= 0) close(own);
  });
  {
    HamlibRig rig(*address, RigTiming{.reconnect = 60s, .timeoutMs = 300, .stopWait = 2s});
    server.join();
  }
  close(listener);
  EXPECT_EQ(probeOpen.load(), 1);
}

// A rig that could not be opened is opened again by the poll thread alone, and followed at rest: a
// change of mode alone is seen within the rest pace.
TEST_F(RigctldTest, AFailedOpenIsRetriedAndAModeChangedAloneAtRestIsSeenWithinTheRestPace) {
  const int port = freePort();
  std::string error;
  const auto address = parseRigSetting("rigctld:127.0.0.1:" + std::to_string(port), &error);
  ASSERT_TRUE(address) << error;
  const RigTiming timing{.poll = 50ms, .rest = 300ms, .settle = 200ms, .reconnect = 200ms, .timeoutMs = 500};
  HamlibRig rig(*address, timing);
  RigFollowState state;
  ASSERT_TRUE(awaitReading(rig, state, [](const RigReading& r) { return !r.answering; }));
  Rigctld server(port);
  ASSERT_TRUE(server.set(7'020'000, "CW"));
  ASSERT_TRUE(awaitReading(rig, state, [](const RigReading& r) { return r.answering && r.mode == "CW"; }));
  std::this_thread::sleep_for(timing.settle + 2 * timing.rest);  // at rest
  ASSERT_TRUE(server.set(7'020'000, "LSB"));
  const auto changed = std::chrono::steady_clock::now();
  ASSERT_TRUE(awaitReading(rig, state, [](const RigReading& r) { return r.mode == "LSB"; }));
  EXPECT_LT(std::chrono::steady_clock::now() - changed, timing.rest + 200ms);
}

}  // namespace
}  // namespace tarn
