// The logger in a real terminal keys the recording key port: F1 sends message 1, the label line
// shows the banks, ESC stops a CQ loop, keyboard sending types into the ring.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_harness.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::TmuxSession;

using e2e::kTarn;

class MessageSession : public ::testing::Test {
 protected:
  std::string dir = e2e::makeScratchDir("tarn_e2e_msg");
  void TearDown() override { fs::remove_all(dir); }
  fs::path recordFile() const { return fs::path(dir) / "keys.rec"; }
  void writeConfig(const std::string& extra) {
    e2e::writeExampleStation(dir, "100104", e2e::StationList::kExample,
                             "WPM 60\r\nKEYPORT record:" + recordFile().string() +
                                 "\r\nAUDIO OFF\r\nF1_A EE\r\nF2_A TU $C\r\nF8_A EEE\r\nF1_B QRZ\r\nLOOP 0.5\r\n" +
                                 extra);
  }
  // Every value the key port was given, in order.
  std::vector<int> portValues() const {
    std::ifstream in(recordFile());
    std::vector<int> out;
    long long us;
    std::string hex;
    while (in >> us >> hex) out.push_back(std::stoi(hex, nullptr, 16));
    return out;
  }
  // Key-line changes (value bit 0) recorded so far.
  std::vector<int> keyLine() const {
    std::ifstream in(recordFile());
    std::vector<int> out;
    long long us;
    std::string hex;
    while (in >> us >> hex) out.push_back(std::stoi(hex, nullptr, 16) & 1);
    return out;
  }
  // Key-down edges recorded so far.
  int dots() const {
    const std::vector<int> lines = keyLine();
    int ons = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) ons += lines[i] && (i == 0 || !lines[i - 1]);
    return ons;
  }
  // Waits until `count` key-line changes are in the record file.
  std::vector<int> waitKeyChanges(std::size_t count) {
    std::vector<int> lines;
    for (int i = 0; i < 200; ++i) {
      lines = keyLine();
      std::size_t changes = 0;
      for (std::size_t j = 1; j < lines.size(); ++j) changes += lines[j] != lines[j - 1];
      if (!lines.empty() && lines[0]) ++changes;
      if (changes >= count) break;
      std::this_thread::sleep_for(20ms);
    }
    return lines;
  }
  std::unique_ptr<TmuxSession> start(const std::string& extraConfig = "") {
    writeConfig(extraConfig);
    e2e::TmuxOptions o;
    o.workingDir = dir;
    auto s = std::make_unique<TmuxSession>(kTarn, std::vector<std::string>{"log"}, o);
    EXPECT_TRUE(s->waitForText("Version ACAG 4.1")) << s->lastCapture();
    s->sendKey("Enter");
    EXPECT_TRUE(s->waitForText("INS")) << s->lastCapture();
    return s;
  }
};

TEST_F(MessageSession, F1KeysTheLineAndFSwitchesTheLabels) {
  auto s = start();
  ASSERT_TRUE(s->waitForText("EE      TU $C")) << s->lastCapture();
  s->sendKey("F1");
  waitKeyChanges(4);
  EXPECT_EQ(dots(), 2) << "two dots";
  s->sendKey("F");  // the command f: bank B
  ASSERT_TRUE(s->waitForText("QRZ")) << s->lastCapture();
  s->sendKey("F");
  ASSERT_TRUE(s->waitForText("EE      TU $C")) << s->lastCapture();
  s->sendKey("M-x");
  ASSERT_TRUE(s->waitForText("Hit ESC to cancel")) << s->lastCapture();
  s->sendKey("Enter");
  EXPECT_TRUE(s->waitForExit().has_value());
  std::vector<int> after = keyLine();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back(), 0) << "the key line is off at the end";
}

// TAB on a station already worked on the band: message 8 (three dots) goes out at once while the DUPE
// report shows; one key closes the report and clears the call, and message 8 is not sent again.
TEST_F(MessageSession, TabOnADuplicateSendsEightOnceUnderOneReport) {
  auto s = start();
  s->typeText("ja1abc");
  s->sendKey("Space");
  s->typeText("100110h");
  s->sendKey("Enter");
  ASSERT_TRUE(s->waitForText("New Multiplier !")) << s->lastCapture();
  s->typeText("ja1abc");
  s->sendKey("Tab");
  ASSERT_TRUE(s->waitForText("DUPE!!!!")) << s->lastCapture();
  waitKeyChanges(6);
  EXPECT_EQ(dots(), 3) << "message 8 goes out with the report on screen";
  const std::string report = s->capture();
  s->sendKey("Space");  // the one key the report takes
  ASSERT_TRUE(s->waitForChange(report)) << s->lastCapture();
  std::this_thread::sleep_for(600ms);
  const std::string after = s->capture();
  EXPECT_EQ(after.find("DUPE!!!!"), std::string::npos) << after;
  EXPECT_EQ(dots(), 3) << "message 8 is not sent again";
  s->typeText("jr1xyz");  // the call field is empty and takes the next call
  EXPECT_TRUE(s->waitForText("JR1XYZ    ")) << s->lastCapture();
}

