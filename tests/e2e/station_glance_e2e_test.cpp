// Two real loggers of one station with NETLOCK ON, each in its own terminal, on a broker the test
// starts: each sees the other in its station window; a talk line typed at one shows on row 24 at the
// other, and one published from outside in Japanese with escape sequences shows as characters only; the multiplier position is refused the transmitter while the run position sends and gets it
// once that ends; the run position killed with SIGKILL shows as gone at the other.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/sjis.h"
#include "net/presence.h"
#include "tests/e2e/tmux_harness.h"
#include "tests/mosquitto_broker.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::kTarn;
using e2e::TmuxSession;

// The logger's process in the session's pane (the pane's shell runs it as its child).
pid_t loggerPid(const TmuxSession& s) {
  const std::string cmd = "pgrep -P \"$(tmux -L " + s.socket() + " display -p -t main '#{pane_pid}')\"";
  FILE* out = ::popen(cmd.c_str(), "r");
  if (!out) return -1;
  long pid = -1;
  if (std::fscanf(out, "%ld", &pid) != 1) pid = -1;
  ::pclose(out);
  return static_cast<pid_t>(pid);
}

TEST(StationGlanceSession, PresenceTalkInterlockAndAKilledPosition) {
  if (mosquittoProgram().empty()) GTEST_SKIP() << "mosquitto is not installed (scripts/setup.sh installs it)";
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start());
  const std::string root = e2e::makeScratchDir("tarn_e2e_glance");
  auto position = [&](const std::string& name) {
    const std::string dir = root + "/" + name;
    fs::create_directories(dir);
    e2e::writeExampleStation(dir, "100110", e2e::StationList::kExample,
                             "NET " + broker.url() + "\r\nNETNAME " + name + "\r\nNETLOCK ON\r\nF1_A CQ TEST DE $M $M $M TEST\r\n");
    return dir;
  };
  e2e::TmuxOptions o;
  o.workingDir = position("RUN");
  TmuxSession run(kTarn, {"log"}, o);
  o.workingDir = position("MULT");
  TmuxSession mult(kTarn, {"log"}, o);
  for (TmuxSession* s : {&run, &mult}) {
    ASSERT_TRUE(s->waitForText("Version ACAG 4.1")) << s->lastCapture();
    s->sendKey("Enter");  // closes the title box
    ASSERT_TRUE(s->waitForText("DATA Window")) << s->lastCapture();
  }

  // Each sees the other; the same band and mode is told.
  run.sendKey("M-a");
  ASSERT_TRUE(run.waitForText("  MULT ")) << run.lastCapture();
  EXPECT_NE(run.lastCapture().find("interlock on"), std::string::npos) << run.lastCapture();
  run.sendEscape();

  // A talk line.
  mult.sendKey("M-q");
  ASSERT_TRUE(mult.waitForText("Talk to the station")) << mult.lastCapture();
  mult.typeText("qrv 7025");
  mult.sendKey("Enter");
  ASSERT_TRUE(run.waitForText("MULT: QRV 7025")) << run.lastCapture();
  // A line from outside, in Japanese with escape sequences in it: on the terminal as characters only,
  // once the line before it has been read (a key after two seconds).
  if (!mosquittoPublisher().empty()) {
    const std::string file = root + "/talk";
    std::ofstream(file, std::ios::binary)
        << encodeTalk({"JA1ZZZ", "B40", 1, sjis("２０ｍ　ＪＡ８") + "\x1b[2J\x1b]0;x\x07"});
    ASSERT_EQ(std::system((mosquittoPublisher() + " -h 127.0.0.1 -p " + std::to_string(broker.port) + " -q 1 -t " +
                           talkTopic("JA1ZZZ") + " -f " + file).c_str()), 0);
    std::this_thread::sleep_for(2100ms);
    run.sendKey("Right");
    ASSERT_TRUE(run.waitForText("B40: ２０ｍ　ＪＡ８␛[2J␛]0;x␇")) << run.lastCapture();
    EXPECT_EQ(run.lastCapture().find('\x1b'), std::string::npos);
  }

  // The run position sends its first message: the other is refused until it ends.
  run.sendKey("F1");
  ASSERT_TRUE(run.waitForText("SENDING")) << run.lastCapture();
  std::this_thread::sleep_for(300ms);
  mult.sendKey("F1");
  ASSERT_TRUE(mult.waitForText("Interlock: RUN holds the transmitter")) << mult.lastCapture();
  EXPECT_EQ(mult.lastCapture().find("SENDING"), std::string::npos) << mult.lastCapture();
  run.sendEscape();  // the run position stops
  bool stopped = false;
  for (int i = 0; i < 100 && !stopped; ++i, std::this_thread::sleep_for(50ms))
    stopped = run.capture().find("SENDING") == std::string::npos;
  ASSERT_TRUE(stopped) << run.lastCapture();
  std::this_thread::sleep_for(300ms);
  mult.sendKey("F1");
  ASSERT_TRUE(mult.waitForText("SENDING")) << mult.lastCapture();
  mult.sendEscape();

  // The run position killed: its last will marks it gone at the other.
  const pid_t pid = loggerPid(run);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  std::this_thread::sleep_for(500ms);
  mult.sendKey("M-a");
  ASSERT_TRUE(mult.waitForText("gone")) << mult.lastCapture();
  EXPECT_NE(mult.lastCapture().find("RUN"), std::string::npos) << mult.lastCapture();
  mult.sendEscape();
}

}  // namespace
}  // namespace tarn
