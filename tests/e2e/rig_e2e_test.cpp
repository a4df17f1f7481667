// The logger following a rig in a terminal: Hamlib's dummy rig served by rigctld on a loopback port,
// moved with rigctl while tarn waits at the entry line.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/qso_record.h"
#include "tests/e2e/tmux_harness.h"
#include "tests/rigctld_server.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using e2e::TmuxSession;

using e2e::kTarn;

// tarn on the log LOG in a scratch folder whose tarn.cfg names the rig, at its entry line; dir gets
// the folder.
std::unique_ptr<TmuxSession> tarnWithRig(const std::string& rig, const std::string& log, std::string* dir) {
  *dir = e2e::makeScratchDir("tarn_e2e_rig");
  e2e::writeExampleStation(*dir, "100110", e2e::StationList::kExample, "RIG " + rig + "\r\n");
  e2e::TmuxOptions o;
  o.workingDir = *dir;
  auto s = std::make_unique<TmuxSession>(kTarn, std::vector<std::string>{log}, o);
  if (!s->waitForText("Version ACAG 4.1")) return nullptr;
  s->sendKey("Enter");
  if (!s->waitForText("DATA Window")) return nullptr;
  return s;
}

// Waits for the rig's reading to show. On a loaded machine the first open may time out; its notice
// takes the next key (Space here) and the poll opens the rig again 2 s later.
bool waitForRigText(TmuxSession& s, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    if (s.waitForText(text, std::chrono::milliseconds(500))) return true;
    if (s.lastCapture().find("tries the rig again") != std::string::npos) s.sendKey("Space");
  }
  return false;
}

TEST(RigSession, AQsoLoggedAfterTheRigMovedCarriesTheRigsBand) {
  if (!haveRigctld()) GTEST_SKIP() << "rigctld and rigctl (libhamlib-utils) are not installed";
  Rigctld server;
  ASSERT_TRUE(server.set(14'250'000, "USB"));

  std::string dir;
  const auto session = tarnWithRig(server.rigSetting(), "rig", &dir);
  ASSERT_TRUE(session) << "tarn did not reach its entry line";
  TmuxSession& s = *session;
  ASSERT_TRUE(waitForRigText(s, "14250.0kHz")) << s.lastCapture();

  // The rig moves to 7.020 MHz CW while tarn waits: the next QSO is on 7 MHz CW.
  ASSERT_TRUE(server.set(7'020'000, "CW"));
  ASSERT_TRUE(s.waitForText("7020.0kHz")) << s.lastCapture();
  // The entry line's band and mode follow without a key.
  ASSERT_TRUE(s.waitForText("599          7    CW")) << s.lastCapture();

  // A new scratch-sheet line starts with the rig's frequency in kHz; the call and exchange follow it.
  // (The window is gone when its frame's texts are.)
  auto closed = [&s] {
    for (int i = 0; i < 100; ++i) {
      const std::string screen = s.capture();
      if (screen.find("New  data") == std::string::npos && screen.find("exchange") == std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  s.sendKey("M-s");
  ASSERT_TRUE(s.waitForText("New  data")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("exchange")) << s.lastCapture();
  s.typeText("ja1xyz 100110");
  ASSERT_TRUE(s.waitForText("7020 JA1XYZ 100110")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(closed()) << s.lastCapture();
  s.sendKey("M-s");
  ASSERT_TRUE(s.waitForText(" 7020   JA1XYZ      100110")) << s.lastCapture();
  s.sendEscape();
  ASSERT_TRUE(closed()) << s.lastCapture();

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

// A rigctld host that never answers a connect (a black-holed address): the exit command ends tarn at
// once; it does not wait for the connect to give up.
TEST(RigSession, TarnExitsAtOnceWithARigctldHostThatNeverAnswers) {
  SilentHost host;
  ASSERT_TRUE(host.swallowsConnects(300)) << "the kernel accepted a connect the full queue should drop";
  std::string dir;
  const auto session = tarnWithRig(host.rigSetting(), "silent", &dir);
  ASSERT_TRUE(session) << "tarn did not reach its entry line";
  TmuxSession& s = *session;
  s.sendKey("M-x");
  ASSERT_TRUE(s.waitForText("Hit ESC to cancel")) << s.lastCapture();
  const auto asked = std::chrono::steady_clock::now();
  s.sendKey("Enter");
  const std::optional<int> code = s.waitForExit(std::chrono::seconds(10));
  ASSERT_TRUE(code.has_value()) << s.lastCapture();
  EXPECT_EQ(*code, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
}

}  // namespace
}  // namespace tarn
