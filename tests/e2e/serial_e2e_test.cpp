// The logger with its serial line on a pseudo-terminal in a terminal: the test holds the far end of the
// line (the master) and the logger opens the slave as COMPORT.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "tests/e2e/tmux_harness.h"
#include "tests/pty_pair.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::TmuxSession;

using e2e::kTarn;

std::string scratch(const std::string& name, const std::string& comPort, const std::string& more = "") {
  const std::string dir = e2e::makeScratchDir(name);
  e2e::writeExampleStation(dir, "100110", e2e::StationList::kExample, "COMPORT " + comPort + "\r\n" + more);
  return dir;
}

void startLogging(TmuxSession& s) {
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("Enter");   // closes the title box
  ASSERT_TRUE(s.waitForText("DATA Window")) << s.lastCapture();
}

void logQso(TmuxSession& s, const std::string& call, const std::string& exchange) {
  s.typeText(call);
  s.sendKey("Space");
  s.typeText(exchange);
  s.sendKey("Enter");
}

void exitTarn(TmuxSession& s) {
  s.sendKey("M-x");
  ASSERT_TRUE(s.waitForText("Hit ESC to cancel")) << s.lastCapture();
  s.sendKey("Enter");
}

std::string row(const std::string& screen, int y) {
  std::size_t at = 0;
  for (int i = 1; i < y; ++i) at = screen.find('\n', at) + 1;
  return screen.substr(at, screen.find('\n', at) - at);
}

TEST(SerialSession, ScoreQueryAfterTwoQsosAndARemoteMessageThatCannotDriveTheTerminal) {
  PtyPair far;
  ASSERT_GE(far.master, 0);
  const std::string dir = scratch("tarn_e2e_serial", far.slave, "RETCODE CRLF\r\n");
  e2e::TmuxOptions o;
  o.workingDir = dir;
  TmuxSession s(kTarn, {"serial"}, o);
  startLogging(s);
  logQso(s, "ja1abc", "100110h");
  ASSERT_TRUE(s.waitForText("New Multiplier !")) << s.lastCapture();
  logQso(s, "jr2xyz", "1002m");
  ASSERT_TRUE(s.waitForText("JR2XYZ")) << s.lastCapture();

  // Two QSOs on 1.9 MHz, a point and a new multiplier each; lower case is a command too.
  ASSERT_TRUE(far.write("\\00?sc\r"));
  EXPECT_EQ(far.read(22), "$$$SC 1.9 MHz 2 2 2\r\n");
  // A line without the backslash is not answered; two commands back to back are, oldest first.
  ASSERT_TRUE(far.write("?NM\r\\00?NM\r\\00?SC\r"));
  EXPECT_EQ(far.read(29), "$$$NM\r\r\n$$$SC 1.9 MHz 2 2 2\r\n");

  // A message carrying escape sequences is drawn as their characters on row 24.
  ASSERT_TRUE(far.write("\\00!TM \x1b[2J\x1b]0;owned\x07hi\r"));
  ASSERT_TRUE(s.waitForText("\u241b[2J")) << s.lastCapture();
  const std::string screen = s.lastCapture();
  EXPECT_NE(row(screen, 24).find("\u241b[2J\u241b]0;OWNED\u2407HI"), std::string::npos) << screen;
  EXPECT_NE(screen.find("DATA Window"), std::string::npos) << screen;
  EXPECT_EQ(s.tmux({"display-message", "-p", "#{pane_title}"}).find("OWNED"), std::string::npos);

  exitTarn(s);
  ASSERT_TRUE(s.waitForExit().has_value());
  fs::remove_all(dir);
}

TEST(SerialSession, TheTerminalWindowShowsWhatArrivedAndTheClockRuns) {
  PtyPair far;
  ASSERT_GE(far.master, 0);
  const std::string dir = scratch("tarn_e2e_serial_terminal", far.slave, "BAUD 38400\r\n");
  e2e::TmuxOptions o;
  o.workingDir = dir;
  TmuxSession s(kTarn, {"-CL", "term"}, o);
  startLogging(s);
  // The clock: hh:mm:ss at columns 71..78 of row 1, and it moves on while tarn waits for a key.
  const std::regex clock("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
  const std::string first = row(s.capture(), 1);
  ASSERT_GE(first.size(), 78u) << first;
  // Row 1 is plain ASCII until the line delivers a byte (the activity indicator at column 1).
  EXPECT_TRUE(std::regex_match(first.substr(70, 8), clock)) << first;
  std::this_thread::sleep_for(1100ms);
  const std::string later = row(s.capture(), 1);
  EXPECT_TRUE(std::regex_match(later.substr(70, 8), clock)) << later;
  EXPECT_NE(later.substr(70, 8), first.substr(70, 8));

  ASSERT_TRUE(far.write("CONNECTED TO JA1ZZZ\r\n"));
  ASSERT_TRUE(far.write("*** 2 QSOs\r\n"));
  std::this_thread::sleep_for(200ms);
  s.sendKey("M-t");
  ASSERT_TRUE(s.waitForText("Terminal")) << s.lastCapture();
  ASSERT_TRUE(s.waitForText("*** 2 QSOs")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("CONNECTED TO JA1ZZZ"), std::string::npos);
  EXPECT_NE(s.lastCapture().find("38400"), std::string::npos);
  // With tarn's CAPS on, plain letters are upper case.
  s.typeText("hello");
  s.sendKey("Enter");
  EXPECT_EQ(far.read(6), "HELLO\r");
  s.sendEscape();
  ASSERT_TRUE(s.waitForText("DATA Window")) << s.lastCapture();
  EXPECT_EQ(s.lastCapture().find("CONNECTED"), std::string::npos);

  exitTarn(s);
  ASSERT_TRUE(s.waitForExit().has_value());
  fs::remove_all(dir);
}

TEST(SerialSession, AComPortThatCannotBeOpenedIsToldAndTarnRunsOn) {
  const std::string dir = scratch("tarn_e2e_serial_missing", "/dev/ttyNOSUCH9");
  e2e::TmuxOptions o;
  o.workingDir = dir;
  TmuxSession s(kTarn, {"missing"}, o);
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("Enter");
  // A notice that takes no key: the QSO is typed at once and logged whole.
  ASSERT_TRUE(s.waitForText("/dev/ttyNOSUCH9 cannot be opened")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("No such file or directory"), std::string::npos) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("DATA Window"), std::string::npos) << s.lastCapture();
  logQso(s, "ja1abc", "100110h");
  ASSERT_TRUE(s.waitForText("New Multiplier !")) << s.lastCapture();
  exitTarn(s);
  const std::optional<int> code = s.waitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarn
