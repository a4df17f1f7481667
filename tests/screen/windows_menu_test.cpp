#include "screen/menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "device/fake_terminal.h"
#include "device/scripted_keys.h"
#include "base/sjis.h"
#include "../wait_steps.h"

namespace tarn {
namespace {

// What the menu showed while it waited for one key: the frame rows as text and colour letters.
struct Shown {
  std::vector<std::string> text, colours;
};

// A menu over a filled screen. The menu's frame has its top-left corner at (10, 5); every time the
// menu waits for a key the test keeps what rows 5..y2 of columns 10..x2 show.
struct MenuTest : ::testing::Test {
  TextScreen s;
  Wait wait{&s, &keyboard};
  ScriptedKeys keys;
  Keyboard keyboard;
  MenuSelections selections;
  std::vector<Shown> shown;
  int x2 = 15, y2 = 10;  // the frame's far corner for the mode menu
  const std::vector<std::string> modes{"SSB", "CW", "FM", "AM"};

  void SetUp() override {
    for (int y = 1; y <= kScreenRows; ++y) writeAt(s, 1, y, 0xA1, std::string(80, static_cast<char>('a' + y)));
    writeText(s, 14, 7, 7, sjis("日本"));
    setDoubleByteMode(s, false);
    keyboard.input = &keys;
    onEveryStep(wait, [this] {
      Shown now;
      for (int y = 5; y <= y2; ++y) {
        now.text.push_back(textAt(s, 10, y, x2 - 9));
        now.colours.push_back(attributeLine(s, y).substr(9, static_cast<std::size_t>(x2 - 9)));
      }
      shown.push_back(now);
    });
  }
  uint16_t modeMenu(bool reverseAfter = false) {
    return menuSelect(wait, selections, 3, modes, 10, 5, reverseAfter);
  }
  // The entry shown in reverse at each key wait (0: none).
  std::vector<int> highlights() const {
    std::vector<int> out;
    for (const Shown& n : shown) {
      int row = 0;
      for (std::size_t i = 1; i + 1 < n.colours.size(); ++i)
        if (n.colours[i][1] == 'G' || n.colours[i][1] == 'W') row = static_cast<int>(i);
      out.push_back(row);
    }
    return out;
  }
};

TEST_F(MenuTest, UpFromTheFirstEntryWrapsToTheLastAndTheChoiceIsRemembered) {
  const TextPage original = activeCells(s);
  setTextAttribute(s, 7);
  keys.push({key::up, key::enter});
  EXPECT_EQ(modeMenu(), 4);
  EXPECT_EQ(highlights(), (std::vector<int>{1, 4}));
  EXPECT_EQ(selections.remembered[2], 4);
  EXPECT_EQ(selections.remembered[0], 1);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, (std::vector<std::string>{"╭Mode╮", "│SSB │", "│CW  │", "│FM  │", "│AM  │", "╰────╯"}));
  EXPECT_EQ(shown[0].colours, (std::vector<std::string>{"gggggg", "gWWWwg", "gwwwwg", "gwwwwg", "gwwwwg", "gggggg"}));
  EXPECT_EQ(shown[1].colours[1], "gwwwwg");
  EXPECT_EQ(shown[1].colours[4], "gWWwwg");
  // Everything the menu covered comes back, the Japanese text under its right edge included.
  EXPECT_EQ(activeCells(s), original);
  EXPECT_EQ(textAt(s, 14, 7, 4), "日本");
  EXPECT_EQ(wait.windows.top, nullptr);
  EXPECT_TRUE(s.console.cursorVisible);
  EXPECT_FALSE(doubleByteMode(s));
  EXPECT_EQ(s.console.textColour & kTextReverse, 0);
}

TEST_F(MenuTest, TheRememberedSelectionComesFirstAndEscapeKeepsIt) {
  selections.remembered[2] = 2;
  keys.push({key::down, key::esc});
  EXPECT_EQ(modeMenu(), 0);
  EXPECT_EQ(highlights(), (std::vector<int>{2, 3}));
  EXPECT_EQ(selections.remembered[2], 2);

  shown.clear();
  keys.push(key::enter);
  EXPECT_EQ(modeMenu(), 2);
  EXPECT_EQ(highlights(), (std::vector<int>{2}));
}

TEST_F(MenuTest, DownFromTheLastEntryWrapsToTheFirstAndOtherKeysAreIgnored) {
  selections.remembered[2] = 4;
  keys.push({key::down, characterKey('x'), key::left, key::tab, key::space, key::down, key::enter});
  EXPECT_EQ(modeMenu(), 2);
  EXPECT_EQ(highlights(), (std::vector<int>{4, 1, 1, 1, 1, 1, 2}));
  EXPECT_EQ(selections.remembered[2], 2);
}

TEST_F(MenuTest, AnEntryMayBeChosenWithAnyReturnKey) {
  keys.push({key::down, keyCode(0x00, 0x0D)});  // a key whose character code is RETURN
  EXPECT_EQ(modeMenu(), 2);
}

TEST_F(MenuTest, ReverseVideoComesBackInEditModeAndTheDoubleByteModeAsItWas) {
  setDoubleByteMode(s, true);
  keys.push(key::enter);
  modeMenu(true);
  EXPECT_TRUE(doubleByteMode(s));
  EXPECT_NE(s.console.textColour & kTextReverse, 0);
}

TEST_F(MenuTest, EntriesStopAtTheFirstEmptyOneAtTwelveAndAreCutToTwentyBytes) {
  std::vector<std::string> entries;
  for (int i = 1; i <= 14; ++i) entries.push_back("Entry " + std::to_string(i));
  entries[1] = "Entry 2 with a name that is too long";
  x2 = 10 + 20 + 2;
  y2 = 5 + 12 + 1;
  keys.push({key::up, key::enter});
  EXPECT_EQ(menuSelect(wait, selections, 1, entries, 10, 5), 12);
  EXPECT_EQ(shown[0].text[0], "╭────────Main─────────╮");
  EXPECT_EQ(shown[0].text[2], "│Entry 2 with a name  │");
  EXPECT_EQ(shown[0].text[12], "│Entry 12             │");
  EXPECT_EQ(shown[0].text[13], "╰─────────────────────╯");

  entries[3] = "";
  shown.clear();
  y2 = 5 + 3 + 1;
  keys.push({key::up, key::enter});
  EXPECT_EQ(menuSelect(wait, selections, 2, entries, 10, 5), 3);
  EXPECT_EQ(shown[0].text[4], "╰─────────────────────╯");
}

TEST_F(MenuTest, JapaneseEntriesShowAsDoubleWidthCharacters) {
  const std::vector<std::string> entries{sjis("  マルチ交信状況  "), sjis("終了")};
  x2 = 10 + 18 + 2;
  y2 = 8;
  keys.push(key::enter);
  EXPECT_EQ(menuSelect(wait, selections, 1, entries, 10, 5), 1);
  EXPECT_EQ(shown[0].text[1], "│  マルチ交信状況   │");
  EXPECT_EQ(shown[0].text[2], "│終了               │");
}

TEST_F(MenuTest, NoEntriesOrAMenuOffTheScreenChooseNothing) {
  ASSERT_TRUE(openWindow(s, wait.windows, 40, 2, 79, 20, "Below", 4, 4));
  const TextPage original = activeCells(s);
  const WindowNode* below = wait.windows.top.get();
  EXPECT_EQ(menuSelect(wait, selections, 3, std::vector<std::string>{}, 10, 5), 0);
  EXPECT_EQ(menuSelect(wait, selections, 3, modes, 77, 5), 0);
  EXPECT_EQ(keys.remaining(), 0u);
  EXPECT_EQ(activeCells(s), original);
  EXPECT_EQ(wait.windows.top.get(), below);  // the window below stays open
  EXPECT_EQ(selections.remembered[2], 1);
}

TEST_F(MenuTest, NoticeWindowWaitsForAnyKeyAndVanishes) {
  const TextPage original = activeCells(s);
  x2 = 30;
  y2 = 8;
  keys.push({characterKey('Q'), key::esc});
  EXPECT_FALSE(noticeWindow(wait, 10, 5, 30, 8, "Note", "Log saved\r\nto A:", 4, 4));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text[1], "│Log saved          │");
  EXPECT_EQ(shown[0].text[2], "│to A:              │");
  EXPECT_FALSE(shown[0].text[0].find("Note") == std::string::npos);
  EXPECT_EQ(activeCells(s), original);
  EXPECT_TRUE(s.console.cursorVisible);
  EXPECT_TRUE(noticeWindow(wait, 10, 5, 30, 8, "Note", "again", 4, 4));
}

TEST(InvalidNumberNotice, ShowsOnRow24UntilAKeyAndGivesTheRowBack) {
  TextScreen s;
  ScriptedKeys keys{key::esc, characterKey('1')};
  Keyboard keyboard;
  keyboard.input = &keys;
  Wait wait{&s, &keyboard};
  writeAt(s, 1, 24, 0x81, std::string(80, '='));
  writeText(s, 2, 24, 5, sjis("番号"));
  setConsoleWindow(s, 1, 24, 80, 24);  // the notice writes cells, not through the console
  const TextPage before = activeCells(s);
  std::string during, colours;
  onEveryStep(wait, [&] {
    during = textAt(s, 1, 24, 16);
    colours = attributeLine(s, 24).substr(0, 16);
  });
  invalidNumberNotice(wait);
  EXPECT_EQ(during, "=Invalid=number=");
  EXPECT_EQ(colours, "gyyyyyyygyyyyyyg");
  EXPECT_EQ(activeCells(s), before);
  EXPECT_EQ(waitKey(wait), characterKey('1'));  // one key, ESC, was consumed
}

}  // namespace
}  // namespace tarn
