#include "device/ticker.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "device/key_port.h"
#include "device/paddle_input.h"
#include "device/wake_signal.h"
#include "tests/device/record_reader.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

KeyerState startedKeyer(int wpm) {
  KeyerState k;
  keyerInit(k, 5);
  keyerStart(k);
  setSpeed(k, wpm);
  return k;
}

TickerDevices devices(KeyPort* port, PaddleInput* paddle = nullptr) {
  TickerDevices d;
  d.keyPort = port;
  d.paddle = paddle;
  return d;
}

TickerOptions withoutRealTime() {
  TickerOptions o;
  o.realTime = false;
  return o;
}

// Waits (at most `limit`) until the keyer has stopped sending.
bool waitIdle(Ticker& t, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    bool sending = true;
    t.withKeyer([&](KeyerState& k) { sending = k.sending; });
    if (!sending) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

struct RecordFixture : ::testing::Test {
  std::string path = test::tempPath("ticker_record");
  std::unique_ptr<KeyPort> port;
  void SetUp() override {
    auto open = openRecordKeyPort(path);
    ASSERT_TRUE(open.port) << open.error;
    port = std::move(open.port);
  }
  void TearDown() override { std::filesystem::remove(path); }
};

// Waits (at most `limit`) until `done()` holds.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The record port stamps each change with the wall clock; beside it the test notes the grid tick
// the keyer was at. The grid timeline must read back as the message (the driver plays every
// element for its exact ticks), and no change may reach the port before its tick is due (a
// loaded machine can only make the port later, never earlier).
TEST(TickerRecord, MessageGoesOutOnTheTickGridAndNeverEarly) {
  const std::string path = test::tempPath("ticker_grid");
  KeyerState k = startedKeyer(60);
  std::vector<test::PortChange> grid;  // written under the keyer lock, read after stop()
  std::int64_t origin = 0;
  auto open = openRecordKeyPort(path, [&] {
    grid.push_back({static_cast<std::int64_t>(k.tickCount) * k.source.tickMicros, 0});
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec - origin) / 1000;
  });
  ASSERT_TRUE(open.port) << open.error;
  Ticker ticker(k, devices(open.port.get()), withoutRealTime());
  ASSERT_TRUE(ticker.start());
  const std::string text = "CQ JA1ZZZ 5NN";
  ticker.withKeyer([&](KeyerState& s) {
    origin = ticker.originNs();
    startMessage(s, text);
  });
  ASSERT_TRUE(waitIdle(ticker));
  ticker.stop();
  open.port.reset();
  const auto wall = test::readRecordFile(path);
  std::filesystem::remove(path);
  ASSERT_EQ(wall.size(), grid.size());
  ASSERT_FALSE(wall.empty());
  for (std::size_t i = 0; i < wall.size(); ++i) {
    grid[i].value = wall[i].value;
    EXPECT_GE(wall[i].at, grid[i].at) << "change " << i << " written before its tick";
  }
  EXPECT_EQ(test::readMorse(grid), text);
  EXPECT_EQ(grid.back().value, 0);
  // Far fewer wake-ups than ticks: the thread sleeps between changes.
  const std::int64_t span = grid.back().at - grid.front().at;
  EXPECT_LT(ticker.wakeups(), static_cast<std::uint64_t>(span / 300 / 20));
}

