// The serial line plugged into the logger: the remote commands against the logger's figures, the
// notices of a line that fails, and the idle task's clock.
#include "serial/serial_link.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "core/tarn.h"
#include "device/host_clock.h"
#include "device/fake_terminal.h"
#include "recording_port.h"
#include "device/scripted_keys.h"

namespace tarn {
namespace {


struct LinkRig {
  Tarn t;
  TextScreen screen;
  ScriptedKeys keys;
  Keyboard keyboard;
  FakeClock clock;
  RecordingPort port;
  SerialLine line;
  SerialLinkState state;
  LinkRig() {
    t.screen = &screen;
    t.keyboard = &keyboard;
    t.clock = &clock;
    keyboard.input = &keys;
    serialStart(line, false);
    line.port = &port;
    state.deviceName = "/dev/ttyUSB0";
  }
  void receive(const std::string& bytes) {
    receiveBytes(line.ring, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  // The background notices raised, as "source: text".
  std::vector<std::string> notices() const {
    std::vector<std::string> out;
    for (const WaitNotice& n : t.wait.notices) out.push_back(n.source + ": " + n.text);
    return out;
  }
};

TEST(SerialLink, ScoreQueryReadsTheCurrentBandsFigures) {
  LinkRig r;
  r.t.logging.currentBand = Band::k14;
  r.t.statistics.qsoCount[kBand14] = 42;
  r.t.statistics.pointsTotal[kBand14] = 40;
  r.t.multipliers.bandMultCount[kBand14] = 17;
  r.t.statistics.qsoCount[kBand7] = 99;  // another band's figures are not the answer
  r.receive("\\00?SC\r\\00?nm\r");
  serialIdle(r.line, r.state, r.t);
  while (remoteCommandPending(r.line)) handleRemoteCommand(r.line, r.t);
  EXPECT_EQ(r.port.sent, "$$$SC 14  MHz 42 40 17\r$$$NM\r\r");
  // A WARC band has no table entry: its figures are zero.
  r.port.sent.clear();
  r.t.logging.currentBand = Band::k18;
  r.receive("\\00?SC\r");
  serialIdle(r.line, r.state, r.t);
  handleRemoteCommand(r.line, r.t);
  EXPECT_EQ(r.port.sent, "$$$SC 18  MHz 0 0 0\r");
}

// The message is drawn by the overlay pass after the step that took it, once, never by the step.
TEST(SerialLink, TextMessageGoesToRow24AndSendsNothing) {
  LinkRig r;
  r.receive("\\00!TM QRV,now\r");
  serialIdle(r.line, r.state, r.t);
  handleRemoteCommand(r.line, r.t);
  EXPECT_EQ(textAt(r.screen, 2, 24, 3), "   ") << "the step draws nothing";
  EXPECT_TRUE(drawRemoteMessage(r.line, r.screen, frameColour(r.t)));
  EXPECT_EQ(textAt(r.screen, 2, 24, 3), "QRV");
  EXPECT_FALSE(drawRemoteMessage(r.line, r.screen, frameColour(r.t))) << "drawn once";
  EXPECT_EQ(r.port.sends, 0);
}

TEST(SerialLink, AReplyTheLineDoesNotTakeIsToldOnceUntilOneGetsThrough) {
  LinkRig r;
  r.port.result = SendResult::kTimedOut;
  for (int i = 0; i < 3; ++i) {
    r.receive("\\00?NM\r");
    serialIdle(r.line, r.state, r.t);
    handleRemoteCommand(r.line, r.t);
  }
  EXPECT_EQ(r.port.sends, 3);
  ASSERT_EQ(r.notices().size(), 1u) << "one notice, a background one";
  EXPECT_NE(r.notices()[0].find("took nothing in time"), std::string::npos) << r.notices()[0];
  // A reply that gets through; the next failure is told again.
  r.port.result = SendResult::kSent;
  r.receive("\\00?NM\r");
  serialIdle(r.line, r.state, r.t);
  handleRemoteCommand(r.line, r.t);
  r.port.result = SendResult::kTimedOut;
  r.receive("\\00?NM\r");
  serialIdle(r.line, r.state, r.t);
  handleRemoteCommand(r.line, r.t);
  EXPECT_EQ(r.notices().size(), 2u);
}

// 21 replies queued on a line that takes nothing: one waits out its time, the other 20 are dropped at
// once and counted; one notice, its words whole.
TEST(SerialLink, AStuckLineDropsTheQueuedRepliesAtOnceUntilItTakesBytesAgain) {
  LinkRig r;
  r.port.result = SendResult::kTimedOut;
  r.port.takes = false;
  std::string queued;
  for (int i = 0; i < 21; ++i) queued += "\\00?NM\r";
  r.receive(queued);
  serialIdle(r.line, r.state, r.t);
  while (remoteCommandPending(r.line)) handleRemoteCommand(r.line, r.t);
  EXPECT_EQ(r.port.sends, 1);
  EXPECT_EQ(r.line.sendsDropped, 20u);
  ASSERT_EQ(r.notices().size(), 1u) << "one notice";
  EXPECT_NE(r.notices()[0].find("the reply was not sent whole."), std::string::npos) << r.notices()[0];
  EXPECT_NE(r.notices()[0].find("what is sent to it is dropped."), std::string::npos) << r.notices()[0];
  // The line takes bytes again: the next reply goes out.
  r.port.takes = true;
  r.port.result = SendResult::kSent;
  r.receive("\\00?NM\r");
  serialIdle(r.line, r.state, r.t);
  handleRemoteCommand(r.line, r.t);
  EXPECT_EQ(r.port.sent, "$$$NM\r\r");
  EXPECT_FALSE(r.line.stuck);
}

TEST(SerialLink, ALineThatGoesAwayIsToldOnceWithItsNameAndClosed) {
  LinkRig r;
  r.port.lost = EIO;
  serialIdle(r.line, r.state, r.t);
  EXPECT_EQ(r.line.port, nullptr);
  ASSERT_EQ(r.notices().size(), 1u);
  EXPECT_NE(r.notices()[0].find("/dev/ttyUSB0 went away"), std::string::npos) << r.notices()[0];
  serialIdle(r.line, r.state, r.t);
  EXPECT_EQ(r.notices().size(), 1u) << "told once";
  // What arrived before still becomes lines; a command now has nowhere to go and sends nothing.
  r.receive("\\00?NM\r");
  serialIdle(r.line, r.state, r.t);
  handleRemoteCommand(r.line, r.t);
  EXPECT_EQ(r.port.sends, 0);
}

TEST(SerialLink, ClockOnlyWithTheSwitchAtColumns71To78) {
  LinkRig r;
  LocalDateTime now;
  now.hour = 9;
  now.minute = 5;
  now.second = 7;
  now.hundredths = 40;
  r.clock.setLocal(now);
  drawSwitchedClock(r.screen, r.t);
  EXPECT_EQ(textAt(r.screen, 71, 1, 8), "        ");
  r.t.commandLine.terminalClock = true;
  drawSwitchedClock(r.screen, r.t);
  EXPECT_EQ(textAt(r.screen, 71, 1, 8), "09:05:07");
  EXPECT_EQ(msToNextSecond(r.clock.localNow()), 605);  // just after the second turns
  // The activity indicator: the last byte received at row 1, column 1.
  r.receive("ab");
  serialIdle(r.line, r.state, r.t);
  drawActivityIndicator(r.line, r.screen);
  EXPECT_EQ(textAt(r.screen, 1, 1, 1), "b");
}

TEST(SerialLink, SpeedFromTheSwitchOverBaud) {
  Tarn t;
  t.settings.baud = 9;
  EXPECT_EQ(serialBaudCode(t), 9);
  t.commandLine.terminalBaud = 2400;
  EXPECT_EQ(serialBaudCode(t), 5);
}

}  // namespace
}  // namespace tarn