// What the status window and the "Multipliers Info" window tell: "CQ LOOP" while the loop runs and
// "SENDING" while PTT is held, gone when they stop; GRPH B names the files it wrote.
TEST_F(MessageSession, SendingIndicatorAndBackupConfirmation) {
  auto s = start();
  s->sendKey("Z");  // the command z: the CQ loop
  ASSERT_TRUE(s->waitForText("CQ LOOP")) << s->lastCapture();
  s->sendEscape();
  for (int i = 0; i < 100 && s->capture().find("CQ LOOP") != std::string::npos; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(s->lastCapture().find("CQ LOOP"), std::string::npos) << s->lastCapture();
  s->sendKey("\\");  // PTT on
  ASSERT_TRUE(s->waitForText("SENDING")) << s->lastCapture();
  s->sendKey("\\");  // PTT off
  for (int i = 0; i < 100 && s->capture().find("SENDING") != std::string::npos; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(s->lastCapture().find("SENDING"), std::string::npos) << s->lastCapture();
  s->sendKey("M-b");  // GRPH B: the backup command
  EXPECT_TRUE(s->waitForText("Saved LOG.bin, old LOG.bak")) << s->lastCapture();
}

TEST_F(MessageSession, EscStopsTheCqLoop) {
  auto s = start();
  ASSERT_TRUE(s->waitForText("EE      TU $C")) << s->lastCapture();
  s->sendKey("Z");  // the command z: CQ loop of message 1, every 0.5 s
  waitKeyChanges(8);  // two transmissions
  s->sendEscape();
  std::this_thread::sleep_for(300ms);
  std::size_t stoppedAt = keyLine().size();
  std::this_thread::sleep_for(1200ms);  // more than two loop pauses
  EXPECT_EQ(keyLine().size(), stoppedAt) << "nothing keyed after ESC";
  EXPECT_EQ(keyLine().back(), 0);
}

// Keyboard sending left with ";" under PTT control: the typed E goes out, then PTT drops (after the
// hold), "SENDING" goes out, and the next ESC opens the main menu.
TEST_F(MessageSession, LeavingKeyboardSendingWithTheTextSendingGoesIdle) {
  auto s = start("PTTDELAY 100\r\nPTTHOLD 100\r\n");
  ASSERT_TRUE(s->waitForText("EE      TU $C")) << s->lastCapture();
  s->sendKey("I");  // the command i
  ASSERT_TRUE(s->waitForText("Keyboard")) << s->lastCapture();
  s->typeText("e");
  s->sendKey("\\;");  // ";" (tmux takes a bare one as its command separator)
  std::vector<int> values;
  for (int i = 0; i < 150; ++i) {
    values = portValues();
    if (!values.empty() && values.back() == 0 && dots() == 1) break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(dots(), 1) << "the E";
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back(), 0) << "PTT left up after leaving keyboard sending";
  for (int i = 0; i < 50 && s->capture().find("SENDING") != std::string::npos; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(s->lastCapture().find("SENDING"), std::string::npos) << s->lastCapture();
  s->sendEscape();
  EXPECT_TRUE(s->waitForText("終了")) << "ESC opens the main menu\n" << s->lastCapture();
}

// kill -9 while the transmitter is keyed (PTT raised with "\\", the CQ loop keying): no handler
// runs, and the key port's guard process drops the lines; the record's last line has them off.
TEST_F(MessageSession, KillNineWhileKeyedLeavesTheLinesOff) {
  auto s = start();
  ASSERT_TRUE(s->waitForText("EE      TU $C")) << s->lastCapture();
  s->sendKey("\\");  // PTT on
  s->sendKey("Z");    // the CQ loop keys the line
  waitKeyChanges(3);
  auto values = [&] {
    std::ifstream in(recordFile());
    std::vector<int> out;
    long long us;
    std::string hex;
    while (in >> us >> hex) out.push_back(std::stoi(hex, nullptr, 16));
    return out;
  };
  ASSERT_FALSE(values().empty());
  ASSERT_NE(values().back() & 0x08, 0) << "PTT is up before the kill";
  const int pid = s->programPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  std::vector<int> after;
  for (int i = 0; i < 150; ++i) {
    after = values();
    if (!after.empty() && after.back() == 0) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back(), 0) << "key and PTT left on after kill -9";
}

}  // namespace
}  // namespace tarn
