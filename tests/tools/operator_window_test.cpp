#include "tools/operator_window.h"

#include <gtest/gtest.h>

#include "tool_bench.h"
#include "../wait_steps.h"

namespace tarn {
namespace {

std::string trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

OperatorTable operators(int n) {
  std::string file;
  for (int i = 1; i <= n; ++i) {
    std::string name = "OP" + std::to_string(i);
    name.resize(20, ' ');
    file += name + (i % 2 ? "L" : "M") + "\r\n";
  }
  return readOperatorList(file);
}

struct OperatorWindowTest : ::testing::Test {
  ToolBench b;
  QsoRecord qso;
  std::vector<TextScreen> shown;
  OperatorWindowTest() {
    onEveryStep(b.wait, [this] { shown.push_back(b.screen); });
  }
  bool run(const OperatorTable& t, std::initializer_list<KeyCode> keys) {
    shown.clear();
    b.keys.push(keys);
    return showOperatorWindow(b.wait, t, qso, false);
  }
  // The name shown reversed (the cursor's row) in a screen taken at a key wait.
  static std::string cursorRow(const TextScreen& s) {
    for (int y = 2; y <= 23; ++y)
      if (attributeAt(s, 42, y) & kAttrReverse) return trimmed(textAt(s, 42, y, 24));
    return "";
  }
};

TEST_F(OperatorWindowTest, ThirtyOperatorsScrollByOneOnTheLastRow) {
  const OperatorTable t = operators(30);   // slots 2..31, 31 entries with the anonymous one
  const TextPage before = activeCells(b.screen);
  std::vector<KeyCode> keys(21, key::down);
  keys.push_back(key::down);   // from row 22 the window scrolls
  keys.push_back(key::enter);
  for (KeyCode k : keys) b.keys.push(k);
  shown.clear();
  ASSERT_TRUE(showOperatorWindow(b.wait, t, qso, false));
  ASSERT_EQ(shown.size(), 23u);
  EXPECT_EQ(cursorRow(shown[0]), "匿名");                     // no operator yet: the anonymous one
  EXPECT_EQ(trimmed(textAt(shown[0], 42, 23, 24)), "OP21                  L");   // 22 rows visible
  EXPECT_EQ(cursorRow(shown[21]), "OP21                  L");        // row 22
  EXPECT_EQ(trimmed(textAt(shown[22], 42, 2, 24)), "OP1                   L");   // scrolled by one
  EXPECT_EQ(cursorRow(shown[22]), "OP22                  M");
  EXPECT_EQ(qso.operatorNo, 23);
  EXPECT_EQ(qso.power, 2);
  EXPECT_EQ(b.wait.windows.top, nullptr);
  // The window went; the top line shows the operator (the rest of the screen is as it was).
  EXPECT_EQ(trimmed(textAt(b.screen, 2, 1, 21)), "OP22");
  for (int y = 2; y <= 25; ++y) EXPECT_EQ(textAt(b.screen, 1, y, 80), [&] {
      TextScreen copy;
      activeCells(copy) = before;
      return textAt(copy, 1, y, 80);
    }()) << y;
}

TEST_F(OperatorWindowTest, EscKeepsTheQsoTheAnonymousOperatorLeavesTheTopLineBlank) {
  const OperatorTable t = operators(2);
  qso.operatorNo = 3;
  qso.power = 1;
  EXPECT_FALSE(run(t, {key::up, key::esc}));
  EXPECT_EQ(qso.operatorNo, 3);
  EXPECT_EQ(qso.power, 1);
  EXPECT_EQ(cursorRow(shown[0]), "OP2                   M");   // opens on the QSO's operator

  EXPECT_TRUE(run(t, {key::up, key::up, key::up, key::enter}));   // up stops at the anonymous operator
  EXPECT_EQ(qso.operatorNo, 1);
  EXPECT_EQ(qso.power, 3);
  qso.cqFlag = 1;
  showOperator(b.screen, t, qso);
  EXPECT_EQ(textAt(b.screen, 2, 1, 21), "         CQ          ");
  EXPECT_EQ(attributeAt(b.screen, 11, 1), 0x41);

  EXPECT_FALSE(run(emptyOperatorTable(), {key::enter}));   // no list: the window never opens
  EXPECT_TRUE(shown.empty());
}

}  // namespace
}  // namespace tarn
