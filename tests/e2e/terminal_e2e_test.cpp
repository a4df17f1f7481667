// The logger's hold on a real terminal: standard output piped (the screen goes to the controlling
// terminal, or tarn refuses and says why), and a stop from outside (the shell gets its terminal back
// while tarn is stopped, and after fg the screen and the keys are tarn's again).
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "core/log_store.h"
#include "tests/e2e/tmux_harness.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::TmuxSession;

using e2e::kTarn;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TerminalSession : public ::testing::Test {
 protected:
  std::string dir = e2e::makeScratchDir("tarn_e2e_term");
  void SetUp() override {
    e2e::writeExampleStation(dir, "100104", e2e::StationList::kOpen, "F1_A CQ TEST $M\r\n");
  }
  void TearDown() override { fs::remove_all(dir); }
  e2e::TmuxOptions options() {
    e2e::TmuxOptions o;
    o.workingDir = dir;
    return o;
  }
  std::size_t records(const std::string& name) { return readText(fs::path(dir) / name).size() / kRecordSize; }
  // An interactive shell (job control on) in the pane, its prompt known.
  e2e::TmuxOptions shellOptions() {
    e2e::TmuxOptions o = options();
    o.environment = {"PS1=READY> "};
    return o;
  }
  // tarn started from that shell, up to its entry line.
  static void startUnderShell(TmuxSession& s) {
    ASSERT_TRUE(s.waitForText("READY>")) << s.lastCapture();
    s.typeText(kTarn + " log");
    s.sendKey("Enter");
    ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
    s.sendKey("Enter");
    ASSERT_TRUE(s.waitForText("INS")) << s.lastCapture();
  }
  // The pane's terminal state as tmux keeps it.
  static std::string paneState(TmuxSession& s) {
    return s.tmux({"display-message", "-p", "-t", "main",
                   "region #{scroll_region_upper}-#{scroll_region_lower} alternate #{alternate_on} keypad "
                   "#{keypad_flag} cursor #{cursor_flag}"});
  }
};

TEST_F(TerminalSession, PipedOutputDrawsOnTheControllingTerminalAndLeavesItWhole) {
  e2e::TmuxOptions o = options();
  o.afterExit = "echo AFTER; sleep 5";
  TmuxSession s("bash", {"-c", "set -o pipefail; " + kTarn + " log | cat"}, o);
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("Enter");  // closes the title box
  // All 25 rows: the function key labels are on the last one.
  ASSERT_TRUE(s.waitForText("CQ TEST")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("INS"), std::string::npos) << s.lastCapture();
  s.sendKey("M-x");
  ASSERT_TRUE(s.waitForText("Hit ESC to cancel")) << s.lastCapture();
  s.sendKey("Enter");
  const auto code = s.waitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  ASSERT_TRUE(s.waitForText("AFTER")) << s.lastCapture();
  EXPECT_EQ(paneState(s), "region 0-24 alternate 0 keypad 0 cursor 1\n");
}

TEST_F(TerminalSession, PipedOutputWithoutAControllingTerminalIsRefusedWithItsReason) {
  e2e::TmuxOptions o = options();
  o.afterExit = "echo AFTER; sleep 5";
  // setsid: a session of its own, so no controlling terminal, while the keys still come from one.
  TmuxSession s("bash", {"-c", "set -o pipefail; setsid -w " + kTarn + " log | cat"}, o);
  const auto code = s.waitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 2);
  ASSERT_TRUE(s.waitForText("AFTER")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("standard output is not a terminal"), std::string::npos) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("/dev/tty"), std::string::npos) << s.lastCapture();
  EXPECT_EQ(paneState(s), "region 0-24 alternate 0 keypad 0 cursor 1\n");
  EXPECT_FALSE(fs::exists(fs::path(dir) / "LOG.bin"));
}

