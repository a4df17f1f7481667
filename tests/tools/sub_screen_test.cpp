#include "tools/sub_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tool_bench.h"
#include "../wait_steps.h"

namespace tarn {
namespace {

std::string trimmedLine(const TextScreen& s, int y) {
  std::string line = screenLine(s, y);
  return line.erase(line.find_last_not_of(' ') + 1);
}

// The host's files as a map from name to file; every read is counted.
struct SubScreenTest : ::testing::Test {
  ToolBench b;
  SubScreenState state;
  std::map<std::string, SubScreenFile> files;
  int reads = 0;
  SubScreenReader reader = [this](const std::string& name) {
    ++reads;
    const auto it = files.find(name);
    return it == files.end() ? SubScreenFile{} : it->second;
  };
  // Shows the sub-screen once; the second page as it stood at the key wait.
  std::string show(const std::string& file) {
    b.waits.clear();
    b.keys.push(key::space);
    showSubScreen(b.wait, state, file, reader);
    EXPECT_EQ(b.waits.size(), 1u);
    return b.waits.empty() ? std::string() : b.waits[0];
  }
};

TEST_F(SubScreenTest, ShownOnTheSecondPageReadOnceAndTheMainScreenGivenBack) {
  files["TARN.SUB"].bytes = sjis("7MHz バンドプラン\r\n\t7.000\tCW\r\n7.100  ﾌｫﾝ\r\n");
  const TextPage main = activeCells(b.screen);
  const std::string first = show("TARN.SUB");
  expectGolden(first, "sub_screen_plan");
  EXPECT_EQ(b.screen.activePage, 0);
  EXPECT_TRUE(activeCells(b.screen) == main);
  EXPECT_TRUE(b.screen.console.cursorVisible);

  // The file changes: the second call still shows what the first one read, and reads nothing.
  files["TARN.SUB"].bytes = "something else\n";
  EXPECT_EQ(show("TARN.SUB"), first);
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(activeCells(b.screen) == main);
}

TEST_F(SubScreenTest, Utf8FileLongLinesAndRowsAreCutAtThePage) {
  std::string text = "東京 " + std::string(2000, 'x') + "\n";
  for (int i = 2; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
  files["TARN.SUB"].bytes = text;
  TextScreen shown;
  b.keys.push(key::space);
  onEveryStep(b.wait, [&] { shown = b.screen; });
  showSubScreen(b.wait, state, "TARN.SUB", reader);
  EXPECT_EQ(screenLine(shown, 1), "東京 " + std::string(75, 'x'));
  EXPECT_EQ(screenLine(shown, 25).substr(0, 8), "line 25 ");
  EXPECT_EQ(screenText(shown).find("line 26"), std::string::npos);
  // A UTF-8 line cut inside a character: the rest of the page is still read as UTF-8.
  TextScreen cut;
  fillSubScreen(cut, std::string(1023, 'y') + "日本\n本日\n");
  showPage(cut, 1);
  EXPECT_EQ(screenLine(cut, 2).substr(0, 6), "本日");
}

TEST_F(SubScreenTest, MissingFileGivesAnEmptyPageAndAFifoSaysWhy) {
  const std::string page = show("NONE.SUB");
  EXPECT_EQ(page.substr(0, page.find("\n--\n")), std::string(24, '\n'));
  EXPECT_TRUE(state.filled);

  SubScreenState fresh;
  files["PIPE.SUB"].problem = "a FIFO, not a file";
  b.keys.push(key::space);
  TextScreen shown;
  onEveryStep(b.wait, [&] { shown = b.screen; });
  showSubScreen(b.wait, fresh, "PIPE.SUB", reader);
  EXPECT_EQ(trimmedLine(shown, 1), "PIPE.SUB が読めません");
  EXPECT_EQ(trimmedLine(shown, 2), "(a FIFO, not a file)");
}

TEST_F(SubScreenTest, ControlBytesInTheFileNeverReachTheScreenAsThemselves) {
  files["ctl.sub"].bytes = "bell\x07 esc\x1b[2J end\n";
  const std::string page = show("ctl.sub");
  EXPECT_EQ(page.find('\x1b'), std::string::npos);
  EXPECT_NE(page.find("bell␇ esc␛[2J end"), std::string::npos) << page;
}

// The page of a file read a block at a time: 25 lines, a long line kept to the cap, and the file read
// no further than the 25th line's end, however long it goes on.
TEST(SubScreenPage, ReadsNoFurtherThanThePageShows) {
  std::size_t given = 0;
  const std::string line = std::string(3000, 'x') + "\n";
  const BlockReader endless = [&](char* into, std::size_t room) {
    for (std::size_t i = 0; i < room; ++i) into[i] = line[(given + i) % line.size()];
    given += room;
    return room;
  };
  std::string lines;
  for (int i = 0; i < 25; ++i) lines += std::string(kSubScreenLineCap + 1, 'x') + "\n";
  EXPECT_EQ(subScreenPage(endless), lines);
  EXPECT_LT(given, 26 * line.size() + 16384);

  std::string shortFile = "one\ntwo";
  std::size_t at = 0;
  const BlockReader file = [&](char* into, std::size_t room) {
    const std::size_t n = std::min(room, shortFile.size() - at);
    shortFile.copy(into, n, at);
    at += n;
    return n;
  };
  EXPECT_EQ(subScreenPage(file), "one\ntwo");
}

}  // namespace
}  // namespace tarn
