#include "screen/windows.h"

#include <gtest/gtest.h>

#include "device/fake_terminal.h"
#include "base/sjis.h"

namespace tarn {
namespace {

// A main screen full of distinct cells, with Japanese text in it, so that anything a window fails to
// give back shows.
struct WindowsTest : ::testing::Test {
  TextScreen s;
  WindowStack stack;
  void SetUp() override {
    for (int y = 1; y <= kScreenRows; ++y)
      for (int x = 1; x <= kScreenColumns; ++x)
        putCell(s, x, y, static_cast<uint8_t>(0x21 + 0x20 * (y % 7)), static_cast<uint8_t>('0' + (x + y) % 43));
    // Row 5: a double-width character on columns 9-10 and another on 29-30.
    writeText(s, 9, 5, 7, sjis("日"));
    writeText(s, 29, 5, 6, sjis("本"));
    setTextAttribute(s, 7 | kTextReverse);
  }
  uint8_t ch(int x, int y) const { return static_cast<uint8_t>(cellAt(s, x, y)->code); }
  uint8_t attr(int x, int y) const { return cellAt(s, x, y)->attribute; }
  // The four corner characters of the absolute rectangle.
  std::array<uint8_t, 4> corners(int x1, int y1, int x2, int y2) const {
    return {ch(x1, y1), ch(x2, y1), ch(x1, y2), ch(x2, y2)};
  }
  void expectConsoleWindow(int x1, int y1, int x2, int y2) const {  // 1-based absolute
    EXPECT_EQ(s.console.x1 + 1, x1);
    EXPECT_EQ(s.console.y1 + 1, y1);
    EXPECT_EQ(s.console.x2 + 1, x2);
    EXPECT_EQ(s.console.y2 + 1, y2);
  }
};

// The first n lines of the golden screen, each with its newline (trailing blanks removed).
std::string topLines(const TextScreen& s, int n) {
  std::string out;
  for (int y = 1; y <= n; ++y) {
    std::string line = screenLine(s, y);
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

constexpr std::array<uint8_t, 4> kRounded = {0x9C, 0x9D, 0x9E, 0x9F};
constexpr std::array<uint8_t, 4> kSquare = {0x98, 0x99, 0x9A, 0x9B};

TEST_F(WindowsTest, OpenFramesTheRectangleAndLeavesItsInsideAsTheConsoleWindow) {
  gotoXY(s, 30, 12);
  ASSERT_TRUE(openWindow(s, stack, 5, 3, 24, 8, "Info", 6, 4));
  EXPECT_EQ(textAt(s, 5, 3, 20), "╭───────Info───────╮");
  EXPECT_EQ(textAt(s, 5, 4, 1), "│");
  EXPECT_EQ(textAt(s, 24, 7, 1), "│");
  EXPECT_EQ(textAt(s, 5, 8, 20), "╰──────────────────╯");
  EXPECT_EQ(attr(5, 3), 0x81);   // frame colour 4: green
  EXPECT_EQ(attr(13, 3), 0xC1);  // title colour 6: yellow
  EXPECT_EQ(attr(12, 3), 0x81);
  expectConsoleWindow(6, 4, 23, 7);
  EXPECT_EQ(whereX(s), 1);
  EXPECT_EQ(whereY(s), 1);
  // The inside is not cleared.
  EXPECT_EQ(ch(6, 4), static_cast<uint8_t>('0' + (6 + 4) % 43));
}

TEST_F(WindowsTest, NestedWindowsSwapCornersAndTitleColoursAndGiveEverythingBack) {
  const TextPage original = activeCells(s);
  const ConsoleState console = s.console;
  ASSERT_TRUE(openWindow(s, stack, 5, 3, 40, 12, "Alpha", 6, 4));
  clearWindow(s);
  writeString(s, "inside A");
  const TextPage withA = activeCells(s);
  EXPECT_EQ(corners(5, 3, 40, 12), kRounded);

  // B overlaps A's bottom right corner and reaches past A.
  ASSERT_TRUE(openWindow(s, stack, 30, 8, 60, 16, "Beta", 7, 2));
  EXPECT_EQ(corners(5, 3, 40, 12)[0], 0x9C);  // A is covered: still rounded where it shows
  EXPECT_EQ(ch(40, 3), 0x9D);
  EXPECT_EQ(attr(20, 3), 0x81);  // A's title now in its frame colour (green), not yellow
  EXPECT_EQ(textAt(s, 19, 3, 7), "─Alpha─");
  EXPECT_EQ(corners(30, 8, 60, 16), kRounded);
  EXPECT_EQ(attr(44, 8), 0xE1);  // B's title in white
  EXPECT_EQ(attr(30, 8), 0x41);  // B's frame red
  clearWindow(s);
  writeString(s, "inside B");

  closeWindow(s, stack);
  // Under B everything comes back; A's frame is square again with its title in yellow.
  for (int i = 0; i < kScreenCells; ++i) {
    const int x = i % 80 + 1, y = i / 80 + 1;
    const bool corner = (x == 5 || x == 40) && (y == 3 || y == 12);
    if (!corner) {
      EXPECT_EQ(activeCells(s)[i], withA[i]) << "cell " << x << "," << y;
    }
  }
  EXPECT_EQ(corners(5, 3, 40, 12), kSquare);
  EXPECT_EQ(attr(20, 3), 0xC1);
  expectConsoleWindow(6, 4, 39, 11);
  EXPECT_EQ(whereX(s), 1);
  EXPECT_EQ(whereY(s), 1);

  closeWindow(s, stack);
  EXPECT_EQ(activeCells(s), original);
  EXPECT_EQ(stack.top, nullptr);
  expectConsoleWindow(console.x1 + 1, console.y1 + 1, console.x2 + 1, console.y2 + 1);
  // The text colour comes back with its low byte only: reverse is off.
  EXPECT_EQ(s.console.textColour, 7);
}

TEST_F(WindowsTest, GoldenScreensOfTwoNestedWindows) {
  for (int y = 1; y <= kScreenRows; ++y) writeAt(s, 1, y, kAttrWhite, std::string(80, ' '));
  setTextAttribute(s, 7);
  ASSERT_TRUE(openWindow(s, stack, 1, 1, 12, 5, "Main", 6, 4));
  clearWindow(s);
  writeString(s, sjis("交信"));
  EXPECT_EQ(attributeLine(s, 1).substr(0, 13), "ggggyyyyggggw");
  ASSERT_TRUE(openWindow(s, stack, 6, 3, 16, 7, "Band", 7, 1));
  clearWindow(s);
  writeString(s, "14");
  EXPECT_EQ(topLines(s, 7),
            "╭───Main───╮\n"
            "│交信      │\n"
            "│    ╭──Band───╮\n"
            "│    │14       │\n"
            "╰────│         │\n"
            "     │         │\n"
            "     ╰─────────╯\n");
  EXPECT_EQ(attributeLine(s, 1).substr(0, 13), "ggggggggggggw");
  EXPECT_EQ(attributeLine(s, 3).substr(0, 17), "gwwwwbbbwwwwbbbbw");
  closeWindow(s, stack);
  EXPECT_EQ(topLines(s, 5),
            "┌───Main───┐\n"
            "│交信      │\n"
            "│          │\n"
            "│          │\n"
            "└──────────┘\n");
  EXPECT_EQ(attributeLine(s, 1).substr(0, 13), "ggggyyyyggggw");
  EXPECT_EQ(attributeLine(s, 3).substr(0, 17), "gwwwwwwwwwwgwwwww");
}

TEST_F(WindowsTest, DoubleWidthCharactersCutByTheFrameComeBackWhole) {
  const std::string row5 = screenLine(s, 5);
  // The left edge falls on the right half of 日 (columns 9-10), the right edge on the left half of 本.
  ASSERT_TRUE(openWindow(s, stack, 10, 4, 29, 7, "T", 4, 4));
  EXPECT_NE(screenLine(s, 5), row5);
  closeWindow(s, stack);
  EXPECT_EQ(screenLine(s, 5), row5);
  EXPECT_EQ(textAt(s, 9, 5, 2), "日");
  EXPECT_EQ(textAt(s, 29, 5, 2), "本");
}

TEST_F(WindowsTest, AreaSizeCountsTheWideningEvenWhereTheScreenEndsIt) {
  const TextPage original = activeCells(s);
  ASSERT_TRUE(openWindow(s, stack, 1, 1, 10, 5, "L", 4, 4));
  EXPECT_EQ(stack.top->savedArea.size(), (10u + 2) * 5 * 4);
  ASSERT_TRUE(openWindow(s, stack, 71, 20, 80, 25, "R", 4, 4));
  EXPECT_EQ(stack.top->savedArea.size(), (10u + 2) * 6 * 4);
  unframe(s);
  EXPECT_EQ(areaSize(s), (10 + 2) * 6 * 4);
  setConsoleWindow(s, 72, 21, 79, 24);  // back to R's inside
  closeWindow(s, stack);
  closeWindow(s, stack);
  EXPECT_EQ(activeCells(s), original);
  // The whole screen: 82 x 25 x 4 bytes, as the size still counts the two columns the edges cut off.
  setConsoleWindow(s, 1, 1, 80, 25);
  EXPECT_EQ(areaSize(s), 82 * 25 * 4);
}

TEST_F(WindowsTest, SaveAndRestoreAreaCoverOneColumnOnEachSide) {
  setConsoleWindow(s, 20, 10, 30, 12);
  std::vector<uint8_t> saved;
  saveArea(s, saved);
  const TextPage before = activeCells(s);
  for (int y = 9; y <= 13; ++y) writeAt(s, 18, y, 0x41, std::string(15, '#'));
  restoreArea(s, saved);
  for (int y = 9; y <= 13; ++y)
    for (int x = 18; x <= 32; ++x) {
      const bool saved_cell = y >= 10 && y <= 12 && x >= 19 && x <= 31;
      const TextCell& c = *cellAt(s, x, y);
      const TextCell expected = saved_cell ? before[(y - 1) * 80 + x - 1] : TextCell{'#', 0x41};
      EXPECT_EQ(c, expected) << x << "," << y;
    }
}

TEST_F(WindowsTest, TitlesAreCutToTheInsideAndCentred) {
  struct Case {
    const char* title;
    int x2;
    const char* top;
  };
  const Case cases[] = {
      {"ABCDEFGHIJ", 14, "╭ABCDEFGH╮"},  // W bytes on a W wide window: cut to W - 2, from column 2
      {"AB", 14, "╭───AB───╮"},
      {"ABC", 14, "╭──ABC───╮"},
      {"", 14, "╭────────╮"},
      {"XY", 8, "╭XY╮"},
  };
  for (const Case& c : cases) {
    TextScreen fresh;
    WindowStack st;
    ASSERT_TRUE(openWindow(fresh, st, 5, 3, static_cast<uint8_t>(c.x2), 6, c.title, 4, 4));
    EXPECT_EQ(textAt(fresh, 5, 3, c.x2 - 4), c.top) << c.title;
  }
  ASSERT_TRUE(openWindow(s, stack, 5, 3, 40, 6, std::string(100, 'T'), 4, 4));
  EXPECT_EQ(stack.top->title.size(), kMaxTitle);
}

TEST_F(WindowsTest, ClippedWritersStayInsideTheConsoleWindow) {
  setConsoleWindow(s, 11, 6, 15, 8);  // 5 wide, 3 high
  const TextPage before = activeCells(s);
  writeClipped(s, 3, 2, "ABCDEFG", 2);
  EXPECT_EQ(textAt(s, 13, 7, 3), "ABC");
  EXPECT_EQ(attr(13, 7), 0x41);
  EXPECT_EQ(*cellAt(s, 16, 7), before[6 * 80 + 15]);
  fillClipped(s, 4, 3, 9, '*', 7);
  EXPECT_EQ(textAt(s, 14, 8, 2), "**");
  EXPECT_EQ(*cellAt(s, 16, 8), before[7 * 80 + 15]);
  const TextPage afterWrites = activeCells(s);
  // Outside the window, or nothing to write: no cell changes.
  writeClipped(s, 0, 1, "X", 7);
  writeClipped(s, 6, 1, "X", 7);
  writeClipped(s, 1, 4, "X", 7);
  writeClipped(s, 1, 0, "X", 7);
  fillClipped(s, 1, 1, 0, 'X', 7);
  fillClipped(s, 1, 1, -3, 'X', 7);
  fillClipped(s, 9, 9, 3, 'X', 7);
  EXPECT_EQ(activeCells(s), afterWrites);
}

TEST_F(WindowsTest, ADialogueThatLeavesTheConsoleWindowChangedStillClosesCleanly) {
  ASSERT_TRUE(openWindow(s, stack, 5, 3, 40, 12, "A", 6, 4));
  const TextPage withA = activeCells(s);
  ASSERT_TRUE(openWindow(s, stack, 20, 6, 50, 15, "B", 6, 4));
  setConsoleWindow(s, 1, 1, 80, 25);
  closeWindow(s, stack);
  for (int i = 0; i < kScreenCells; ++i) {
    const int x = i % 80 + 1, y = i / 80 + 1;
    const bool corner = (x == 5 || x == 40) && (y == 3 || y == 12);
    if (!corner) {
      EXPECT_EQ(activeCells(s)[i], withA[i]) << "cell " << x << "," << y;
    }
  }
  EXPECT_EQ(corners(5, 3, 40, 12), kSquare);
  expectConsoleWindow(6, 4, 39, 11);
}

TEST_F(WindowsTest, ClosingWithNoWindowOpenDoesNothing) {
  const TextPage before = activeCells(s);
  const ConsoleState console = s.console;
  closeWindow(s, stack);
  EXPECT_EQ(activeCells(s), before);
  EXPECT_EQ(s.console.textColour, console.textColour);
  EXPECT_EQ(s.console.x2, console.x2);
}

TEST_F(WindowsTest, ARefusedRectangleOpensNothing) {
  ASSERT_TRUE(openWindow(s, stack, 5, 3, 40, 12, "A", 6, 4));
  const TextPage withA = activeCells(s);
  const WindowNode* a = stack.top.get();
  // Off the screen on each side, crossed, and without an inside.
  for (auto r : {std::array<uint8_t, 4>{30, 5, 81, 9}, {0, 5, 20, 9}, {30, 0, 40, 9}, {30, 20, 40, 26},
                 {30, 5, 20, 9}, {30, 9, 40, 5}, {30, 5, 31, 9}, {30, 9, 40, 10}}) {
    EXPECT_FALSE(openWindow(s, stack, r[0], r[1], r[2], r[3], "B", 4, 4));
    EXPECT_EQ(activeCells(s), withA);
    EXPECT_EQ(stack.top.get(), a);
    expectConsoleWindow(6, 4, 39, 11);
  }
}

TEST_F(WindowsTest, DrawFrameWithoutTheStackFramesTheConsoleWindow) {
  setConsoleWindow(s, 2, 2, 7, 4);
  drawFrame(s, "Hi", kSquareFrameSet, 6, 5);
  EXPECT_EQ(textAt(s, 2, 2, 6), "┌─Hi─┐");
  EXPECT_EQ(textAt(s, 2, 3, 1) + textAt(s, 7, 3, 1), "││");
  EXPECT_EQ(textAt(s, 2, 4, 6), "└────┘");
  EXPECT_EQ(attr(2, 2), 0xA1);  // frame colour 5: cyan
  expectConsoleWindow(3, 3, 6, 3);
  unframe(s);
  expectConsoleWindow(2, 2, 7, 4);
}

}  // namespace
}  // namespace tarn
