// TXTLOG in a real terminal (tmux, 80 x 25): line fields, the overwrite key, ESC, and the terminal
// left as it was found.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/qso_record.h"
#include "tests/e2e/tmux_harness.h"
#include "tests/txtlog/sample_qso.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class TxtlogTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = e2e::makeScratchDir("txtlog_e2e");
    std::ofstream(dir_ / "tarn.cfg") << "; test\r\n";
    std::vector<QsoRecord> qsos;
    for (int i = 0; i < 25; ++i) {
      qsos.push_back(test::sevenMegaCwQso());
      qsos.back().time = static_cast<std::int16_t>(1200 + i);
    }
    const std::string log = test::logBytes(qsos);
    std::ofstream(dir_ / "LOG1.bin", std::ios::binary) << log;
  }
  void TearDown() override { fs::remove_all(dir_); }

  e2e::TmuxOptions options() {
    e2e::TmuxOptions o;
    o.workingDir = dir_.string();
    o.afterExit = "stty -a > '" + (dir_ / "stty.txt").string() + "'";
    return o;
  }

  fs::path dir_;
};

TEST_F(TxtlogTerminal, PromptsOverwriteAndEscape) {
  {
    e2e::TmuxSession s(TARN_BIN_DIR "/TXTLOG", {}, options());
    ASSERT_TRUE(s.waitForText("TXTLOG.EXE  for Tarn")) << s.lastCapture();
    ASSERT_TRUE(s.waitForText("拡張子は必要ありません。")) << s.lastCapture();
    s.typeText("LOGX1");
    s.sendKeys({"Left", "BSpace", "Enter"});  // LOGX1 -> LOG1
    ASSERT_TRUE(s.waitForText("あなたの市郡区ナンバーを入力して下さい。")) << s.lastCapture();
    s.typeText("100110");
    s.sendKey("Enter");
    ASSERT_TRUE(s.waitForText("completed  :-)")) << s.lastCapture();
    EXPECT_NE(s.lastCapture().find("\noo\n"), std::string::npos) << s.lastCapture();
    EXPECT_EQ(s.waitForExit(), 0);
  }
  const std::string listing = readAll(dir_ / "LOG1.TXT");
  EXPECT_NE(listing.find(" 12  20 1224 JA1ABC     599100110H   599100110M   100110     7  CW  1  \r\n"),
            std::string::npos);
  const std::string stty = readAll(dir_ / "stty.txt");
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;

  {
    e2e::TmuxSession s(TARN_BIN_DIR "/TXTLOG", {"LOG1"}, options());
    ASSERT_TRUE(s.waitForText("あなたの市郡区ナンバーを入力して下さい。")) << s.lastCapture();
    s.typeText("100110");
    s.sendKey("Enter");
    ASSERT_TRUE(s.waitForText("Hit Y or y to continue")) << s.lastCapture();
    s.sendKey("n");
    EXPECT_EQ(s.waitForExit(), 0);
  }
  EXPECT_EQ(readAll(dir_ / "LOG1.TXT"), listing);

  {
    e2e::TmuxSession s(TARN_BIN_DIR "/TXTLOG", {}, options());
    ASSERT_TRUE(s.waitForText("拡張子は必要ありません。")) << s.lastCapture();
    s.sendEscape();
    EXPECT_EQ(s.waitForExit(), 1);
  }
  EXPECT_NE(readAll(dir_ / "stty.txt").find(" icanon"), std::string::npos);
}

TEST_F(TxtlogTerminal, SubmittedLogsAskBeforeReplacingWithOneKeyEach) {
  std::ofstream(dir_ / "LOG1.TXT") << "old listing";
  std::ofstream(dir_ / "LOG1.JRL") << "old summary";
  {
    e2e::TmuxSession s(TARN_BIN_DIR "/TXTLOG", {"-EJ", "-EA", "-Y2026", "LOG1"}, options());
    ASSERT_TRUE(s.waitForText("あなたの市郡区ナンバーを入力して下さい。")) << s.lastCapture();
    s.typeText("100110");
    s.sendKey("Enter");
    ASSERT_TRUE(s.waitForText("LOG1.TXT が存在します。")) << s.lastCapture();
    s.sendKey("y");
    ASSERT_TRUE(s.waitForText("LOG1.JRL が存在します。")) << s.lastCapture();
    s.sendKey("n");
    ASSERT_TRUE(s.waitForText("completed  :-)")) << s.lastCapture();
    const std::string screen = s.lastCapture();
    EXPECT_NE(screen.find("QSO year 2026 (-Y), local time UTC+9:00"), std::string::npos) << screen;
    EXPECT_NE(screen.find("TARN.SUM がみつかりません"), std::string::npos) << screen;
    EXPECT_NE(screen.find("   7     25     25    25"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("creating ... LOG1.JRL"), std::string::npos) << screen;
    EXPECT_EQ(s.waitForExit(), 0);
  }
  EXPECT_EQ(readAll(dir_ / "LOG1.JRL"), "old summary");
  EXPECT_NE(readAll(dir_ / "LOG1.TXT"), "old listing");
  const std::string adif = readAll(dir_ / "LOG1.ADI");
  EXPECT_NE(adif.find("<CALL:6>JA1ABC <QSO_DATE:8>20261220 <TIME_ON:4>0324 <BAND:3>40m <MODE:2>CW "),
            std::string::npos)
      << adif;
  EXPECT_NE(readAll(dir_ / "stty.txt").find(" icanon"), std::string::npos);
}

TEST_F(TxtlogTerminal, SubprefectureAnswerLosesTheBlankLeftByDel) {
  {
    e2e::TmuxSession s(TARN_BIN_DIR "/TXTLOG", {"-FD", "LOG1"}, options());
    ASSERT_TRUE(s.waitForText("あなたの市郡区ナンバーを入力して下さい。")) << s.lastCapture();
    s.typeText("0101");
    s.sendKey("Enter");
    ASSERT_TRUE(s.waitForText("あなたの支庁ナンバーを入力して下さい。")) << s.lastCapture();
    s.typeText("1066");
    s.sendKeys({"Left", "DC", "Enter"});  // DEL on the last character leaves a blank: "106 "
    ASSERT_TRUE(s.waitForText("completed  :-)")) << s.lastCapture();
    EXPECT_EQ(s.waitForExit(), 0);
  }
  const std::string listing = readAll(dir_ / "LOG1.TXT");
  EXPECT_NE(listing.find(" 12  20 1224 JA1ABC     599106H      599100110M"), std::string::npos) << listing;
}

TEST_F(TxtlogTerminal, SignalAtAPromptPutsTheTerminalBack) {
  {
    e2e::TmuxSession s(TARN_BIN_DIR "/TXTLOG", {"LOG1"}, options());
    ASSERT_TRUE(s.waitForText("あなたの市郡区ナンバーを入力して下さい。")) << s.lastCapture();
    s.typeText("1001");  // the field is being edited: raw mode, green
    ASSERT_TRUE(s.waitForText("1001")) << s.lastCapture();
    const int pid = s.programPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(s.waitForExit(), 128 + SIGTERM);
  }
  const std::string stty = readAll(dir_ / "stty.txt");
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
  EXPECT_FALSE(fs::exists(dir_ / "LOG1.TXT"));
}

}  // namespace
}  // namespace tarn
