// The keyer's own keys in a real terminal: "y" and "u" change the speed in the status header,
// CTRL T the side-tone mark, "\" raises and drops the PTT line of the recording key port.
#include <gtest/gtest.h>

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

class KeyerKeysSession : public ::testing::Test {
 protected:
  std::string dir = e2e::makeScratchDir("tarn_e2e_keyer");
  void TearDown() override { fs::remove_all(dir); }
  fs::path recordFile() const { return fs::path(dir) / "keys.rec"; }
  // The port values recorded so far.
  std::vector<int> portValues() const {
    std::ifstream in(recordFile());
    std::vector<int> out;
    long long us;
    std::string hex;
    while (in >> us >> hex) out.push_back(std::stoi(hex, nullptr, 16));
    return out;
  }
  bool waitForPort(int value) {
    for (int i = 0; i < 200; ++i) {
      std::vector<int> v = portValues();
      if (!v.empty() && v.back() == value) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
};

TEST_F(KeyerKeysSession, SpeedSideToneAndPttKeys) {
  e2e::writeExampleStation(dir, "100104", e2e::StationList::kExample,
                           "WPM 30\r\nKEYPORT record:" + recordFile().string() + "\r\nAUDIO OFF\r\n");
  e2e::TmuxOptions o;
  o.workingDir = dir;
  TmuxSession s(kTarn, {"log"}, o);
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("30 wpm")) << s.lastCapture();
  ASSERT_NE(s.capture().find("ST  30 wpm"), std::string::npos) << s.lastCapture();
  s.sendKey("Y");  // the command y (CAPS is locked)
  EXPECT_TRUE(s.waitForText("31 wpm")) << s.lastCapture();
  s.sendKeys({"U", "U"});
  EXPECT_TRUE(s.waitForText("29 wpm")) << s.lastCapture();
  s.sendKey("C-t");
  EXPECT_TRUE(s.waitForText("    29 wpm")) << s.lastCapture();
  s.sendKey("\\");
  EXPECT_TRUE(waitForPort(0x08)) << "PTT raised";
  s.sendKey("\\");
  EXPECT_TRUE(waitForPort(0x00)) << "PTT dropped";
  s.sendKey("M-x");
  ASSERT_TRUE(s.waitForText("Hit ESC to cancel")) << s.lastCapture();
  s.sendKey("Enter");
  EXPECT_TRUE(s.waitForExit().has_value());
}

// The entry line waits for keys without polling; a key port that fails while a message goes out
// still shows its notice at once, with no key pressed after F1 (the keyer thread wakes the wait).
TEST_F(KeyerKeysSession, AKeyPortThatFailsIsShownWithoutAKey) {
  e2e::writeExampleStation(dir, "100104", e2e::StationList::kOpen,
                           "F1_A CQ TEST $M\r\nKEYPORT record:/dev/full\r\nAUDIO OFF\r\n");
  e2e::TmuxOptions o;
  o.workingDir = dir;
  TmuxSession s(kTarn, {"log"}, o);
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("INS")) << s.lastCapture();
  s.sendKey("F1");
  EXPECT_TRUE(s.waitForText("The keyer's device failed: No space left on device")) << s.lastCapture();
}

}  // namespace
}  // namespace tarn