TEST_F(RecordFixture, IdleKeyerDoesNotWakeAndStopDropsTheLinesAtOnce) {
  KeyerState k = startedKeyer(35);
  Ticker ticker(k, devices(port.get()), withoutRealTime());
  ASSERT_TRUE(ticker.start());
  std::this_thread::sleep_for(50ms);  // the start-up wait passes
  const auto before = ticker.wakeups();
  std::this_thread::sleep_for(200ms);
  EXPECT_LE(ticker.wakeups(), before + 1);
  // Looks at the state (the sending indicator at every key wait) leave the thread asleep.
  const auto woken = ticker.threadWakes();
  for (int i = 0; i < 50; ++i) {
    bool sending = true;
    ticker.withKeyer([&](KeyerState& s) { sending = s.sending; });
    EXPECT_FALSE(sending);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_LE(ticker.threadWakes(), woken + 1);
  ticker.withKeyer([](KeyerState& s) {
    s.pttUsed = true;
    startMessage(s, "(TT#");  // the hold keeps PTT up until the stop, however late it comes
  });
  std::this_thread::sleep_for(300ms);
  std::uint8_t during = 0;
  ticker.withKeyer([&](KeyerState& s) {
    during = s.portValue;
    stopSending(s);
  });
  EXPECT_NE(during & kPttLine, 0);
  ticker.stop();
  const auto changes = test::readRecordFile(path);
  ASSERT_GE(changes.size(), 2u);
  EXPECT_EQ(changes.front().value, kPttLine);
  EXPECT_EQ(changes.back().value, 0);
}

TEST(Ticker, FailingKeyPortStopsSendingAndReportsTheError) {
  KeyerState k = startedKeyer(60);
  FakeKeyPort port;
  port.failAfter(4, EIO);
  Ticker ticker(k, devices(&port), withoutRealTime());
  ASSERT_TRUE(ticker.start());
  ticker.withKeyer([](KeyerState& s) { startMessage(s, "TEST TEST"); });
  ASSERT_TRUE(waitIdle(ticker, 5s));
  EXPECT_EQ(ticker.takeDeviceError(), EIO);
  EXPECT_EQ(ticker.takeDeviceError(), 0);
  EXPECT_LE(port.writes().size(), 4u);
  bool sending = true;
  ticker.withKeyer([&](KeyerState& s) { sending = s.sending; });
  EXPECT_FALSE(sending);
}

// The main thread's wake-up: raised when the call sign of a message has gone out, when the message
// ends and when the key port fails, never for a change the main thread made itself. Each wait has a hang guard only; nothing is timed.
TEST(Ticker, TellsTheMainThreadWhenTheCallIsOutAMessageEndsOrTheKeyPortFails) {
  auto raisedWithin = [](WakeSignal& w, int ms) {
    pollfd fd{w.fd(), POLLIN, 0};
    return poll(&fd, 1, ms) == 1 && w.drain();
  };
  KeyerState k = startedKeyer(40);
  FakeKeyPort port;
  WakeSignal mainThread;
  TickerDevices d = devices(&port);
  d.notice = [&mainThread] { mainThread.raise(); };
  Ticker ticker(k, d, withoutRealTime());
  ASSERT_TRUE(ticker.start());
  // A message with the call sign in its first ten slots (the TAB message): the first wake-up comes
  // when the call has gone out, the next at the message's end.
  ticker.withKeyer([](KeyerState& s) {
    s.callInsertPos = 1;
    startMessage(s, "JA1ABC     TEST TEST");
  });
  EXPECT_FALSE(mainThread.drain()) << "starting the message was the main thread's own doing";
  ASSERT_TRUE(raisedWithin(mainThread, 10000));
  bool sending = false;
  int callPos = -1;
  ticker.withKeyer([&](KeyerState& s) { sending = s.sending, callPos = s.callInsertPos; });
  EXPECT_TRUE(sending);
  EXPECT_EQ(callPos, 0) << "the wake-up came when the call had gone out";
  ASSERT_TRUE(raisedWithin(mainThread, 10000));
  ticker.withKeyer([&](KeyerState& s) { sending = s.sending; });
  EXPECT_FALSE(sending) << "the wake-up came with the message's end";
  EXPECT_EQ(ticker.takeDeviceError(), 0);

  port.failAfter(2, EIO);  // the keyer thread's third write fails
  ticker.withKeyer([](KeyerState& s) { startMessage(s, "TEST"); });
  ASSERT_TRUE(raisedWithin(mainThread, 5000));
  EXPECT_EQ(ticker.takeDeviceError(), EIO);
}

TEST(Ticker, PaddleIsPolledAndTheVoiceCallbacksAreCalled) {
  KeyerState k = startedKeyer(35);
  FakeKeyPort port;
  FakePaddle paddle;
  std::atomic<int> voiceStarted{0};
  std::atomic<bool> playing{false};
  TickerDevices dev = devices(&port, &paddle);
  dev.playVoiceCq = [&] {
    ++voiceStarted;
    playing = true;
  };
  dev.voicePlaying = [&] { return playing.load(); };
  Ticker ticker(k, dev, withoutRealTime());
  ASSERT_TRUE(ticker.start());
  // The dot lever is held until three dots have gone out: only the keyer thread's polls can
  // send them.
  paddle.contacts = PaddleContacts::left;
  const auto dots = [&] {
    int n = 0;
    for (auto v : port.writes()) n += v == kKeyLine;
    return n;
  };
  EXPECT_TRUE(waitFor([&] { return dots() >= 3; }));
  paddle.contacts = PaddleContacts::none;
  ASSERT_TRUE(waitIdle(ticker));
  ticker.withKeyer([](KeyerState& s) {
    s.cqMax = 1;
    s.loopCount = 0;
    setLoopSeconds(s, 0.003);  // 10 ticks
    startMessage(s, "<");
  });
  ASSERT_TRUE(waitFor([&] { return voiceStarted.load() > 0; }));
  std::this_thread::sleep_for(100ms);
  bool sending = false;
  ticker.withKeyer([&](KeyerState& s) { sending = s.sending; });
  EXPECT_EQ(voiceStarted.load(), 1);
  EXPECT_TRUE(sending) << "waits while the voice message plays";
  playing = false;
  EXPECT_TRUE(waitIdle(ticker));
}

TEST_F(RecordFixture, TriggerPulseRaisesTheTriggerLineForThirtyMilliseconds) {
  KeyerState k = startedKeyer(35);
  Ticker ticker(k, devices(port.get()), withoutRealTime());
  ASSERT_TRUE(ticker.start());
  EXPECT_EQ(ticker.withKeyer([](KeyerState& s) { pulseTrigger(s); }), 0);
  std::this_thread::sleep_for(100ms);
  ticker.stop();
  const auto changes = test::readRecordFile(path);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].value, kTriggerLine);
  EXPECT_EQ(changes[1].value, 0);
  EXPECT_GE(changes[1].at - changes[0].at, 30000);
}

