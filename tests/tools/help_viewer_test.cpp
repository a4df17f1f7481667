#include "tools/help_viewer.h"

#include <gtest/gtest.h>

#include "tool_bench.h"

namespace tarn {
namespace {

TEST(HelpViewer, PagesTurnRoundBothWays) {
  struct Case {
    int page;
    KeyCode key;
    int next;
  } cases[] = {{1, key::rollUp, 2},   {2, key::rollUp, 3},   {3, key::rollUp, 1}, {1, key::rollDown, 3},
               {3, key::rollDown, 2}, {2, key::rollDown, 1}, {2, key::space, 2}, {1, key::enter, 1}};
  for (const Case& c : cases) EXPECT_EQ(turnHelpPage(c.page, c.key), c.next) << c.page << " " << c.key;
}

TEST(HelpViewer, EveryLineFitsItsWindow) {
  for (const HelpPage& page : helpText())
    for (const std::string& line : page) EXPECT_LE(line.size(), kHelpLineBytes) << sjisToUtf8(line);
}

TEST(HelpViewer, FirstPageGoldenAndTheLastPageIsKept) {
  ToolBench b;
  HelpState state;
  const TextPage before = activeCells(b.screen);
  // ROLL DOWN on the first page shows the third; keys that are not commands are ignored.
  b.keys.push({key::rollDown, key::space, key::esc});
  showHelp(b.wait, state, false);
  ASSERT_EQ(b.waits.size(), 3u);
  expectGolden(b.waits[0], "help_page1");
  EXPECT_NE(b.waits[1].find("Page─3"), std::string::npos);
  EXPECT_NE(b.waits[1].find(sjisToUtf8(helpText()[2][2])), std::string::npos);
  EXPECT_EQ(b.waits[2], b.waits[1]);
  EXPECT_EQ(state.page, 3);
  EXPECT_TRUE(activeCells(b.screen) == before);
  EXPECT_TRUE(b.screen.console.cursorVisible);

  // The next call starts on page 3; ROLL UP goes round to page 1.
  b.waits.clear();
  b.keys.push({key::rollUp, key::esc});
  showHelp(b.wait, state, false);
  ASSERT_EQ(b.waits.size(), 2u);
  EXPECT_NE(b.waits[0].find("Page─3"), std::string::npos);
  EXPECT_NE(b.waits[1].find("Page─1"), std::string::npos);
  EXPECT_EQ(state.page, 1);

  // From edit mode reverse video is on again afterwards.
  b.keys.push(key::esc);
  showHelp(b.wait, state, true);
  EXPECT_TRUE(b.screen.console.textColour & kTextReverse);
}

}  // namespace
}  // namespace tarn
