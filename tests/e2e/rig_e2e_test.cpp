// The logger following a rig in a terminal: Hamlib's dummy rig served by rigctld on a loopback port,
// moved with rigctl while tarn waits at the entry line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/qso_record.h"
#include "tests/e2e/tmux_harness.h"
#include "tests/rigctld_server.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using e2e::TmuxSession;

const std::string kTarn = std::string(TARN_BIN_DIR) + "/tarn";

TEST(RigSession, AQsoLoggedAfterTheRigMovedCarriesTheRigsBand) {
  if (!haveRigctld()) GTEST_SKIP() << "rigctld and rigctl (libhamlib-utils) are not installed";
  Rigctld server;
  ASSERT_TRUE(server.set(14'250'000, "USB"));

  const std::string dir = e2e::makeScratchDir("tarn_e2e_rig");
  std::ofstream(fs::path(dir) / "tarn.cfg") << "MYCALL JA1ZZZ\r\nCITY 100110\r\nRIG " << server.rigSetting() << "\r\n";
  fs::copy_file(TARN_EXAMPLES "/ACAG.DAT", fs::path(dir) / "ACAG.DAT");
  e2e::TmuxOptions o;
  o.workingDir = dir;
  TmuxSession s(kTarn, {"rig"}, o);
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("DATA Window")) << s.lastCapture();
  ASSERT_TRUE(s.waitForText("14250.0kHz")) << s.lastCapture();

  // The rig moves to 7.020 MHz CW while tarn waits: the next QSO is on 7 MHz CW.
  ASSERT_TRUE(server.set(7'020'000, "CW"));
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
