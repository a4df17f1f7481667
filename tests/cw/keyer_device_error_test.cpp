// A key port that fails while the keyer thread sends: the keyer stops, the wait tells the operator
// once in a background notice on row 24, which takes no key, and editing goes on.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "core/tarn.h"
#include "cw/cw_sending.h"
#include "cw/keyer_keys.h"
#include "device/key_port.h"
#include "device/scripted_keys.h"
#include "device/ticker.h"

namespace tarn {
namespace {

std::string screenRows(const TextScreen& s, int y1, int y2) {
  std::string out;
  for (int y = y1; y <= y2; ++y)
    for (int x = 1; x <= kScreenColumns; ++x) out += static_cast<char>(cellAt(s, x, y)->code & 0xFF);
  return out;
}

struct DeviceErrorFixture : ::testing::Test {
  TextScreen screen;
  ScriptedKeys keys;
  Keyboard keyboard;
  Tarn t;
  MessageModuleState m;
  KeyerKeysState keyerKeys;
  CwSending sending{t, m, keyerKeys};
  KeyerState k;
  FakeKeyPort port;
  std::unique_ptr<Ticker> ticker;
  int noticesSeen = 0;
  bool noticeVisible = false;

  void SetUp() override {
    keyerInit(k, 3);
    keyerStart(k);
    setSpeed(k, 60);
    TickerDevices devices;
    devices.keyPort = &port;
    TickerOptions options;
    options.realTime = false;
    ticker = std::make_unique<Ticker>(k, devices, options);
    ASSERT_TRUE(ticker->start());
    keyboard.input = &keys;
    screen.sleepMs = [](std::uint32_t) {};
    t.screen = &screen;
    t.keyboard = &keyboard;
    addCoreEntryCommands(t.entryCommands);
    m.keyer = ticker.get();
    t.parts.sending = &sending;
    // The keyer's notices served as the program serves them; at every wait for a key the screen is
    // looked at as the operator sees it: a notice that came up is answered with a letter, which goes
    // into the call field; otherwise the wait ends with RETURN.
    t.wait.sources = {keyerNoticesSource(t, m, keyerKeys, {}, {})};
    screen.present = [this](const TextScreen&) { answerTheWait(); };
    addKeyerCommands(t.entryCommands, m, keyerKeys);
  }
  void answerTheWait() {
    const bool visible = screenRows(screen, 24, 24).find("device failed") != std::string::npos;
    if (visible && !noticeVisible) {
      ++noticesSeen;
      EXPECT_NE(screenRows(screen, 24, 24).find(std::strerror(EIO)), std::string::npos);
    }
    noticeVisible = visible;
    if (!keyboard.pending.empty() || keys.remaining() > 0) return;
    keys.push(visible ? characterKey('Q') : key::enter);
  }
  void TearDown() override { ticker.reset(); }
  // Sends a message on the failing port and waits (up to 5 s) until the keyer has given up.
  void sendAndFail() {
    port.failAfter(0, EIO);
    ticker->withKeyer([](KeyerState& ks) { startMessage(ks, "EEEE"); });
    for (int i = 0; i < 500; ++i) {
      bool sending = true;
      ticker->withKeyer([&](KeyerState& ks) { sending = ks.sending; });
      if (!sending) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the keyer kept sending on a failed port";
  }
};

TEST_F(DeviceErrorFixture, AFailedKeyPortIsToldOnceAndEditingGoesOn) {
  sendAndFail();
  ticker->withKeyer([](KeyerState& ks) { EXPECT_EQ(ks.portValue, 0); });  // every line dropped
  QsoRecord& q = t.logging.currentQso;
  EXPECT_TRUE(editCall(t, q));
  EXPECT_EQ(noticesSeen, 1);
  EXPECT_EQ(std::string(q.call.data(), 3), "Q  ");  // the key typed under the notice is the call's
  EXPECT_EQ(screenRows(screen, 24, 24).find("device failed"), std::string::npos);  // read: gone
  // The same failure again: the operator knows it already, no second notice.
  sendAndFail();
  EXPECT_TRUE(editCall(t, q));
  EXPECT_EQ(noticesSeen, 1);
  EXPECT_EQ(ticker->takeDeviceError(), 0);  // taken by the key wait
}

TEST_F(DeviceErrorFixture, AnyKeyWaitTakesItAndTheEntryLineTellsIt) {
  // A dialog waiting for a key (keyboard sending, a menu) when the port fails: the error is taken
  // there, and told on row 24 once the entry line waits again.
  sendAndFail();
  waitKey(t.wait);
  EXPECT_EQ(ticker->takeDeviceError(), 0);
  EXPECT_EQ(noticesSeen, 0);
  EXPECT_TRUE(editCall(t, t.logging.currentQso));
  EXPECT_EQ(noticesSeen, 1);
}

}  // namespace
}  // namespace tarn