// A key port that stamps each change with the keyer's tick (virtual time).
class TickStampPort : public KeyPort {
 public:
  explicit TickStampPort(const KeyerState& k) : k_(k) {}
  int write(std::uint8_t value) override {
    changes.push_back({static_cast<std::int64_t>(k_.tickCount), value});
    return 0;
  }
  void linesOffFromSignal() noexcept override {}
  std::string describe() const override { return "ticks"; }
  std::vector<test::PortChange> changes;

 private:
  const KeyerState& k_;
};

// A held lever repeats at the keyer's own rate: the contacts are read at every element boundary,
// not only at the 60 Hz poll (which made dots at 60 WPM about 20 % slow).
TEST(TickerPaddle, AHeldLeverRepeatsAtTheSetSpeedWithinOneTick) {
  for (int wpm : {35, 60}) {
    KeyerState k = startedKeyer(wpm);
    TickStampPort port(k);
    FakePaddle paddle;
    Ticker ticker(k, devices(&port, &paddle), withoutRealTime());
    ticker.advanceForTest(200);  // the start-up wait
    paddle.contacts = PaddleContacts::left;
    ticker.advanceForTest(20000);  // 6 s
    paddle.contacts = PaddleContacts::none;
    ticker.advanceForTest(2000);
    const KeyerTiming& t = keyerTiming(k);
    std::vector<std::int64_t> downs;
    for (const auto& c : port.changes)
      if (c.value & kKeyLine) downs.push_back(c.at);
    ASSERT_GT(downs.size(), 20u) << wpm << " WPM";
    for (std::size_t i = 1; i < downs.size(); ++i) {
      const std::int64_t period = downs[i] - downs[i - 1];
      EXPECT_GE(period, t.dotTicks + t.spaceTicks) << wpm << " WPM, dot " << i;
      EXPECT_LE(period, t.dotTicks + t.spaceTicks + 1) << wpm << " WPM, dot " << i;
    }
    ticker.stop();
  }
}

