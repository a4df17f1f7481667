// The logger in a real terminal: first session, restart, missing configuration, kill after a QSO.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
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

class LoggerSession : public ::testing::Test {
 protected:
  std::string dir = e2e::makeScratchDir("tarn_e2e_log");
  void TearDown() override { fs::remove_all(dir); }
  void writeConfig(const std::string& extra = "") {
    // An open multiplier list: no list file is needed and every exchange counts as valid.
    e2e::writeExampleStation(dir, "100104", e2e::StationList::kOpen, "F1_A CQ TEST $M\r\n" + extra);
  }
  e2e::TmuxOptions options() {
    e2e::TmuxOptions o;
    o.workingDir = dir;
    return o;
  }
  std::vector<QsoRecord> records(const std::string& name) {
    std::ifstream in(fs::path(dir) / name, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<QsoRecord> out;
    for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize)
      out.push_back(decodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data() + at)));
    return out;
  }
  // Logs one QSO from the call field: call, SPACE, exchange, RETURN; waits for it to reach the file.
  void logQso(TmuxSession& s, const std::string& call, const std::string& exchange, const std::string& file,
              std::size_t expected) {
    s.typeText(call);
    s.sendKey("Space");
    s.typeText(exchange);
    s.sendKey("Enter");
    for (int i = 0; i < 100 && records(file).size() < expected; ++i) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(records(file).size(), expected);
  }
};

TEST_F(LoggerSession, FirstSessionThenRestartContinuesBandAndMode) {
  writeConfig();
  {
    TmuxSession s(kTarn, {}, options());
    ASSERT_TRUE(s.waitForText("File name")) << s.lastCapture();
    EXPECT_NE(s.lastCapture().find("ログファイルの名前を入力して下さい"), std::string::npos);
    s.sendKey("Enter");  // empty answer: the log "log"
    ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
    s.sendKey("Enter");  // closes the title box
    ASSERT_TRUE(s.waitForText("INS")) << s.lastCapture();
    s.sendKeys({"B", "M"});  // band up to 3.5 MHz, mode CW -> SSB on 3.5 MHz
    ASSERT_TRUE(s.waitForText("3.5")) << s.lastCapture();
    logQso(s, "ja1abc", "100104", "LOG.bin", 1);
    logQso(s, "jr2xyz", "1002", "LOG.bin", 2);
    ASSERT_TRUE(s.waitForText("JR2XYZ")) << s.lastCapture();
    s.sendKey("M-x");
    ASSERT_TRUE(s.waitForText("Hit ESC to cancel")) << s.lastCapture();
    s.sendKey("Enter");
    auto code = s.waitForExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
  }
  auto logged = records("LOG.bin");
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(callText(logged[0]), "JA1ABC");
  EXPECT_EQ(exchangeText(logged[0]), "100104");
  EXPECT_EQ(logged[1].band, kBand3_5);
  EXPECT_EQ(logged[1].mode, kModeSsb);
  EXPECT_EQ(records("LOG.bak").size(), 2u);  // the generation before the exit's rewrite
  EXPECT_TRUE(fs::exists(fs::path(dir) / "LOG.mem"));

  TmuxSession s(kTarn, {"log"}, options());
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("JR2XYZ")) << s.lastCapture();  // the log window shows the earlier QSOs
  EXPECT_NE(s.lastCapture().find("JA1ABC"), std::string::npos);
  logQso(s, "7k1abc", "1003", "LOG.bin", 3);
  auto third = records("LOG.bin")[2];
  EXPECT_EQ(third.band, kBand3_5);  // band and mode continue where the log ended
  EXPECT_EQ(third.mode, kModeSsb);
  s.sendKey("M-x");
  ASSERT_TRUE(s.waitForText("Hit ESC to cancel"));
  s.sendEscape();  // ESC cancels the exit
  s.typeText("ja3aaa");
  ASSERT_TRUE(s.waitForText("JA3AAA")) << s.lastCapture();
}

