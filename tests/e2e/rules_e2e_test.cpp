// The logger with the example multiplier list in a terminal: new multipliers, the score, the exchange of a
// station worked on another band offered again, a refused duplicate and a refused invalid number.
#include <gtest/gtest.h>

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

using e2e::kTarn;

std::size_t recordCount(const fs::path& file) {
  return fs::exists(file) ? static_cast<std::size_t>(fs::file_size(file)) / kRecordSize : 0;
}

std::vector<QsoRecord> records(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<QsoRecord> out;
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize)
    out.push_back(decodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data() + at)));
  return out;
}

// The screen row that holds `label`, or "".
std::string rowWith(const std::string& screen, const std::string& label) {
  const std::size_t at = screen.find(label);
  if (at == std::string::npos) return {};
  const std::size_t start = screen.rfind('\n', at) + 1;
  return screen.substr(start, screen.find('\n', at) - start);
}

TEST(RulesSession, MultipliersScoreDuplicateAndInvalidNumber) {
  const std::string dir = e2e::makeScratchDir("tarn_e2e_rules");
  e2e::writeExampleStation(dir, "100110", e2e::StationList::kExample);
  const fs::path log = fs::path(dir) / "RULES.bin";
  {
    e2e::TmuxOptions o;
    o.workingDir = dir;
    TmuxSession s(kTarn, {"rules"}, o);
    ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
    s.sendKey("Enter");   // closes the title box
    ASSERT_TRUE(s.waitForText("DATA Window")) << s.lastCapture();

    // A first QSO: a new multiplier, announced and counted.
    s.typeText("ja1abc");
    s.sendKey("Space");
    s.typeText("100110h");
    s.sendKey("Enter");
    ASSERT_TRUE(s.waitForText("New Multiplier !")) << s.lastCapture();
    ASSERT_EQ(recordCount(log), 1u);
    EXPECT_NE(s.lastCapture().find("東京都"), std::string::npos) << s.lastCapture();
    // A second station with another multiplier: 2 QSOs, 2 multipliers, 2 points: score 4.
    s.typeText("jr2xyz");
    s.sendKey("Space");
    s.typeText("1002m");
    s.sendKey("Enter");
    ASSERT_TRUE(s.waitForText("JR2XYZ")) << s.lastCapture();
    for (int i = 0; i < 100 && recordCount(log) < 2; ++i) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(recordCount(log), 2u);
    ASSERT_TRUE(s.waitForText("Total Score")) << s.lastCapture();
    for (int i = 0; i < 50 && rowWith(s.capture(), "Total Score").find(" 4") == std::string::npos; ++i)
      std::this_thread::sleep_for(20ms);
    EXPECT_NE(rowWith(s.lastCapture(), "Total Score").find("        4"), std::string::npos) << s.lastCapture();
    EXPECT_NE(rowWith(s.lastCapture(), "Total Mult").find("        2"), std::string::npos);
    EXPECT_NE(rowWith(s.lastCapture(), "Total QSOs").find("        2"), std::string::npos);

    // The first station on 3.5 MHz: its exchange is offered again, RETURN logs it, a new multiplier.
    s.sendKey("B");   // band up
    ASSERT_TRUE(s.waitForText("3.5 ")) << s.lastCapture();
    s.typeText("ja1abc");
    s.sendKey("Space");
    s.sendKey("Enter");
    for (int i = 0; i < 100 && recordCount(log) < 3; ++i) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(recordCount(log), 3u) << s.capture();
    EXPECT_EQ(exchangeText(records(log)[2]), "100110H");
    EXPECT_EQ(records(log)[2].band, kBand3_5);
    EXPECT_EQ(records(log)[2].newMulti, 1);

    // The same station again on the same band: refused, nothing written.
    s.typeText("ja1abc/1");
    s.sendKey("Space");
    ASSERT_TRUE(s.waitForText("DUPE!!!!")) << s.lastCapture();
    std::string before = s.capture();
    s.sendKey("Space");   // any key ends the report
    ASSERT_TRUE(s.waitForChange(before)) << s.lastCapture();
    EXPECT_EQ(recordCount(log), 3u);

    // A number that is not on the list: refused with "Invalid number", nothing written.
    s.typeText("jh3aaa");
    s.sendKey("Space");
    s.typeText("1099h");
    s.sendKey("Enter");
    ASSERT_TRUE(s.waitForText("Invalid number")) << s.lastCapture();
    s.sendKey("Space");
    std::this_thread::sleep_for(200ms);
    s.sendKey("Space");
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(recordCount(log), 3u);
    s.sendKey("M-x");
    ASSERT_TRUE(s.waitForText("Hit ESC to cancel")) << s.lastCapture();
    s.sendKey("Enter");
    ASSERT_TRUE(s.waitForExit().has_value());
  }
  const std::vector<QsoRecord> logged = records(log);
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(callText(logged[0]), "JA1ABC");
  EXPECT_EQ(logged[0].newMulti, 1);
  EXPECT_EQ(logged[1].newMulti, 1);
  fs::remove_all(dir);
}

TEST(RulesSession, UnreadableMultiplierList) {
  const std::string dir = e2e::makeScratchDir("tarn_e2e_rules");
  std::ofstream(fs::path(dir) / "tarn.cfg") << "MYCALL JA1ZZZ\r\nDAT NOLIST.DAT\r\n";
  e2e::TmuxOptions o;
  o.workingDir = dir;
  o.afterExit = "echo AFTER; sleep 5";
  TmuxSession s(kTarn, {"rules"}, o);
  ASSERT_TRUE(s.waitForText("NOLIST.DAT が読めません")) << s.lastCapture();
  auto code = s.waitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 1) << "a logger that cannot score the contest has failed";
  // The message stays on the terminal once the screen is gone.
  ASSERT_TRUE(s.waitForText("AFTER")) << s.lastCapture();
  const std::string after = s.lastCapture();
  EXPECT_NE(after.find("NOLIST.DAT が読めません"), std::string::npos) << after;
  EXPECT_FALSE(fs::exists(fs::path(dir) / "RULES.bin"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarn
