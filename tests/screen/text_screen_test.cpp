#include "screen/text_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/sjis.h"

namespace tarn {
namespace {

// A screen whose pauses are recorded instead of slept.
struct Fixture : ::testing::Test {
  TextScreen s;
  std::vector<std::uint32_t> pauses;
  void SetUp() override {
    s.sleepMs = [this](std::uint32_t ms) { pauses.push_back(ms); };
  }
  const TextCell& at(int x, int y) const { return *cellAt(s, x, y); }
  std::uint8_t ch(int x, int y) const { return static_cast<std::uint8_t>(at(x, y).code); }
  // Every cell of the page compared to a snapshot, except the listed rectangle.
  int changedOutside(const TextPage& before, int x1, int y1, int x2, int y2) const {
    int n = 0;
    for (int y = 1; y <= kScreenRows; ++y)
      for (int x = 1; x <= kScreenColumns; ++x) {
        bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
        if (!inside && !(before[(y - 1) * 80 + x - 1] == at(x, y))) ++n;
      }
    return n;
  }
  // Fills the page with a pattern so moved and untouched cells can be told apart.
  void pattern() {
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) putCell(s, x, y, static_cast<std::uint8_t>(0x21 + y), static_cast<std::uint8_t>(0x30 + x % 40));
  }
};

using TextScreenTest = Fixture;

TEST(TextScreenAttributes, Conversions) {
  EXPECT_EQ(frameColourToAttribute(10), frameColourToAttribute(2));
  EXPECT_EQ(frameColourToAttribute(2), 0x41);
  EXPECT_EQ(frameColourToAttribute(7), 0xE1);
  EXPECT_EQ(frameColourToAttribute(0), 0x01);       // black, still visible
  EXPECT_EQ(frameColourToAttribute(0x27), 0xE5);    // reverse white
  EXPECT_EQ(frameColourToAttribute(0x11), 0x23);    // blinking blue
  EXPECT_EQ(textColourToAttribute(14), 0xC1);        // yellow
  EXPECT_EQ(textColourToAttribute(7), 0xE1);
  EXPECT_EQ(textColourToAttribute(2), 0x81);         // green
  EXPECT_EQ(textColourToAttribute(4), 0x41);         // red
  EXPECT_EQ(textColourToAttribute(1), 0x21);         // blue
  EXPECT_EQ(textColourToAttribute(7 | kTextReverse), 0xE5);
  EXPECT_EQ(textColourToAttribute(7 | kTextUnderline | kTextBlink), 0xEB);
  EXPECT_EQ(textColourToAttribute(7 | kTextSecret), 0xE1);  // writeText always writes visible cells
  EXPECT_EQ(consoleAttribute(7 | kTextSecret), 0xE0);       // console output is hidden
}

TEST(TextScreenAttributes, DoubleWidthCellCodes) {
  // 0x306C: left cell low byte 0x10, high byte 0x6C; right cell low byte 0x90.
  EXPECT_EQ(leftHalfCode(0x306C), 0x6C10);
  EXPECT_EQ(rightHalfCode(0x306C), 0x6C90);
  EXPECT_EQ(cellJis(0x6C10), 0x306C);
  EXPECT_EQ(cellJis(0x6C90), 0x306C);
  EXPECT_FALSE(isDoubleWidthCode(0x00DF));
  EXPECT_TRUE(isRightHalfCode(0x6C90));
  EXPECT_FALSE(isRightHalfCode(0x6C10));
}

TEST_F(TextScreenTest, WriteTextClipsAtColumn80) {
  writeText(s, 75, 1, 7, "ABCDEFGHIJ");
  for (int x = 75; x <= 80; ++x) {
    EXPECT_EQ(ch(x, 1), 'A' + x - 75);
    EXPECT_EQ(at(x, 1).attribute, 0xE1);
  }
  EXPECT_EQ(ch(1, 2), ' ');
  EXPECT_EQ(ch(5, 2), ' ');
}

TEST_F(TextScreenTest, WriteTextDoubleWidth) {
  const std::string text = "A" + sjis("一") + "B";  // 一 = 0x88 0xEA = JIS 0x306C
  writeText(s, 10, 3, 14, text);
  EXPECT_EQ(at(10, 3), (TextCell{'A', 0xC1}));
  EXPECT_EQ(at(11, 3), (TextCell{leftHalfCode(0x306C), 0xC1}));
  EXPECT_EQ(at(12, 3), (TextCell{rightHalfCode(0x306C), 0xC1}));
  EXPECT_EQ(at(13, 3), (TextCell{'B', 0xC1}));
  EXPECT_EQ(at(14, 3), (TextCell{}));
}

TEST_F(TextScreenTest, WriteTextNeverHalvesACharacterAtTheEdge) {
  const TextPage before = activeCells(s);
  writeText(s, 80, 1, 7, sjis("一") + "A");
  EXPECT_EQ(changedOutside(before, 0, 0, 0, 0), 0);  // the cut leaves a lone lead byte: dropped
  writeText(s, 78, 1, 7, "A" + sjis("一二"));
  EXPECT_EQ(ch(78, 1), 'A');
  EXPECT_EQ(at(79, 1).code, leftHalfCode(0x306C));
  EXPECT_EQ(at(80, 1).code, rightHalfCode(0x306C));
  EXPECT_EQ(ch(1, 2), ' ');
}

TEST_F(TextScreenTest, WriteTextOutsideTheScreenWritesNothing) {
  const TextPage before = activeCells(s);
  for (auto [x, y] : {std::pair{0, 5}, {1, 26}, {81, 1}, {-3, 1}, {1, 0}, {1000, 1000}})
    writeText(s, x, y, 7, "ABC");
  writeText(s, 1, 1, 7, "");
  EXPECT_EQ(changedOutside(before, 0, 0, 0, 0), 0);
}

TEST_F(TextScreenTest, WriteTextBrokenPairsBecomeSingleCells) {
  // A lead byte at the end, and one followed by a control byte, stay single-byte cells: the control
  // byte is written on its own, and nothing is written past the text.
  writeText(s, 1, 1, 7, "A\x88");
  EXPECT_EQ(at(2, 1).code, 0x88);
  EXPECT_EQ(ch(3, 1), ' ');
  writeText(s, 1, 2, 7, "\x88\x1B[");
  EXPECT_EQ(at(1, 2).code, 0x88);
  EXPECT_EQ(at(2, 2).code, 0x1B);
  EXPECT_EQ(at(3, 2).code, '[');
}

TEST_F(TextScreenTest, DirectWritersStayInsideTheCells) {
  // Every writer with coordinates and lengths far outside: the cell arrays of both pages and the row
  // buffer are the only memory touched (ASan would report anything else), and nothing wraps.
  const TextPage before = activeCells(s);
  const std::string longText(300, 'X');
  for (int v : {-1000, -1, 0, 81, 255, 256, 100000}) {
    putCell(s, v, 1, 0xE1, 'Q');
    writeAt(s, v, 1, 0xE1, longText);
    writeText(s, v, 1, 7, longText);
    scrollUp(s, v, 1, v, 25);
  }
  for (int v : {-1000, -1, 0, 26, 255, 256, 100000}) {
    putCell(s, 1, v, 0xE1, 'Q');
    writeAt(s, 1, v, 0xE1, longText);
    writeText(s, 1, v, 7, longText);
    saveRow(s, v);
    restoreRow(s, v);
    scrollUp(s, 1, v, 80, v);
  }
  EXPECT_EQ(changedOutside(before, 0, 0, 0, 0), 0);
  writeAt(s, 70, 25, 0xE1, longText);   // cut at column 80 of the last row
  EXPECT_EQ(changedOutside(before, 70, 25, 80, 25), 0);
  EXPECT_EQ(ch(80, 25), 'X');
  writeText(s, 1, 25, 7, longText);     // cut at column 80, never into the next page
  EXPECT_EQ(ch(80, 25), 'X');
  EXPECT_EQ(s.pages[1], TextPage{});
}

TEST_F(TextScreenTest, ScrollUpMovesTheRectangleOnly) {
  pattern();
  const TextPage before = activeCells(s);
  scrollUp(s, 2, 3, 40, 23);
  EXPECT_EQ(changedOutside(before, 2, 3, 40, 23), 0);
  for (int y = 3; y < 23; ++y)
    for (int x = 2; x <= 40; ++x) ASSERT_EQ(at(x, y), before[y * 80 + x - 1]) << x << "," << y;
  for (int x = 2; x <= 40; ++x) EXPECT_EQ(at(x, 23), (TextCell{0x20, 0xE1}));
}

TEST_F(TextScreenTest, ScrollUpBounds) {
  pattern();
  const TextPage before = activeCells(s);
  scrollUp(s, 40, 3, 39, 23);  // x2 < x1: nothing moves, nothing is blanked
  EXPECT_EQ(changedOutside(before, 0, 0, 0, 0), 0);
  scrollUp(s, 5, 10, 5, 10);   // one cell: blanked
  EXPECT_EQ(at(5, 10), (TextCell{0x20, 0xE1}));
  scrollUp(s, 0, 0, 200, 200); // clipped to the whole screen
  EXPECT_EQ(at(80, 25), (TextCell{0x20, 0xE1}));
  EXPECT_EQ(at(1, 1), before[80]);
}

TEST_F(TextScreenTest, SaveAndRestoreRowKeepsDoubleWidthCells) {
  writeText(s, 1, 24, 14, "F1 " + sjis("一二三") + " end");
  putCell(s, 80, 24, 0x41, 0x9F);
  const TextPage before = activeCells(s);
  saveRow(s, 24);
  writeAt(s, 2, 24, 0xC1, "Invalid number");
  restoreRow(s, 24);
  EXPECT_EQ(activeCells(s), before);
  // The one buffer: a second save overwrites the first.
  saveRow(s, 1);
  restoreRow(s, 24);
  for (int x = 1; x <= 80; ++x) EXPECT_EQ(at(x, 24), at(x, 1));
}

TEST_F(TextScreenTest, PagesAreIndependent) {
  writeAt(s, 1, 1, 0xE1, "MAIN");
  showPage(s, 1);
  clearPage(s);
  writeString(s, "SUB");
  EXPECT_EQ(ch(1, 1), 'S');
  showPage(s, 7);  // ignored
  EXPECT_EQ(s.activePage, 1);
  showPage(s, 0);
  EXPECT_EQ(ch(1, 1), 'M');
  EXPECT_EQ(ch(4, 1), 'N');
}

TEST_F(TextScreenTest, ConsoleWindowAndCursor) {
  setConsoleWindow(s, 11, 5, 30, 10);
  EXPECT_EQ(s.console.x1, 10);
  EXPECT_EQ(s.console.y2, 9);
  EXPECT_EQ(consoleWidth(s), 20);
  EXPECT_EQ(consoleHeight(s), 6);
  setConsoleWindow(s, 30, 5, 11, 10);  // crossed: ignored
  setConsoleWindow(s, 1, 1, 81, 25);   // outside: ignored
  EXPECT_EQ(consoleWidth(s), 20);
  gotoXY(s, 3, 2);
  gotoXY(s, 21, 1);  // outside the window: ignored
  EXPECT_EQ(whereX(s), 3);
  EXPECT_EQ(whereY(s), 2);
  setTextColour(s, 6);
  writeString(s, "Hi");
  EXPECT_EQ(at(13, 6), (TextCell{'H', 0xC1}));
  EXPECT_EQ(whereX(s), 5);
  writeNumber(s, -42);
  EXPECT_EQ(ch(15, 6), '-');
  EXPECT_EQ(ch(17, 6), '2');
}

TEST_F(TextScreenTest, ConsoleWrapsAndScrollsInsideTheWindow) {
  pattern();
  const TextPage before = activeCells(s);
  setConsoleWindow(s, 11, 5, 15, 6);  // 5 x 2
  clearWindow(s);
  writeString(s, "ABCDEFGHIJKL");      // 12 characters in 10 cells: one scroll
  EXPECT_EQ(changedOutside(before, 11, 5, 15, 6), 0);
  EXPECT_EQ(ch(11, 5), 'F');
  EXPECT_EQ(ch(15, 5), 'J');
  EXPECT_EQ(ch(11, 6), 'K');
  EXPECT_EQ(ch(12, 6), 'L');
  EXPECT_EQ(ch(13, 6), ' ');
  EXPECT_EQ(whereX(s), 3);
  writeString(s, "\r");
  EXPECT_EQ(whereX(s), 1);
  setConsoleWindow(s, 1, 1, 20, 2);
  writeString(s, "AB\tC\t\tD");  // tab stops at columns 9 and 17; the third wraps to the next row
  EXPECT_EQ(ch(9, 1), 'C');
  EXPECT_EQ(ch(17, 1), ' ');
  EXPECT_EQ(ch(1, 2), 'D');
}

TEST_F(TextScreenTest, ConsoleDoubleByteMode) {
  setConsoleWindow(s, 1, 1, 5, 3);
  const std::string ichi = sjis("一");
  writeString(s, "ABCD" + ichi);  // does not fit in column 5: moves to the next row
  EXPECT_EQ(ch(5, 1), ' ');
  EXPECT_EQ(at(1, 2).code, leftHalfCode(0x306C));
  EXPECT_EQ(at(2, 2).code, rightHalfCode(0x306C));
  setDoubleByteMode(s, false);
  gotoXY(s, 1, 3);
  writeString(s, ichi);          // off: two single-byte graphic characters
  EXPECT_EQ(at(1, 3).code, 0x88);
  EXPECT_EQ(at(2, 3).code, 0xEA);
  setDoubleByteMode(s, true);
  gotoXY(s, 1, 3);
  writeChar(s, ichi[0]);         // a pair written one byte at a time
  writeChar(s, ichi[1]);
  EXPECT_EQ(at(1, 3).code, leftHalfCode(0x306C));
}

TEST_F(TextScreenTest, ClearDeleteLineReverseAndSecret) {
  pattern();
  setConsoleWindow(s, 3, 3, 6, 6);
  setTextColour(s, 2);
  setReverse(s, true);
  clearWindow(s);
  EXPECT_EQ(at(3, 3), (TextCell{0x20, 0x85}));
  EXPECT_EQ(ch(7, 3), 0x30 + 7);  // outside the window: untouched
  writeAt(s, 3, 4, 0xE1, "ROW2");
  writeAt(s, 3, 5, 0xE1, "ROW3");
  gotoXY(s, 1, 2);
  deleteLine(s);
  EXPECT_EQ(ch(6, 4), '3');
  EXPECT_EQ(ch(3, 6), ' ');
  EXPECT_EQ(at(3, 6).attribute, 0x85);
  setReverse(s, false);
  setSecret(s, true);
  gotoXY(s, 1, 1);
  writeString(s, "pw");
  EXPECT_EQ(at(3, 3).attribute & kAttrVisible, 0);
  setTextColour(s, 7);           // colour bits only: secret stays
  EXPECT_TRUE(s.console.textColour & kTextSecret);
}

TEST_F(TextScreenTest, CenterLine) {
  setConsoleWindow(s, 11, 5, 30, 10);  // width 20
  gotoXY(s, 1, 2);
  centerLine(s, "ABCD");               // column (20 - 4) / 2 + 1 = 9
  EXPECT_EQ(ch(19, 6), 'A');
  gotoXY(s, 4, 3);
  centerLine(s, std::string(22, 'Z')); // too long: written from the cursor
  EXPECT_EQ(ch(13, 7), ' ');
  EXPECT_EQ(ch(14, 7), 'Z');
}

TEST_F(TextScreenTest, PauseDrawsThenWaitsThroughTheHook) {
  int drawn = 0;
  s.present = [&](const TextScreen&) { ++drawn; };
  pauseMs(s, 800);
  EXPECT_EQ(drawn, 1);
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_EQ(pauses[0], 800u);
}

}  // namespace
}  // namespace tarn