// The keypad's Enter logs like RETURN (tmux sends LF for it unless the keypad is in application
// mode, and LF is CTRL J, the J mode); "~" is SHIFT @, the pattern check over all bands.
TEST_F(LoggerSession, KeypadEnterLogsAndTildeIsTheAllBandsPatternCheck) {
  writeConfig();
  TmuxSession s(kTarn, {"log"}, options());
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("KPEnter");  // closes the title box
  ASSERT_TRUE(s.waitForText("INS")) << s.lastCapture();
  s.typeText("ja1abc");
  s.sendKey("Space");
  s.typeText("100104");
  s.sendKey("KPEnter");
  for (int i = 0; i < 100 && records("LOG.bin").size() < 1; ++i) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(records("LOG.bin").size(), 1u) << s.lastCapture();
  EXPECT_EQ(s.capture().substr(0, 1), " ") << "J mode stays off";
  s.typeText("ja1");
  ASSERT_TRUE(s.waitForText("JA1")) << s.lastCapture();
  s.typeText("~");
  ASSERT_TRUE(s.waitForText("Partial Check")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("JA1ABC     599100104"), std::string::npos) << "the match, listed in the window";
}

// The status window shows the program's CAPS state (Ctrl+F12 toggles it) and warns while letters
// keep arriving in upper case from a terminal that does not report modifiers (tmux here).
TEST_F(LoggerSession, CapsStateAndTheKeyboardsCapsLockWarning) {
  writeConfig();
  TmuxSession s(kTarn, {"log"}, options());
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("CAPS INS")) << s.lastCapture();
  s.sendKey("C-F12");
  ASSERT_TRUE(s.waitForText("wpm                      INS")) << s.lastCapture();  // CAPS off: blank
  s.sendKey("C-F12");
  ASSERT_TRUE(s.waitForText("CAPS INS")) << s.lastCapture();
  s.sendKeys({"K", "K", "K"});  // three upper-case letters in a row, as with the keyboard's CAPS LOCK on
  EXPECT_TRUE(s.waitForText("Keyboard CAPS LOCK on: turn it off")) << s.lastCapture();
  s.typeText("j");
  ASSERT_TRUE(s.waitForText("J ")) << s.lastCapture();
  EXPECT_EQ(s.capture().find("Keyboard CAPS LOCK"), std::string::npos) << s.lastCapture();
}

// SAVE 1 with a backup folder that is not there: the error comes once with the reason and the folder,
// in a notice that takes no key, and logging goes on without it; the log is as it would be without
// BAK.
TEST_F(LoggerSession, UnusableBackupFolderIsToldOnce) {
  writeConfig("SAVE 1\r\n");
  e2e::TmuxOptions o = options();
  o.environment.push_back("BAK=" + dir + "/nowhere");
  TmuxSession s(kTarn, {"bak"}, o);
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("INS")) << s.lastCapture();
  logQso(s, "ja1abc", "100104", "BAK.bin", 1);  // its copy fails beside the operator
  logQso(s, "ja2abc", "100104", "BAK.bin", 2);  // what it found is told now
  ASSERT_TRUE(s.waitForText("ディスクエラーです")) << s.lastCapture();
  const std::string shown = s.lastCapture();
  if (std::getenv("TARN_E2E_SHOW")) std::fprintf(stderr, "%s\n", shown.c_str());
  EXPECT_NE(shown.find("No such file or directory"), std::string::npos) << shown;
  EXPECT_NE(shown.find("/nowhere/"), std::string::npos) << "the folder named: " << shown;
  for (const char* call : {"ja3abc", "ja4abc", "ja5abc"}) logQso(s, call, "100104", "BAK.bin", records("BAK.bin").size() + 1);
  auto logged = records("BAK.bin");
  ASSERT_EQ(logged.size(), 5u);
  EXPECT_EQ(std::string(logged[2].call.data(), 6), "JA3ABC") << "the notice took no key";
  EXPECT_FALSE(fs::exists(fs::path(dir) / "nowhere"));
}

// While the terminal is smaller than 80 x 25 the screen says so and the keys typed are not acted on:
// once it grows again the call field is as it was.
TEST_F(LoggerSession, KeysTypedWhileTheTerminalIsTooSmallAreNotActedOn) {
  writeConfig();
  TmuxSession s(kTarn, {"log"}, options());
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("CAPS INS")) << s.lastCapture();
  s.typeText("ja1");
  ASSERT_TRUE(s.waitForText("JA1 ")) << s.lastCapture();
  s.tmux({"resize-window", "-x", "70", "-y", "20"});
  ASSERT_TRUE(s.waitForText("tarn needs 80 x 25")) << s.lastCapture();
  s.typeText("xyz 100104");
  s.sendKey("Enter");
  std::this_thread::sleep_for(300ms);
  s.tmux({"resize-window", "-x", "80", "-y", "25"});
  ASSERT_TRUE(s.waitForText("DATA Window")) << s.lastCapture();
  s.typeText("q");
  ASSERT_TRUE(s.waitForText("JA1Q")) << "the call field as it was: " << s.lastCapture();
  EXPECT_TRUE(records("LOG.bin").empty());
}

