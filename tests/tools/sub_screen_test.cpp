#include "tools/sub_screen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tool_bench.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

struct SubScreenTest : ::testing::Test {
  ToolBench b;
  SubScreenState state;
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tarn_sub_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
  // Shows the sub-screen once; the second page as it stood at the key wait.
  std::string show(const std::string& file) {
    b.waits.clear();
    b.keys.push(key::space);
    showSubScreen(b.screen, b.keyboard, state, (dir / file).string());
    EXPECT_EQ(b.waits.size(), 1u);
    return b.waits.empty() ? std::string() : b.waits[0];
  }
};

TEST_F(SubScreenTest, ShownOnTheSecondPageReadOnceAndTheMainScreenGivenBack) {
  write("plan.sub", sjis("7MHz バンドプラン\r\n\t7.000\tCW\r\n7.100  ﾌｫﾝ\r\n"));
  const TextPage main = activeCells(b.screen);
  const std::string first = show("PLAN.SUB");   // found regardless of case
  expectGolden(first, "sub_screen_plan");
  EXPECT_EQ(b.screen.activePage, 0);
  EXPECT_TRUE(activeCells(b.screen) == main);
  EXPECT_TRUE(b.screen.console.cursorVisible);

  // The file changes: the second call still shows what the first one read.
  write("plan.sub", "something else\n");
  EXPECT_EQ(show("PLAN.SUB"), first);
  EXPECT_TRUE(activeCells(b.screen) == main);
}

TEST_F(SubScreenTest, Utf8FileLongLinesAndRowsAreCutAtThePage) {
  std::string text = "東京 " + std::string(100, 'x') + "\n";
  for (int i = 2; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  write("TARN.SUB", text);
  const std::string page = show("TARN.SUB");
  TextScreen shown;
  b.keys.push(key::space);
  b.keyboard.idle = [&] { shown = b.screen; };
  showSubScreen(b.screen, b.keyboard, state, "unused: already filled");
  EXPECT_EQ(screenLine(shown, 1), "東京 " + std::string(75, 'x'));
  EXPECT_EQ(textAt(shown, 1, 25, 7), "line 25");
  EXPECT_EQ(page.find("line 26"), std::string::npos);
}

TEST_F(SubScreenTest, MissingFileGivesAnEmptyPage) {
  const std::string page = show("NONE.SUB");
  EXPECT_EQ(page.substr(0, page.find("\n--\n")), std::string(24, '\n'));
  EXPECT_TRUE(state.filled);
}

// A FIFO under the file's name (a writer holding it open) is not waited on: the page says why.
TEST_F(SubScreenTest, FifoUnderTheNameIsNamedOnThePageNotWaitedOn) {
  ASSERT_EQ(::mkfifo((dir / "TARN.SUB").c_str(), 0600), 0);
  const int writer = ::open((dir / "TARN.SUB").c_str(), O_RDWR);
  const std::string page = show("TARN.SUB");
  EXPECT_NE(page.find("/TARN.SUB "), std::string::npos) << page;  // its name, then the reason below
  EXPECT_NE(page.find("(a FIFO, not a file)"), std::string::npos) << page;
  ::close(writer);
}

TEST_F(SubScreenTest, ControlBytesInTheFileNeverReachTheScreenAsThemselves) {
  write("ctl.sub", "bell\x07 esc\x1b[2J end\n");
  const std::string page = show("ctl.sub");
  EXPECT_EQ(page.find('\x1b'), std::string::npos);
  EXPECT_NE(page.find("bell␇ esc␛[2J end"), std::string::npos) << page;
}

}  // namespace
}  // namespace tarn
