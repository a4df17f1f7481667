#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "tool_bench.h"
#include "tools/check_call.h"
#include "tools/super_check.h"
#include "../wait_steps.h"

namespace tarn {
namespace {

// A panel drawn as the wait's overlay draws it, for the QSO whose field waits.
void drawPanel(SidePanel& panel, const QsoRecord& editing) { panel.drawFor(&editing); }

QsoRecord withCall(std::string_view call) {
  QsoRecord q;
  q.call.fill(' ');
  q.exchange.fill(' ');
  std::memcpy(q.call.data(), call.data(), std::min(call.size(), q.call.size()));
  return q;
}

// Columns x1..x2 of row y of the screen's text.
std::string cells(const TextScreen& s, int y, int x1, int x2) {
  return textAt(s, x1, y, x2 - x1 + 1);
}

std::string trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

TEST(ScpListTest, CommentsLineEndsAndLongEntries) {
  const ScpList list = loadScpList(";comment\r\n# MASTER.SCP header\nJA1ABC\r\nJA1ABD\nJH1XYZ\r\n"
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n\r\nLAST");
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list.entry(0), "JA1ABC");
  EXPECT_EQ(list.entry(1), "JA1ABD");
  EXPECT_EQ(list.entry(2), "JH1XYZ");
  EXPECT_EQ(list.entry(3), "ABCDEFGHIJKLMNOPQRST");   // cut at 20 bytes
  EXPECT_EQ(list.entry(4), "");                       // an empty line is an entry (it holds no call)
  EXPECT_EQ(list.entry(5), "LAST");                   // no line end at the end of the file
  EXPECT_EQ(loadScpList("").size(), 0u);
}

TEST(ScpListTest, WildMatch) {
  struct Case {
    std::string_view pattern, candidate;
    bool match;
  } cases[] = {
      {"A1AB", "JA1ABC", true},   {"JA1?B", "JA1ABC", true},  {"A1?B", "JA1ABC", false},
      {"JA1??C", "JA1ABC", true}, {"JA1ABC?", "JA1ABC", false}, {"?", "", false},
      {"XYZ", "JA1ABC", false},   {" ", "JA1 ABC", true},     {" ", "JA1ABC", false},
  };
  for (const Case& c : cases) EXPECT_EQ(wildMatch(c.pattern, c.candidate), c.match) << c.pattern << " " << c.candidate;
}

struct SuperCheckTest : ::testing::Test {
  ToolBench b;
  ScpList list = loadScpList(";comment\r\nJA1ABC\r\nJA1ABD\r\nJH1XYZ\r\n");
};

TEST_F(SuperCheckTest, WindowListsEverySubstringMatchAndGivesTheScreenBack) {
  const TextPage before = activeCells(b.screen);
  b.keys.push(key::space);
  showSuperCheck(b.wait, list, withCall("A1AB"), false);
  ASSERT_EQ(b.waits.size(), 1u);
  TextScreen shown;
  b.keys.push(key::space);
  onEveryStep(b.wait, [&] { shown = b.screen; });
  showSuperCheck(b.wait, list, withCall("A1AB"), false);
  EXPECT_EQ(trimmed(cells(shown, 4, 15, 77)), "JA1ABC");
  EXPECT_EQ(trimmed(cells(shown, 5, 15, 77)), "JA1ABD");
  EXPECT_EQ(trimmed(cells(shown, 6, 15, 77)), "");
  EXPECT_EQ(trimmed(cells(shown, 16, 15, 77)), "Hit any key");
  EXPECT_TRUE(activeCells(b.screen) == before);
  EXPECT_EQ(b.wait.windows.top, nullptr);
}

TEST_F(SuperCheckTest, WindowPagesThirtySixAtATimeAndEscEndsIt) {
  std::string file;
  for (int i = 1; i <= 37; ++i) file += "JA1A" + std::string(1, static_cast<char>('A' + (i - 1) / 26)) +
                                        std::string(1, static_cast<char>('A' + (i - 1) % 26)) + "\r\n";
  list = loadScpList(file);
  std::vector<TextScreen> shown;
  onEveryStep(b.wait, [&] { shown.push_back(b.screen); });
  b.keys.push({key::space, key::space});
  showSuperCheck(b.wait, list, withCall("JA1A"), false);
  ASSERT_EQ(shown.size(), 2u);
  // A full page: three columns of 12, the prompt below.
  EXPECT_EQ(cells(shown[0], 4, 15, 20), "JA1AAA");
  EXPECT_EQ(cells(shown[0], 15, 15, 20), "JA1AAL");
  EXPECT_EQ(cells(shown[0], 4, 36, 41), "JA1AAM");
  EXPECT_EQ(cells(shown[0], 15, 57, 62), "JA1ABJ");
  EXPECT_EQ(trimmed(cells(shown[0], 16, 15, 77)), "Hit any key, ESC to quit");
  // After a key: the 37th alone at the top left of the cleared window.
  EXPECT_EQ(trimmed(cells(shown[1], 4, 15, 77)), "JA1ABK");
  for (int y = 5; y <= 15; ++y) EXPECT_EQ(trimmed(cells(shown[1], y, 15, 77)), "") << y;
  EXPECT_EQ(trimmed(cells(shown[1], 16, 15, 77)), "Hit any key");

  shown.clear();
  b.keys.push(key::esc);
  showSuperCheck(b.wait, list, withCall("JA1A"), false);
  EXPECT_EQ(shown.size(), 1u);   // ESC at the first prompt ends the command
  EXPECT_EQ(b.wait.windows.top, nullptr);
}

TEST_F(SuperCheckTest, PanelMatchesFromTheStartWithWildcardsAndShowsSixteen) {
  SuperCheckPanel panel(b.screen, list);
  panel.toggle(withCall("JA1?B"));
  EXPECT_TRUE(panel.open);
  EXPECT_NE(screenLine(b.screen, 3).find("SuperCheck2"), std::string::npos);
  EXPECT_EQ(cells(b.screen, 20, 7, 25), "Shift\u2500NFER\u2500to\u2500close");
  EXPECT_EQ(trimmed(cells(b.screen, 4, 4, 25)), " JA1ABC");
  EXPECT_EQ(trimmed(cells(b.screen, 5, 4, 25)), " JA1ABD");
  EXPECT_EQ(cellAt(b.screen, 5, 4)->attribute, 0xE1);

  drawPanel(panel, withCall("A1?B"));   // wildcards match from the first character
  for (int y = 4; y <= 19; ++y) EXPECT_EQ(trimmed(cells(b.screen, y, 4, 25)), "") << y;
  drawPanel(panel, withCall(""));       // an empty call field: blank
  for (int y = 4; y <= 19; ++y) EXPECT_EQ(trimmed(cells(b.screen, y, 4, 25)), "") << y;

  std::string file;
  for (int i = 1; i <= 17; ++i) file += "JA1A" + std::to_string(10 + i) + "\n";
  const ScpList seventeen = loadScpList(file);
  SuperCheckPanel big(b.screen, seventeen);
  big.toggle(withCall("JA1A"));
  EXPECT_EQ(trimmed(cells(b.screen, 4, 4, 25)), " JA1A11");
  EXPECT_EQ(trimmed(cells(b.screen, 19, 4, 25)), " JA1A26");

  // Something drawn over it is covered again at the next key wait; closing leaves blanks.
  writeAt(b.screen, 2, 4, kAttrCyan, std::string(30, 'x'));
  drawPanel(big, withCall("JA1A"));
  EXPECT_EQ(cells(b.screen, 4, 3, 4), "\xe2\x94\x82 ");
  big.toggle(withCall("JA1A"));
  EXPECT_FALSE(big.open);
  for (int y = 3; y <= 20; ++y) EXPECT_EQ(trimmed(cells(b.screen, y, 3, 26)), "") << y;
  const TextPage blank = activeCells(b.screen);
  drawPanel(big, withCall("JA1A"));   // closed: draws nothing
  EXPECT_TRUE(activeCells(b.screen) == blank);
}

// A log of QSOs, each (call, band, time, mode).
LogNodes logOf(std::initializer_list<std::tuple<std::string_view, int, int, int>> qsos) {
  LogNodes nodes;
  for (const auto& [call, band, time, mode] : qsos) {
    QsoRecord q = withCall(call);
    q.band = static_cast<std::uint8_t>(band);
    q.time = static_cast<std::int16_t>(time);
    q.mode = static_cast<std::uint8_t>(mode);
    std::memcpy(q.exchange.data(), "100110H", 7);
    storeNode(nodes.emplace_back(), q);
  }
  return nodes;
}

TEST(CheckCallTest, PortableSuffixDroppedPrefixFormKeptEarliestFirst) {
  const LogNodes nodes = logOf({{"JA1ABC", 2, 905, 1},
                                {"JA1ABC/1", 2, 1010, 0},
                                {"JD1/JA1ABC", 4, 1100, 1},
                                {"JA1ABC", 5, 1200, 1},
                                {"JA1ABC", 13, 1300, 1}});   // 10 MHz: no line
  DupeIndex index;
  auto lines = checkCallLines(index, nodes, withCall("JA1ABC/1"));
  EXPECT_EQ(lines[2].text, "0905 JA1ABC    100110H CW 1010 ");   // the earlier 7 MHz QSO first, cut at 31
  EXPECT_EQ(lines[4].text, "");
  EXPECT_EQ(lines[5].text, "1200 JA1ABC    100110H CW ");
  lines = checkCallLines(index, nodes, withCall("JD1/JA1ABC"));
  EXPECT_EQ(lines[2].text, "");
  EXPECT_EQ(lines[4].text, "1100 JD1/JA1ABC100110H CW ");
  for (const CheckCallLine& line : checkCallLines(index, nodes, withCall(" JA1ABC"))) EXPECT_EQ(line.text, "");
}

TEST(CheckCallTest, PanelHasOneRowPerBandInUse) {
  ToolBench b;
  std::array<bool, kBandTableSize> inUse{};
  inUse.fill(true);
  inUse[0] = false;   // 1.9 MHz not in use: 12 rows, 4..15, the hint on row 16
  const LogNodes nodes = logOf({{"JA1ABC", 2, 905, 1}, {"JA1ABC", 2, 1010, 0}});
  DupeIndex index;
  CheckCallPanel panel(b.screen, index, nodes, inUse);
  panel.toggle(withCall("JA1ABC"));
  EXPECT_NE(screenLine(b.screen, 3).find("CheckCall"), std::string::npos);
  EXPECT_EQ(cells(b.screen, 4, 44, 74), "3.5  " + std::string(26, ' '));
  EXPECT_EQ(cells(b.screen, 5, 44, 74), "7    0905 JA1ABC    100110H CW ");
  EXPECT_EQ(cells(b.screen, 15, 44, 47), "10G ");
  EXPECT_EQ(cells(b.screen, 16, 44, 57), "Alt-P\u2500to\u2500close");
  EXPECT_EQ(cellAt(b.screen, 49, 5)->attribute, 0xE1);
  EXPECT_EQ(cellAt(b.screen, 44, 5)->attribute, 0xA1);
  panel.toggle(withCall("JA1ABC"));
  for (int y = 3; y <= 16; ++y) EXPECT_EQ(trimmed(cells(b.screen, y, 43, 75)), "") << y;
}

// The other positions' QSOs as the station network holds them.
std::map<std::string, std::vector<QsoRecord>> othersOf(
    std::initializer_list<std::pair<std::string, std::initializer_list<std::tuple<std::string_view, int, int, int>>>> positions) {
  std::map<std::string, std::vector<QsoRecord>> out;
  for (const auto& [name, qsos] : positions)
    for (const LogNode& n : logOf(qsos)) out[name].push_back(n.qso);
  return out;
}

// With the station network a band's line goes on after the own log's QSOs with the other positions'
// (name order), each marked with its position in place of the mode: a band the own log has not worked
// opens with the first other position's QSO, and the line says whose it is.
TEST(CheckCallTest, OtherPositionsQsosAfterTheOwnLogsMarkedWithTheirPosition) {
  const LogNodes nodes = logOf({{"JA1ABC", 2, 905, 1}});
  const auto others = othersOf({{"RUN", {{"JA1ABC", 4, 1105, 1}, {"JA1ABC/3", 2, 1000, 0}, {"JA1XYZ", 5, 900, 1}}},
                                {"M2", {{"JA1ABC", 4, 1110, 0}, {"JA1ABC", 13, 1300, 1}}},
                                {"P", {{"JA1ABC", 6, 1200, 0}}}});
  DupeIndex index;
  const auto lines = checkCallLines(index, nodes, withCall("JA1ABC"), &others);
  EXPECT_EQ(lines[2].text, "0905 JA1ABC    100110H CW 1000 ");   // the own first, cut at 31
  EXPECT_EQ(lines[2].position, "");
  EXPECT_EQ(lines[4].text, "1110 JA1ABC    100110H M2 1105 ");   // M2 before RUN, whatever the time
  EXPECT_EQ(lines[4].position, "M2");
  EXPECT_EQ(lines[5].text, "");
  EXPECT_EQ(lines[6].text, "1200 JA1ABC    100110H P  ");
  EXPECT_EQ(lines[6].position, "P");
  for (const CheckCallLine& line : checkCallLines(index, nodes, withCall("JA1XY"), &others)) EXPECT_EQ(line.text, "");

  // The panel asks the station at each drawing; without one it shows the own log as it always did.
  ToolBench b;
  std::array<bool, kBandTableSize> inUse{};
  inUse.fill(true);
  StationQsos* station = nullptr;
  CheckCallPanel panel(b.screen, index, nodes, inUse, &station);
  panel.toggle(withCall("JA1ABC"));
  EXPECT_EQ(cells(b.screen, 8, 44, 74), "21   " + std::string(26, ' '));
  struct Others : StationQsos {
    const std::map<std::string, std::vector<QsoRecord>>* view;
    std::optional<std::string> workedAt(const QsoRecord&) override { return std::nullopt; }
    std::optional<std::string> exchangeElsewhere(const QsoRecord&) override { return std::nullopt; }
    const std::map<std::string, std::vector<QsoRecord>>* otherPositions() const override { return view; }
  } fed;
  fed.view = &others;
  station = &fed;
  drawPanel(panel, withCall("JA1ABC"));
  EXPECT_EQ(cells(b.screen, 6, 44, 74), "7    0905 JA1ABC    100110H CW ");
  EXPECT_EQ(cells(b.screen, 8, 44, 74), "21   1110 JA1ABC    100110H M2 ");
  EXPECT_EQ(cellAt(b.screen, 49, 8)->attribute, 0xE1);
  for (int x = 72; x <= 74; ++x) EXPECT_EQ(cellAt(b.screen, x, 8)->attribute, kAttrMagenta) << x;
  EXPECT_EQ(cellAt(b.screen, 72, 6)->attribute, 0xE1) << "the own QSO's mode";
  station = nullptr;
  drawPanel(panel, withCall("JA1ABC"));
  EXPECT_EQ(cells(b.screen, 8, 44, 74), "21   " + std::string(26, ' '));
  EXPECT_EQ(cellAt(b.screen, 72, 8)->attribute, 0xE1);
}

}  // namespace
}  // namespace tarn