TEST_F(LoggerSession, MissingConfigurationFile) {
  e2e::TmuxOptions o = options();
  o.afterExit = "echo AFTER; sleep 5";
  TmuxSession s(kTarn, {"log"}, o);
  ASSERT_TRUE(s.waitForText("tarn.cfg がみつかりません")) << s.lastCapture();
  ASSERT_TRUE(s.waitForText("tarn.cfg not found: copy examples/tarn.cfg here and edit it")) << s.lastCapture();
  auto code = s.waitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  EXPECT_FALSE(fs::exists(fs::path(dir) / "LOG.bin"));  // nothing of the start-up happened
  EXPECT_EQ(s.lastCapture().find("File name"), std::string::npos);
}

// --help and --version answer on the plain terminal and end with 0, before the configuration file is
// looked for or a log is opened, wherever they stand among the arguments.
TEST_F(LoggerSession, HelpAndVersionTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* shown;
  };
  for (const Case& c : {Case{{"--help"}, "usage: tarn [switches] [logname]"},
                        Case{{"LOG", "--help"}, "Alt+H or End opens the command help"},
                        Case{{"--version"}, "tarn Version ACAG 4.1b"}}) {
    SCOPED_TRACE(c.args.back());
    e2e::TmuxOptions o = options();
    o.afterExit = "echo AFTER; sleep 5";
    TmuxSession s(kTarn, c.args, o);
    ASSERT_TRUE(s.waitForText("AFTER")) << s.lastCapture();
    EXPECT_NE(s.lastCapture().find(c.shown), std::string::npos) << s.lastCapture();
    EXPECT_EQ(s.lastCapture().find("がみつかりません"), std::string::npos) << "no configuration file looked for";
    auto code = s.waitForExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(fs::is_empty(dir)) << "no file made";
  }
}

TEST_F(LoggerSession, QsoSurvivesAKillRightAfterIt) {
  writeConfig();
  TmuxSession s(kTarn, {"kill"}, options());
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("INS"));
  logQso(s, "ja1kil", "1001", "KILL.bin", 1);
  ASSERT_GT(s.programPid(), 0);
  ::kill(s.programPid(), SIGKILL);
  auto code = s.waitForExit();
  ASSERT_TRUE(code.has_value());
  auto logged = records("KILL.bin");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(callText(logged[0]), "JA1KIL");
}

TEST_F(LoggerSession, FailedFileOperationEndsWithTheRuntimeErrorAndARestoredTerminal) {
  writeConfig();
  fs::create_directories(fs::path(dir) / "BROKEN.bin");  // a folder where the log file should be
  e2e::TmuxOptions o = options();
  o.afterExit = "stty -a > " + dir + "/stty.txt; sleep 5";
  TmuxSession s(kTarn, {"broken"}, o);
  ASSERT_TRUE(s.waitForText("Runtime error 21 at open BROKEN.bin")) << s.lastCapture();
  auto code = s.waitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 21);  // EISDIR
  for (int i = 0; i < 100 && !fs::exists(fs::path(dir) / "stty.txt"); ++i) std::this_thread::sleep_for(20ms);
  std::this_thread::sleep_for(100ms);
  std::ifstream in(fs::path(dir) / "stty.txt");
  std::string modes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;  // raw mode was undone
  EXPECT_NE(modes.find(" echo"), std::string::npos) << modes;
}

TEST_F(LoggerSession, SecondLoggerOnTheSameLogIsRefused) {
  writeConfig();
  TmuxSession first(kTarn, {"same"}, options());
  ASSERT_TRUE(first.waitForText("Version ACAG 4.1")) << first.lastCapture();
  TmuxSession second(kTarn, {"same"}, options());
  ASSERT_TRUE(second.waitForText("Hit any key")) << second.lastCapture();
  EXPECT_NE(second.lastCapture().find("SAME.bin"), std::string::npos);
  second.sendKey("Enter");
  auto code = second.waitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
}

}  // namespace
}  // namespace tarn
