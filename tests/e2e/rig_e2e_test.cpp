// The logger following a rig in a terminal: Hamlib's dummy rig served by rigctld on a loopback port,
// moved with rigctl while tarn waits at the entry line.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "base/qso_record.h"
#include "tests/e2e/tmux_harness.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::TmuxSession;

const std::string kTarn = std::string(TARN_BIN_DIR) + "/tarn";

int freePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

TEST(RigSession, AQsoLoggedAfterTheRigMovedCarriesTheRigsBand) {
  if (std::system("command -v rigctld >/dev/null 2>&1 && command -v rigctl >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "rigctld and rigctl (libhamlib-utils) are not installed";
  const int port = freePort();
  const pid_t server = fork();
  if (server == 0) {
    const std::string p = std::to_string(port);
    execlp("rigctld", "rigctld", "-m", "1", "-T", "127.0.0.1", "-t", p.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  struct Stop {
    pid_t pid;
    ~Stop() { kill(pid, SIGKILL); waitpid(pid, nullptr, 0); }
  } stop{server};
  std::this_thread::sleep_for(300ms);
  const std::string rigctl = "rigctl -m 2 -r 127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(std::system((rigctl + " F 14250000 M USB 0 >/dev/null 2>&1").c_str()), 0);

  const std::string dir = e2e::makeScratchDir("tarn_e2e_rig");
  std::ofstream(fs::path(dir) / "tarn.cfg") << "MYCALL JA1ZZZ\r\nCITY 100110\r\nRIG rigctld:127.0.0.1:" << port << "\r\n";
  fs::copy_file(TARN_EXAMPLES "/ACAG.DAT", fs::path(dir) / "ACAG.DAT");
  e2e::TmuxOptions o;
  o.workingDir = dir;
  TmuxSession s(kTarn, {"rig"}, o);
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("DATA Window")) << s.lastCapture();
  ASSERT_TRUE(s.waitForText("14250.0kHz")) << s.lastCapture();

  // The rig moves to 7.020 MHz CW while tarn waits: the next QSO is on 7 MHz CW.
  ASSERT_EQ(std::system((rigctl + " F 7020000 M CW 0 >/dev/null 2>&1").c_str()), 0);
  ASSERT_TRUE(s.waitForText("7020.0kHz")) << s.lastCapture();
  s.typeText("ja1abc");
  s.sendKey("Space");
  s.typeText("100110h");
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("JA1ABC")) << s.lastCapture();
  s.sendKey("M-x");
  ASSERT_TRUE(s.waitForText("Hit ESC to cancel")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForExit().has_value()) << s.lastCapture();

  std::ifstream log(fs::path(dir) / "RIG.bin", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), kRecordSize);
  const QsoRecord q = decodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()));
  EXPECT_EQ(callText(q), "JA1ABC");
  EXPECT_EQ(q.band, kBand7);
  EXPECT_EQ(q.mode, kModeCw);
}

}  // namespace
}  // namespace tarn
