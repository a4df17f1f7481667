// The operator tools in a terminal: the multiplier status window after QSOs in three prefectures, with
// the worked entries of a prefecture's list in the worked colour; the Info window; the main menu's
// multiplier status entry; the QSO graph, the sub-screen, the help and the memory gauge, each leaving
// the main screen as it was.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/qso_record.h"
#include "tests/e2e/tmux_harness.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using e2e::TmuxSession;

using e2e::kTarn;

// The capture of the pane with its colours (capture-pane -e).
std::string colourCapture(TmuxSession& s) { return s.tmux({"capture-pane", "-p", "-e", "-t", "main"}); }

// The SGR parameters in force where `text` begins on the colour capture, as "35" or "0;35" (the last
// escape sequence before it on its line), or "?" when the text is not there.
std::string colourBefore(const std::string& capture, const std::string& text) {
  const std::size_t at = capture.find(text);
  if (at == std::string::npos) return "?";
  const std::size_t esc = capture.rfind("\x1b[", at);
  const std::size_t line = capture.rfind('\n', at);
  if (esc == std::string::npos || (line != std::string::npos && esc < line)) return "";
  return capture.substr(esc + 2, capture.find('m', esc) - esc - 2);
}

// Waits until the screen no longer shows `text`.
bool gone(TmuxSession& s, const std::string& text) {
  for (int i = 0; i < 250; ++i) {
    if (s.capture().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

e2e::TmuxOptions inFolder(const std::string& dir) {
  e2e::TmuxOptions o;
  o.workingDir = dir;
  return o;
}

// Past the title box to the entry line.
void toTheEntryLine(TmuxSession& s) {
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("DATA Window")) << s.lastCapture();
}

void exitLogger(TmuxSession& s) {
  s.sendKey("M-x");
  ASSERT_TRUE(s.waitForText("Hit ESC to cancel")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForExit().has_value());
}

// Logs one QSO: waits until the log file holds `records` QSOs and the screen has settled.
void logQso(TmuxSession& s, const std::string& call, const std::string& exchange, const fs::path& log,
            std::size_t records) {
  s.typeText(call);
  s.sendKey("Space");
  s.typeText(exchange);
  s.sendKey("Enter");
  for (int i = 0; i < 250 && (!fs::exists(log) || fs::file_size(log) < records * kRecordSize); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(fs::file_size(log), records * kRecordSize) << s.capture();
  std::string before = s.capture();
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (s.capture() == before) return;
    before = s.lastCapture();
  }
  FAIL() << "the screen does not settle: " << before;
}

TEST(ToolsSession, MultiplierStatusShowsWorkedEntriesInTheWorkedColour) {
  if (!fs::exists(TARN_SHARED_DATA "/ACAG.DAT")) GTEST_SKIP() << "needs the full JARL list in " TARN_SHARED_DATA;
  const std::string dir = e2e::makeScratchDir("tarn_e2e_tools");
  std::ofstream(fs::path(dir) / "tarn.cfg") << "MYCALL JA1ZZZ\r\nCITY 100110\r\n";
  fs::copy_file(TARN_SHARED_DATA "/ACAG.DAT", fs::path(dir) / "ACAG.DAT");
  TmuxSession s(kTarn, {"tools"}, inFolder(dir));
  ASSERT_NO_FATAL_FAILURE(toTheEntryLine(s));
  // Tokyo's Meguro ward, Toyohashi in Aichi, Sapporo's Chuo ward in Hokkaido.
  const fs::path log = fs::path(dir) / "TOOLS.bin";
  ASSERT_NO_FATAL_FAILURE(logQso(s, "ja1abc", "100110h", log, 1));
  ASSERT_NO_FATAL_FAILURE(logQso(s, "jr2xyz", "2004m", log, 2));
  ASSERT_NO_FATAL_FAILURE(logQso(s, "ja8aaa", "010101h", log, 3));
  const std::string mainScreen = s.capture();

  // The Info window: three QSOs, three multipliers, all in CW.
  s.sendKey("M-i");
  ASSERT_TRUE(s.waitForText("Total QSO (SSB/CW) :        3 (   0/   3)")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("CW % 100.0"), std::string::npos) << s.lastCapture();
  s.sendKey("Space");
  ASSERT_TRUE(gone(s, "Total QSO (SSB/CW)")) << s.lastCapture();
  EXPECT_TRUE(s.waitForScreen(mainScreen)) << s.lastCapture() << "\nwanted:\n" << mainScreen;

  // The grid: prefectures 01, 10 and 20 worked on this band, in the worked colour.
  s.sendKey("M-z");
  ASSERT_TRUE(s.waitForText("CR to select,")) << s.lastCapture();
  const std::string grid = colourCapture(s);
  EXPECT_EQ(colourBefore(grid, "01 "), "35") << grid;
  EXPECT_EQ(colourBefore(grid, "02 "), "36") << grid;
  // To Tokyo (row 2, column 3) and its list.
  s.sendKeys({"Down", "Right", "Right", "Enter"});
  ASSERT_TRUE(s.waitForText("Tokyo")) << s.lastCapture();
  ASSERT_TRUE(s.waitForText("100123")) << s.lastCapture();
  const std::string tokyo = colourCapture(s);
  EXPECT_EQ(colourBefore(tokyo, "100110 "), "35") << tokyo;   // worked: magenta
  EXPECT_EQ(colourBefore(tokyo, "100109 "), "37") << tokyo;   // open: white
  s.sendKey("Space");   // closes the list: the grid again
  ASSERT_TRUE(gone(s, "Tokyo")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("CR to select,"), std::string::npos) << s.lastCapture();
  s.sendEscape();
  ASSERT_TRUE(gone(s, "CR to select,")) << s.lastCapture();
  EXPECT_TRUE(s.waitForScreen(mainScreen)) << s.lastCapture() << "\nwanted:\n" << mainScreen;

  // The main menu's entry opens the same window, its cursor still on Tokyo.
  s.sendEscape();
  ASSERT_TRUE(s.waitForText("Main")) << s.lastCapture();
  s.sendKeys({"Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(s.waitForText("CR to select,")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("Tokyo")) << s.lastCapture();
  s.sendEscape();
  ASSERT_TRUE(gone(s, "Tokyo")) << s.lastCapture();
  s.sendEscape();
  ASSERT_TRUE(gone(s, "CR to select,")) << s.lastCapture();
  EXPECT_TRUE(s.waitForScreen(mainScreen)) << s.lastCapture() << "\nwanted:\n" << mainScreen;

  ASSERT_NO_FATAL_FAILURE(exitLogger(s));
  fs::remove_all(dir);
}

TEST(ToolsSession, GraphSubScreenHelpAndGaugeLeaveTheMainScreenAsItWas) {
  const std::string dir = e2e::makeScratchDir("tarn_e2e_views");
  std::ofstream(fs::path(dir) / "tarn.cfg") << "MYCALL JA1ZZZ\r\nCITY 100110\r\nSUB bandplan\r\n";
  std::ofstream(fs::path(dir) / "ACAG.DAT") << "ACAG\r\n100110     千代田区\r\n2004       豊橋市\r\nend of file\r\n";
  std::ofstream(fs::path(dir) / "BANDPLAN.SUB") << "7MHz band plan\n7.000-7.030 CW\n7.030-7.200 全電波形式\n";
  TmuxSession s(kTarn, {"views"}, inFolder(dir));
  ASSERT_NO_FATAL_FAILURE(toTheEntryLine(s));
  const fs::path log = fs::path(dir) / "VIEWS.bin";
  ASSERT_NO_FATAL_FAILURE(logQso(s, "ja1abc", "100110h", log, 1));
  ASSERT_NO_FATAL_FAILURE(logQso(s, "jr2xyz", "2004m", log, 2));
  const std::string mainScreen = s.capture();

  // The graph: the axis, its labels at scale 2 and the bar of this hour (2 QSOs: a half row; a quarter
  // row each should the hour have turned between them).
  s.sendKey("M-g");
  ASSERT_TRUE(s.waitForText("QSO Graph")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find(" 70├"), std::string::npos) << s.lastCapture();
  EXPECT_TRUE(s.lastCapture().find("▄") != std::string::npos || s.lastCapture().find("▂") != std::string::npos)
      << s.lastCapture();
  s.sendKey("Space");
  ASSERT_TRUE(gone(s, "QSO Graph")) << s.lastCapture();
  EXPECT_TRUE(s.waitForScreen(mainScreen)) << s.lastCapture() << "\nwanted:\n" << mainScreen;

  // The sub-screen with the band plan, then the main screen again.
  s.sendKey("_");
  ASSERT_TRUE(s.waitForText("7.030-7.200 全電波形式")) << s.lastCapture();
  EXPECT_EQ(s.lastCapture().find("DATA Window"), std::string::npos) << s.lastCapture();
  s.sendKey("Space");
  ASSERT_TRUE(s.waitForText("DATA Window")) << s.lastCapture();
  EXPECT_TRUE(s.waitForScreen(mainScreen)) << s.lastCapture() << "\nwanted:\n" << mainScreen;

  // The help ("h": H with the logger's CAPS on), ROLL UP to page 2, ESC.
  s.sendKey("H");
  ASSERT_TRUE(s.waitForText("RollUp,RollDown,ESC")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("Page─1"), std::string::npos) << s.lastCapture();
  s.sendKey("PageDown");
  ASSERT_TRUE(s.waitForText("Page─2")) << s.lastCapture();
  s.sendEscape();
  ASSERT_TRUE(gone(s, "RollUp,RollDown,ESC")) << s.lastCapture();
  EXPECT_TRUE(s.waitForScreen(mainScreen)) << s.lastCapture() << "\nwanted:\n" << mainScreen;

  // The memory gauge.
  s.sendKey("M-l");
  ASSERT_TRUE(s.waitForText("Memory Left")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find(" bytes available for "), std::string::npos) << s.lastCapture();
  s.sendKey("Space");
  ASSERT_TRUE(gone(s, "Memory Left")) << s.lastCapture();
  EXPECT_TRUE(s.waitForScreen(mainScreen)) << s.lastCapture() << "\nwanted:\n" << mainScreen;

  ASSERT_NO_FATAL_FAILURE(exitLogger(s));
  fs::remove_all(dir);
}

TEST(ToolsSession, ASubScreenNameThatIsAFifoSaysSoAndNeverHangs) {
  const std::string dir = e2e::makeScratchDir("tarn_e2e_fifo");
  std::ofstream(fs::path(dir) / "tarn.cfg") << "MYCALL JA1ZZZ\r\nCITY 100110\r\nSUB pipe\r\n";
  std::ofstream(fs::path(dir) / "ACAG.DAT") << "ACAG\r\n100110     目黒区\r\nend of file\r\n";
  ASSERT_EQ(::mkfifo((fs::path(dir) / "PIPE.SUB").c_str(), 0600), 0);
  TmuxSession s(kTarn, {"fifo"}, inFolder(dir));
  ASSERT_NO_FATAL_FAILURE(toTheEntryLine(s));
  const std::string mainScreen = s.capture();
  s.sendKey("_");
  ASSERT_TRUE(s.waitForText("pipe.SUB が読めません")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("(a FIFO, not a file)"), std::string::npos) << s.lastCapture();
  s.sendKey("Space");
  ASSERT_TRUE(s.waitForText("DATA Window")) << s.lastCapture();
  EXPECT_TRUE(s.waitForScreen(mainScreen)) << s.lastCapture() << "\nwanted:\n" << mainScreen;
  ASSERT_NO_FATAL_FAILURE(exitLogger(s));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

TEST(ToolsSession, SuperCheckPanelFillsAsTheCallIsTypedAndCheckCallShowsTheEarlierQso) {
  if (!fs::exists(TARN_SHARED_DATA "/MASTER.SCP")) GTEST_SKIP() << "needs MASTER.SCP in " TARN_SHARED_DATA;
  const std::string dir = e2e::makeScratchDir("tarn_e2e_scp");
  std::ofstream(fs::path(dir) / "tarn.cfg") << "MYCALL JA1ZZZ\r\nSPC MASTER.SCP\r\nUNDEFMULTI ON\r\n";
  fs::copy_file(TARN_SHARED_DATA "/MASTER.SCP", fs::path(dir) / "MASTER.SCP");
  TmuxSession s(kTarn, {"scp"}, inFolder(dir));
  ASSERT_NO_FATAL_FAILURE(toTheEntryLine(s));
  const fs::path log = fs::path(dir) / "SCP.bin";
  ASSERT_NO_FATAL_FAILURE(logQso(s, "ja1abc", "100110h", log, 1));

  s.sendKey("M-e");
  ASSERT_TRUE(s.waitForText("SuperCheck2")) << s.lastCapture();
  s.typeText("ja1a");
  ASSERT_TRUE(s.waitForText("JA1AAA")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("JA1ADU"), std::string::npos) << s.lastCapture();
  s.typeText("d");   // JA1AD: the panel follows the key
  ASSERT_TRUE(gone(s, "JA1AAA")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("JA1ADU"), std::string::npos) << s.lastCapture();

  // The check call panel beside it: the earlier QSO of JA1ABC on its band's line.
  s.sendKeys({"BSpace", "BSpace"});
  s.typeText("abc");
  s.sendKey("M-p");
  ASSERT_TRUE(s.waitForText("Alt-P")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("CheckCall"), std::string::npos) << s.lastCapture();
  ASSERT_TRUE(s.waitForText("JA1ABC    100110H CW")) << s.lastCapture();
  // Both stay open for the next QSO; GRPH P closes its panel.
  s.sendKeys({"C-w"});
  ASSERT_TRUE(gone(s, "JA1ABC    100110H CW")) << s.lastCapture();
  EXPECT_NE(s.lastCapture().find("SuperCheck2"), std::string::npos) << s.lastCapture();
  s.sendKey("M-p");
  ASSERT_TRUE(gone(s, "Alt-P")) << s.lastCapture();
  s.sendKey("M-e");
  ASSERT_TRUE(gone(s, "SuperCheck2")) << s.lastCapture();
  ASSERT_NO_FATAL_FAILURE(exitLogger(s));
}

}  // namespace
}  // namespace tarn