// A 30 WPM keyer (dot 40 ms, dash 120 ms) on a record port that notes, beside each change's
// wall-clock stamp, the grid tick the keyer was at (under the keyer lock).
struct GridRecordFixture : ::testing::Test {
  const std::string path = test::tempPath("ticker_grid_record");
  KeyerState k = startedKeyer(30);
  const std::int64_t tickUs = k.source.tickMicros;
  std::vector<test::PortChange> grid;
  std::unique_ptr<KeyPort> port;
  std::int64_t startUs = 0;
  void SetUp() override {
    auto open = openRecordKeyPort(path, [this] {
      grid.push_back({static_cast<std::int64_t>(k.tickCount) * tickUs, 0});
      return monotonicNs() / 1000;
    });
    ASSERT_TRUE(open.port) << open.error;
    port = std::move(open.port);
  }
  void TearDown() override { std::filesystem::remove(path); }
  static std::int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
  }
  void startText(Ticker& ticker, const std::string& text) {
    ticker.withKeyer([&](KeyerState& s) {
      startUs = static_cast<std::int64_t>(s.tickCount) * tickUs;
      startMessage(s, text);
    });
  }
  // Runs `fn` in the first look at the keyer that finds a mark playing `afterUs` or more into the
  // message: at most a dash of it is then left.
  bool onAMarkAfter(Ticker& ticker, std::int64_t afterUs, const std::function<void()>& fn) {
    bool ran = false;
    return waitFor([&] {
      ticker.withKeyer([&](KeyerState& s) {
        const std::int64_t at = static_cast<std::int64_t>(s.tickCount) * tickUs - startUs;
        if (at < afterUs || !(s.portValue & kKeyLine)) return;
        fn();
        ran = true;
      });
      return ran;
    });
  }
  // Once the ticker has stopped: the message reads back on the grid, and no interval of the wall
  // clock is more than half a dot shorter than on the grid. A loaded machine may write an edge late,
  // which shortens the next interval by that much; time made up after the keyer was late would
  // shorten what follows by all of it, down to nothing.
  void expectTheTextWithNothingCompressed(const std::string& text) {
    port.reset();
    const auto wall = test::readRecordFile(path);
    ASSERT_EQ(wall.size(), grid.size());
    for (std::size_t i = 0; i < wall.size(); ++i) grid[i].value = wall[i].value;
    EXPECT_EQ(test::readMorse(grid), text);
    const auto onGrid = test::intervals(grid);
    const auto onWall = test::intervals(wall);
    ASSERT_EQ(onWall.size(), onGrid.size());
    const std::int64_t halfDot = keyerTiming(k).dotTicks * tickUs / 2;
    for (std::size_t i = 0; i < onWall.size(); ++i)
      EXPECT_GE(onWall[i], onGrid[i] - halfDot) << "interval " << i << " compressed";
  }
};

// A stalled keyer thread (here: the keyer lock held for 200 ms while a mark plays, three times) does
// not make up the missed time: every element and space after a stall keeps its length.
TEST_F(GridRecordFixture, AStallIsNotMadeUpByCompressingTheElementsAfterIt) {
  Ticker ticker(k, devices(port.get()), withoutRealTime());
  ASSERT_TRUE(ticker.start());
  startText(ticker, "PARIS PARIS");
  for (int stall = 1; stall <= 3; ++stall)
    ASSERT_TRUE(onAMarkAfter(ticker, stall * 700'000, [] { std::this_thread::sleep_for(200ms); }));
  ASSERT_TRUE(waitIdle(ticker));
  ticker.stop();
  expectTheTextWithNothingCompressed("PARIS PARIS");
  const auto stalls = ticker.stalls();
  const auto late = std::count_if(stalls.begin(), stalls.end(),
                                  [&](const Ticker::Stall& s) { return s.ticks * tickUs >= 80'000; });
  EXPECT_GE(late, 3) << "the keyer was not found 80 ms late three times: the test did not stall it";
}

// The main thread held up between its look at the clock and playing the keyer up to it (a loaded
// machine; the keyer lock is held meanwhile): what came due in between is late, not played at once.
TEST_F(GridRecordFixture, AMainThreadHeldUpInItsLookAtTheKeyerDoesNotBunchTheElements) {
  const auto mainThread = std::this_thread::get_id();
  int heldUpReading = 0;  // the main thread's clock reading that takes 200 ms, counted from 1
  TickerOptions options = withoutRealTime();
  options.clockNs = [&] {
    if (std::this_thread::get_id() == mainThread && heldUpReading > 0 && --heldUpReading == 0)
      std::this_thread::sleep_for(200ms);
    return monotonicNs();
  };
  Ticker ticker(k, devices(port.get()), options);
  ASSERT_TRUE(ticker.start());
  startText(ticker, "PARIS PARIS");
  for (int look = 1; look <= 3; ++look) {
    // From here the main thread's second clock reading takes 200 ms: inside the next look, were
    // it to read the clock twice.
    ASSERT_TRUE(onAMarkAfter(ticker, look * 700'000, [&] { heldUpReading = 2; }));
    ticker.withKeyer([](KeyerState&) {});
  }
  ASSERT_TRUE(waitIdle(ticker));
  ticker.stop();
  expectTheTextWithNothingCompressed("PARIS PARIS");
  EXPECT_EQ(heldUpReading, 0) << "the last held-up reading did not come";
}

}  // namespace
}  // namespace tarn
