// TXTLOG run as a program with standard input and output piped, in a scratch folder per test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/qso_record.h"
#include "base/sjis.h"
#include "tests/txtlog/sample_qso.h"
#include "tests/txtlog/txtlog_program.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using test::memoRecord;
using test::RunResult;
using test::TxtlogProgram;

QsoRecord qso(const char* exchange = "100110M", int memoNo = 0) { return test::sevenMegaCwQso(exchange, memoNo); }
std::string records(const std::vector<QsoRecord>& qs) { return test::logBytes(qs); }


const std::string kNarrowHeader = "mon day time  callsign      sent         rcvd      multi   MHz mode pts memo";

TEST_F(TxtlogProgram, LogNameFormsFindTheLogAndMemoWithoutRegardToCase) {
  put("LOG1.bin", records({qso("100110M", 1), qso("2004H", 2)}));
  put("log1.mem", memoRecord(sjis("メモ") + "\r\n2"));
  for (const char* name : {"LOG1", "LOG1.BIN", "LOG1.ABC", "log1"}) {
    SCOPED_TRACE(name);
    fs::remove(dir_ / "LOG1.TXT");
    RunResult r = run(name, "100110\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("creating ... "), std::string::npos);
    EXPECT_NE(r.out.find("completed  :-)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "no escape sequence outside a terminal";
    ASSERT_TRUE(exists(std::string(name).starts_with("log1") ? "log1.TXT" : "LOG1.TXT"));
    auto lines = listingLines(std::string(name).starts_with("log1") ? "log1.TXT" : "LOG1.TXT");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], kNarrowHeader);
    // The memo's line break becomes blanks; memo 2 lies beyond the memo file and is left out.
    EXPECT_EQ(lines[1], " 12  20 1234 JA1ABC     599100110H   599100110M   100110     7  CW  1   " + sjis("メモ") +
                            "  2");
    EXPECT_EQ(lines[2], " 12  20 1234 JA1ABC     599100110H   5992004H       2004     7  CW  1  ");
    fs::remove(dir_ / "log1.TXT");
  }
}

// --help and --version answer at once and end with 0: no question, no listing, no escape sequence.
TEST_F(TxtlogProgram, HelpAndVersion) {
  put("LOG1.BIN", records({qso("100110M")}));
  for (const auto& [args, shown] : {std::pair{"--help", "usage: TXTLOG [switches] [logname]"},
                                    std::pair{"LOG1 --help", "-RK"}, std::pair{"--version", "TXTLOG version 4.1b"}}) {
    SCOPED_TRACE(args);
    RunResult r = run(args, "100110\ny\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_FALSE(exists("LOG1.TXT"));
  }
}

TEST_F(TxtlogProgram, SwitchesWinOverTheConfiguration) {
  put("tarn.cfg", "CUT 1\r\n");
  put("LOG1.BIN", records({qso("100110M")}));
  RunResult r = run("-X3 LOG1", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  auto lines = listingLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(27, 9), "100110   ");  // no power letter
  EXPECT_EQ(lines[1].substr(50, 6), "  1001");     // CUT 3

  fs::remove(dir_ / "LOG1.TXT");
  r = run("-X LOG1", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  lines = listingLines();
  EXPECT_EQ(lines[1].substr(27, 9), "100110   ");
  EXPECT_EQ(lines[1].substr(50, 7), "100110M");  // CUT 0: the whole word, longer than 6
}

TEST_F(TxtlogProgram, CityIsTheOfferedOwnNumber) {
  put("tarn.cfg", "CITY 2004\r\n");
  put("LOG1.BIN", records({qso()}));
  RunResult r = run("LOG1", "\n");  // an empty line takes CITY
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("RETURN: 2004 (CITY of TARN.CFG)"), std::string::npos) << r.out;
  EXPECT_EQ(listingLines()[1].substr(27, 9), "2004H    ");
  r = run("LOG1", "100110\ny\n");  // an answer typed replaces it
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(listingLines()[1].substr(27, 9), "100110H  ");
}

TEST_F(TxtlogProgram, ConfigurationFileNamedByG) {
  put("LOG1.BIN", records({qso()}));
  RunResult r = run("-GCONTEST LOG1", "100110\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("CONTEST.CFG" + sjisToUtf8(sjis(" がみつかりません"))), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("TXTLOG.EXE"), std::string::npos) << "stops before the banner and any question";
  EXPECT_FALSE(exists("LOG1.TXT"));

  put("contest.cfg", "SENDNR $Q$P\r\nCITY 2004\r\n");
  r = run("-GCONTEST LOG1");  // SENDNR given: no own-number question, nothing on standard input
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find(sjisToUtf8(sjis("市郡区ナンバー"))), std::string::npos);
  EXPECT_EQ(listingLines()[1].substr(27, 9), "2004H    ");
}

TEST_F(TxtlogProgram, MissingConfigurationAndMissingLog) {
  fs::remove(dir_ / "tarn.cfg");
  RunResult r = run("LOG1", "100110\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("TARN.CFG" + sjisToUtf8(sjis(" がみつかりません"))), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("TARN.CFG not found: TXTLOG reads the configuration tarn ran with"), std::string::npos) << r.out;

  put("tarn.cfg", "");
  r = run("LOG9", "100110\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("LOG9.BIN" + sjisToUtf8(sjis(" がみつかりません"))), std::string::npos) << r.out;
  EXPECT_FALSE(exists("LOG9.TXT"));

  // A UTF-8 file name is shown as itself.
  r = run("ログ1", "100110\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("ログ1.BIN" + sjisToUtf8(sjis(" がみつかりません"))), std::string::npos) << r.out;

  // A control byte in a name given on the command line is shown, never sent to the terminal.
  r = run("\"$(printf 'LOG\\033[31m')\"", "100110\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("LOG?[31m.BIN"), std::string::npos) << r.out;
}

TEST_F(TxtlogProgram, PromptsForTheLogNameAndStopsOnEscape) {
  put("my-log.BIN", records({qso()}));
  // A name with "-" cannot come from the command line but can be typed.
  RunResult r = run("", "my-log  \n100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find(sjisToUtf8(sjis("拡張子は必要ありません。"))), std::string::npos);
  EXPECT_TRUE(exists("my-log.TXT"));

  r = run("", "\x1b\n");
  EXPECT_EQ(r.code, 1);
  r = run("LOG1", "");  // end of input at the own-number question counts as ESC
  EXPECT_EQ(r.code, 1);
}

// Standard input ending before an answer is told with the question it ended at; the run goes on or
// stops as an ESC there would. An ESC typed is told nothing.
TEST_F(TxtlogProgram, EndOfInputAtAQuestionIsTold) {
  struct Case {
    const char* args;
    const char* input;
    bool oldListing;
    int code;
    const char* told;  // "" for nothing
  } cases[] = {
      {"", "", false, 1, "asked for the log name; nothing was converted."},
      {"LOG1", "", false, 1, "asked for the own number; nothing was converted."},
      {"-FD LOG1", "0101\n", false, 0, "asked for the subprefecture number; it is left empty."},
      {"LOG1", "100110\n", true, 0, "asked whether to replace LOG1.TXT; it is kept."},
      {"", "\x1b\n", false, 1, ""},
      {"LOG1", "100110\nn\n", true, 0, ""},
  };
  put("LOG1.BIN", records({qso()}));
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.args) + " / " + k.input);
    fs::remove(dir_ / "LOG1.TXT");
    if (k.oldListing) put("LOG1.TXT", "old listing\r\n");
    const RunResult r = run(k.args, k.input);
    EXPECT_EQ(r.code, k.code) << r.out;
    if (*k.told) EXPECT_NE(r.out.find(std::string("The input ended while TXTLOG ") + k.told), std::string::npos) << r.out;
    else EXPECT_EQ(r.out.find("input ended"), std::string::npos) << r.out;
  }
  EXPECT_EQ(get("LOG1.TXT"), "old listing\r\n");
}

TEST_F(TxtlogProgram, FieldDaySubprefectureQuestion) {
  put("LOG1.BIN", records({qso()}));
  const std::string question = sjisToUtf8(sjis("あなたの支庁ナンバーを入力して下さい。"));
  RunResult r = run("-FD LOG1", "0101\n106\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find(question), std::string::npos);
  EXPECT_EQ(listingLines()[1].substr(27, 9), "106H     ");

  fs::remove(dir_ / "LOG1.TXT");
  r = run("-FD LOG1", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find(question), std::string::npos);
  EXPECT_EQ(listingLines()[1].substr(27, 9), "10H      ");
}

TEST_F(TxtlogProgram, OverwriteNeedsY) {
  put("LOG1.BIN", records({qso()}));
  put("log1.txt", "old listing\r\n");
  RunResult r = run("LOG1", "100110\nn\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("LOG1" + sjisToUtf8(sjis(".TXT が存在します。上書きしてよろしいですか？ ")) +
                       "Hit Y or y to continue"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("completed"), std::string::npos);
  EXPECT_EQ(get("log1.txt"), "old listing\r\n");

  r = run("LOG1", "100110\ny\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(listingLines("log1.txt").size(), 2u);
  EXPECT_FALSE(exists("LOG1.TXT")) << "the existing listing is the one replaced";
}

// A FIFO under the listing's name is a name in use: asked about, and kept on "n". (FIFOs under the
// names of the files TXTLOG reads: tests/e2e/file_kinds_test.cpp.)
TEST_F(TxtlogProgram, FifoUnderTheListingNameIsAskedAbout) {
  put("LOG1.BIN", records({qso("100110M", 1)}));
  ASSERT_EQ(mkfifo((dir_ / "LOG1.TXT").c_str(), 0644), 0);
  RunResult r = run("LOG1", "100110\nn\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Hit Y or y to continue"), std::string::npos) << "a listing name in use is asked about";
  EXPECT_TRUE(fs::is_fifo(dir_ / "LOG1.TXT"));
}

TEST_F(TxtlogProgram, ProgressEmptyLogAndWideFormat) {
  std::vector<QsoRecord> qs(25, qso());
  put("LOG1.BIN", records(qs));
  RunResult r = run("LOG1", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("LOG1.TXT\noo\ncompleted  :-)\n"), std::string::npos) << r.out;
  EXPECT_EQ(listingLines().size(), 26u);

  put("LOG2.BIN", "");
  r = run("LOG2", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("LOG2.TXT\n\ncompleted  :-)\n"), std::string::npos) << r.out;
  EXPECT_EQ(get("LOG2.TXT"), kNarrowHeader + "\r\n");

  put("LOG3.BIN", records({qso("100110M"), qso("1001 TOKYO")}));
  r = run("LOG3", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  auto lines = listingLines("LOG3.TXT");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("mon day time  callsign      sent                              rcvd"));
  EXPECT_EQ(lines[1].substr(58, 33), "599100110M" + std::string(23, ' '));
}

TEST_F(TxtlogProgram, LongestLogNameStillGetsItsListing) {
  const std::string name(245, 'L');  // LLL...L.TXT is 249 bytes: a valid file name
  put(name + ".BIN", records({qso()}));
  RunResult r = run(name, "100110\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(listingLines(name + ".TXT").size(), 2u);
}

TEST_F(TxtlogProgram, TrailingBytesAreReported) {
  put("LOG1.BIN", records({qso(), qso()}) + std::string(20, 'x'));
  RunResult r = run("LOG1", "100110\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(listingLines().size(), 3u);
  EXPECT_NE(r.out.find("20 bytes"), std::string::npos) << r.out;
}

TEST_F(TxtlogProgram, ReadErrorIsARuntimeErrorAndLeavesNoListing) {
  fs::create_directory(dir_ / "LOGD.BIN");  // opens, but cannot be read
  put("LOGD.TXT", "old listing\r\n");
  RunResult r = run("LOGD", "100110\ny\n");
  EXPECT_EQ(r.code, EISDIR) << r.out;
  EXPECT_NE(r.out.find("Runtime error " + std::to_string(EISDIR) + " at read LOGD.BIN"), std::string::npos) << r.out;
  EXPECT_EQ(get("LOGD.TXT"), "old listing\r\n");
  for (const auto& e : fs::directory_iterator(dir_)) {
    EXPECT_FALSE(e.path().filename().string().starts_with("LOGD.TXT.")) << "temporary file left";
  }
}

TEST_F(TxtlogProgram, FailedRenameIsARuntimeErrorAndLeavesNoTemporaryFile) {
  put("LOGW.BIN", records({qso()}));
  fs::create_directory(dir_ / "LOGW.TXT");  // exists, so the question comes; cannot be replaced by a file
  RunResult r = run("LOGW", "100110\ny\n");
  EXPECT_EQ(r.code, EISDIR) << r.out;
  EXPECT_NE(r.out.find("Runtime error " + std::to_string(EISDIR) + " at rename LOGW.TXT"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("completed"), std::string::npos);
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    ++entries;
    EXPECT_FALSE(e.path().filename().string().starts_with("LOGW.TXT.")) << e.path();
  }
  EXPECT_EQ(entries, 5);  // tarn.cfg, LOGW.BIN, LOGW.TXT, .stdin, .stdout
}

}  // namespace
}  // namespace tarn
