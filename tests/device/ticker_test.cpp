#include "device/ticker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "device/key_port.h"
#include "device/paddle_input.h"
#include "tests/device/record_reader.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

KeyerState startedKeyer(int wpm) {
  KeyerState k;
  keyerInit(k, "/nonexistent-folder", 5);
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

TEST_F(RecordFixture, MessageGoesOutOnTheRecordPortAndReadsBack) {
  KeyerState k = startedKeyer(60);
  Ticker ticker(k, devices(port.get()), withoutRealTime());
  ASSERT_TRUE(ticker.start());
  const std::string text = "CQ JA1ZZZ 5NN";
  ticker.withKeyer([&](KeyerState& s) { startMessage(s, text); });
  ASSERT_TRUE(waitIdle(ticker));
  ticker.stop();
  port.reset();
  const auto changes = test::readRecordFile(path);
  EXPECT_EQ(test::readMorse(changes), text);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back().value, 0);
  // Far fewer wake-ups than ticks: the thread sleeps between changes.
  const std::int64_t span = changes.back().at - changes.front().at;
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
  ticker.withKeyer([](KeyerState& s) {
    s.pttUsed = true;
    startMessage(s, "(TTTTTTTTTT)");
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
  paddle.contacts = PaddleContacts::left;
  std::this_thread::sleep_for(250ms);
  paddle.contacts = PaddleContacts::none;
  ASSERT_TRUE(waitIdle(ticker, 5s));
  const auto writes = port.writes();
  int dots = 0;
  for (auto v : writes) dots += v == kKeyLine;
  EXPECT_GE(dots, 3);
  ticker.withKeyer([](KeyerState& s) {
    s.cqMax = 1;
    s.loopCount = 0;
    s.cqLoopTicks = 10;
    startMessage(s, "<");
  });
  std::this_thread::sleep_for(200ms);
  bool sending = false;
  ticker.withKeyer([&](KeyerState& s) { sending = s.sending; });
  EXPECT_EQ(voiceStarted.load(), 1);
  EXPECT_TRUE(sending) << "waits while the voice message plays";
  playing = false;
  EXPECT_TRUE(waitIdle(ticker, 2s));
}

TEST_F(RecordFixture, TriggerPulseRaisesTheTriggerLineForThirtyMilliseconds) {
  KeyerState k = startedKeyer(35);
  Ticker ticker(k, devices(port.get()), withoutRealTime());
  ASSERT_TRUE(ticker.start());
  EXPECT_EQ(ticker.triggerPulse(), 0);
  ticker.stop();
  const auto changes = test::readRecordFile(path);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].value, kTriggerLine);
  EXPECT_EQ(changes[1].value, 0);
  EXPECT_GE(changes[1].at - changes[0].at, 30000);
}

}  // namespace
}  // namespace tarn