// The logger's process under an interactive shell (job control on): the shell's only child.
int childOf(int pid) {
  for (int i = 0; i < 100; ++i) {
    const std::string children =
        readText("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    if (std::atoi(children.c_str()) > 0) return std::atoi(children.c_str());
    std::this_thread::sleep_for(20ms);
  }
  return 0;
}

TEST_F(TerminalSession, StopFromOutsideGivesTheShellItsTerminalAndFgBringsTheScreenBackWhole) {
  TmuxSession s("bash", {"--norc", "--noprofile", "-i"}, shellOptions());
  ASSERT_NO_FATAL_FAILURE(startUnderShell(s));
  s.typeText("ja1abc");
  ASSERT_TRUE(s.waitForText("JA1ABC")) << s.lastCapture();
  const std::string before = s.capture();
  const int tarn = childOf(s.programPid());
  ASSERT_GT(tarn, 0);

  ::kill(tarn, SIGTSTP);
  ASSERT_TRUE(s.waitForText("Stopped")) << s.lastCapture();
  EXPECT_EQ(paneState(s), "region 0-24 alternate 0 keypad 0 cursor 1\n");
  s.typeText("stty -a > stty.txt");
  s.sendKey("Enter");
  for (int i = 0; i < 100 && readText(fs::path(dir) / "stty.txt").find("icanon") == std::string::npos; ++i)
    std::this_thread::sleep_for(20ms);
  const std::string modes = readText(fs::path(dir) / "stty.txt");
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-isig"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;

  s.typeText("fg");
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForScreen(before)) << "before:\n" << before << "\nafter:\n" << s.lastCapture();
  // The keys are read one by one again: the QSO typed at once is logged.
  s.sendKey("Space");
  s.typeText("100104");
  s.sendKey("Enter");
  for (int i = 0; i < 100 && records("LOG.bin") < 1; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(records("LOG.bin"), 1u) << s.capture();
  s.sendKey("M-x");
  ASSERT_TRUE(s.waitForText("Hit ESC to cancel")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("READY>")) << s.lastCapture();
}

// The sound and rig libraries are loaded only when a setting uses them: the process's mappings at
// the entry line.
TEST_F(TerminalSession, SoundRigAndNetworkLibrariesAreLoadedOnlyWhenASettingUsesThem) {
  struct Case {
    const char* settings;
    bool portAudio, hamlib, mosquitto;
  };
  for (const Case& c : {Case{"AUDIO OFF\r\n", false, false, false}, Case{"AUDIO ON\r\n", true, false, false},
                        Case{"AUDIO OFF\r\nRIG rigctld:127.0.0.1:9\r\n", false, true, false},
                        Case{"AUDIO OFF\r\nNET mqtt://127.0.0.1:9\r\nNETNAME RUN\r\n", false, false, true}}) {
    SCOPED_TRACE(c.settings);
    std::ofstream(fs::path(dir) / "tarn.cfg") << "MYCALL JA1ZZZ\r\nCITY 100104\r\nUNDEFMULTI ON\r\n" << c.settings;
    TmuxSession s(kTarn, {"log"}, options());
    ASSERT_TRUE(s.waitForText("Version ACAG 4.1", 15s)) << s.lastCapture();
    s.sendKey("Enter");
    ASSERT_TRUE(s.waitForText("INS", 15s)) << s.lastCapture();
    const int pid = s.programPid();
    const std::string maps = readText("/proc/" + std::to_string(pid) + "/maps");
    ASSERT_NE(maps.find("libc.so"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libportaudio") != std::string::npos, c.portAudio);
    EXPECT_EQ(maps.find("libhamlib") != std::string::npos, c.hamlib);
    EXPECT_EQ(maps.find("libmosquitto") != std::string::npos, c.mosquitto);
    // No recording was read (the sound system PortAudio opens may load libsndfile itself).
    if (!c.portAudio) {
      EXPECT_EQ(maps.find("libsndfile"), std::string::npos);
    }
    // The next case opens the same log: this program must have ended and let it go first (ending the
    // terminal's server alone leaves it to finish on its own, and the next start finds the log in use).
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(s.waitForExit(15s)) << s.lastCapture();
  }
}

TEST_F(TerminalSession, StopFromOutsideWhileSendingPutsTheKeyLinesOff) {
  std::ofstream(fs::path(dir) / "tarn.cfg", std::ios::app) << "KEYPORT record:port.rec\r\nF1_A TEST TEST TEST TEST TEST TEST\r\n";
  TmuxSession s("bash", {"--norc", "--noprofile", "-i"}, shellOptions());
  ASSERT_NO_FATAL_FAILURE(startUnderShell(s));
  s.sendKey("F1");
  const fs::path record = fs::path(dir) / "port.rec";
  for (int i = 0; i < 200 && readText(record).find(" 01\n") == std::string::npos; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_NE(readText(record).find(" 01\n"), std::string::npos) << readText(record);
  ::kill(childOf(s.programPid()), SIGTSTP);
  ASSERT_TRUE(s.waitForText("Stopped")) << s.lastCapture();
  const std::string stopped = readText(record);
  EXPECT_EQ(stopped.substr(stopped.size() - 3), "00\n") << stopped;
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(readText(record), stopped) << "nothing keyed while stopped";
  s.typeText("fg");
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("INS")) << s.lastCapture();
  EXPECT_EQ(s.lastCapture().find("SENDING"), std::string::npos) << s.lastCapture();
}

}  // namespace
}  // namespace tarn
