#include "tools/multiplier_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "tool_bench.h"
#include "../wait_steps.h"

namespace tarn {
namespace {

GridCursor at(int prefecture) {
  return {(prefecture - 1) % 7 + 1, (prefecture - 1) / 7 + 1, prefecture};
}

TEST(GridCursor, MovesAndStopsAtTheEdges) {
  struct Case {
    int from;
    KeyCode key;
    int to;
  } cases[] = {
      {1, key::left, 1},   {1, key::up, 1},     {1, key::right, 2},  {1, key::down, 8},   {7, key::right, 8},
      {8, key::left, 7},   {47, key::right, 47}, {47, key::down, 47}, {47, key::up, 40},  {47, key::left, 46},
      {41, key::down, 41}, {42, key::down, 42}, {40, key::down, 47}, {35, key::right, 36}, {43, key::up, 36},
      {36, key::down, 43}, {1, key::enter, 1},  {20, key::space, 20},
  };
  for (int p = 41; p <= 47; ++p) EXPECT_EQ(moveGridCursor(at(p), key::down), at(p)) << p;
  for (const Case& c : cases) EXPECT_EQ(moveGridCursor(at(c.from), c.key), at(c.to)) << c.from << " " << c.key;
}

TEST(BandTitle, LabelsWithMhzAndTheTopBand) {
  EXPECT_EQ(bandTitle(Band::k7), "7MHz");
  EXPECT_EQ(bandTitle(Band::k1200), "1200MHz");
  EXPECT_EQ(bandTitle(Band::k10G), "10GHz&up");
  EXPECT_EQ(bandTitle(Band::k18), "18MHz");
}

// A small prefecture list: Hokkaido, Tokyo (three wards, one city) and Okinawa.
MultiplierList smallList() {
  MultiplierList list;
  parseMultiplierList(list, sjis("ACAG\n"
                                 "0101       札幌市\n"
                                 "101        宗谷\n"
                                 "100101     千代田区\n"
                                 "100102     中央区\n"
                                 "100103     港区\n"
                                 "1001       八王子市\n"
                                 "4701       那覇市\n"
                                 "end of file\n"));
  return list;
}

void markWorked(MultiplierList& list, int band, int index, int prefecture) {
  list.table[static_cast<std::size_t>(index)].worked[static_cast<std::size_t>(band)] = 1;
  list.prefWorked[static_cast<std::size_t>(band)][static_cast<std::size_t>(prefecture)] = 1;
}

TEST(MultiplierStatus, PrefectureGridAndTokyoListGolden) {
  ToolBench b;
  MultiplierList list = smallList();
  markWorked(list, kBand7, 3, 10);   // 千代田区
  markWorked(list, kBand7, 6, 10);   // 八王子市
  markWorked(list, kBand7, 7, 47);
  markWorked(list, kBand14, 1, 1);   // another band: not shown
  MultiplierStatusState state;
  const TextPage before = activeCells(b.screen);
  // To Tokyo (row 2, column 3), RETURN, a key closes its list, ESC closes the grid.
  b.keys.push({key::down, key::right, key::right, key::enter, key::space, key::esc});
  showMultiplierStatus(b.wait, state, list, {Band::k7, ContestVariant::kNormal, false}, false);
  ASSERT_EQ(b.waits.size(), 6u);
  expectGolden(b.waits[0], "status_grid_7mhz");
  expectGolden(b.waits[4], "status_list_tokyo");
  // The grid comes back whole when the list closes.
  EXPECT_EQ(b.waits[5].find("Tokyo"), std::string::npos);
  EXPECT_EQ(b.waits[5].substr(b.waits[5].find("\n--\n")), b.waits[0].substr(b.waits[0].find("\n--\n")));
  EXPECT_EQ(state.cursor, at(10));
  EXPECT_TRUE(activeCells(b.screen) == before);
  EXPECT_EQ(b.wait.windows.top, nullptr);
  EXPECT_TRUE(b.screen.console.cursorVisible);

  // The cursor is kept: the next opening starts on Tokyo, shown at window column 3 x 3 - 2, row 2.
  std::vector<std::pair<int, int>> cursorAtWait;
  onEveryStep(b.wait, [&] { cursorAtWait.push_back({whereX(b.screen), whereY(b.screen)}); });
  b.keys.push({key::left, key::esc});
  showMultiplierStatus(b.wait, state, list, {Band::k7, ContestVariant::kNormal, false}, false);
  ASSERT_EQ(cursorAtWait.size(), 2u);
  EXPECT_EQ(cursorAtWait[0], std::make_pair(7, 2));
  EXPECT_EQ(cursorAtWait[1], std::make_pair(4, 2));
  EXPECT_EQ(state.cursor, at(9));
}

TEST(MultiplierStatus, WorkedColourIsReversedWithTheReverseSwitch) {
  ToolBench b;
  MultiplierList list = smallList();
  markWorked(list, kBand10G, 3, 10);
  MultiplierStatusState state;
  state.cursor = at(10);
  b.keys.push({key::enter, key::space, key::esc});
  showMultiplierStatus(b.wait, state, list, {Band::k10G, ContestVariant::kNormal, true}, false);
  ASSERT_EQ(b.waits.size(), 3u);
  expectGolden(b.waits[0], "status_grid_10g_reverse");
  EXPECT_NE(b.waits[0].find("10GHz&up"), std::string::npos);
}

TEST(MultiplierStatus, FieldDayVariantGridOnTheLowBandsOnly) {
  ToolBench b;
  MultiplierList list = smallList();
  list.variantWorked[kBand7][101 - 50] = 1;
  list.variantWorked[kBand7][114 - 50] = 1;
  list.variantWorked[kBand7][10] = 1;
  list.variantWorked[kBand7][50] = 1;
  MultiplierStatusState state;
  b.keys.push(key::space);
  showMultiplierStatus(b.wait, state, list, {Band::k7, ContestVariant::kFd, false}, false);
  ASSERT_EQ(b.waits.size(), 1u);
  expectGolden(b.waits[0], "status_variant_grid_7mhz");

  b.waits.clear();
  b.keys.push(key::esc);
  showMultiplierStatus(b.wait, state, list, {Band::k2400, ContestVariant::kFd, false}, false);
  ASSERT_EQ(b.waits.size(), 1u);
  EXPECT_NE(b.waits[0].find("2400MHz"), std::string::npos);
  EXPECT_NE(b.waits[0].find("CR to select,"), std::string::npos);

  b.waits.clear();
  b.keys.push(key::esc);
  showMultiplierStatus(b.wait, state, list, {Band::k1200, ContestVariant::kSixD, false}, false);
  EXPECT_NE(b.waits[0].find("101 102"), std::string::npos);   // -6D on 1200 MHz: still the variant grid
}

TEST(MultiplierStatus, WarcBandGetsAReadableTitle) {
  ToolBench b;
  MultiplierList list = smallList();
  MultiplierStatusState state;
  b.keys.push(key::esc);
  showMultiplierStatus(b.wait, state, list, {Band::k18, ContestVariant::kNormal, false}, false);
  ASSERT_EQ(b.waits.size(), 1u);
  EXPECT_NE(b.waits[0].find("18MHz"), std::string::npos);
}

// The codes visible on a screen taken with goldenScreen.
std::set<std::string> codesShown(const std::string& screen, const std::set<std::string>& wanted) {
  std::set<std::string> found;
  for (const std::string& code : wanted)
    if (screen.find(" " + code + " ") != std::string::npos || screen.find("│" + code + " ") != std::string::npos)
      found.insert(code);
  return found;
}

TEST(MultiplierStatus, LongPrefectureListGoesOnOverPages) {
  ToolBench b;
  std::string file = "ACAG\n";
  for (int i = 1; i <= 75; ++i) file += "10" + std::to_string(1000 + i).substr(1) + "      City" + std::to_string(i) + "\n";
  file += "end of file\n";
  MultiplierList list;
  parseMultiplierList(list, file);
  ASSERT_EQ(list.buckets[10].size(), 75u);
  MultiplierStatusState state;
  state.cursor = at(10);
  b.keys.push({key::enter, key::space, key::space, key::esc});
  showMultiplierStatus(b.wait, state, list, {Band::k21, ContestVariant::kNormal, false}, false);
  ASSERT_EQ(b.waits.size(), 4u);   // grid, page 1, page 2, grid
  EXPECT_NE(b.waits[1].find("10060 City60"), std::string::npos);
  EXPECT_EQ(b.waits[1].find("10061 City61"), std::string::npos);
  expectGolden(b.waits[2], "status_list_tokyo_page2");
  EXPECT_NE(b.waits[2].find("10075 City75"), std::string::npos);

  // ESC on the first page closes the list at once.
  b.waits.clear();
  b.keys.push({key::enter, key::esc, key::esc});
  showMultiplierStatus(b.wait, state, list, {Band::k21, ContestVariant::kNormal, false}, false);
  EXPECT_EQ(b.waits.size(), 3u);
}

TEST(MultiplierStatus, EveryEntryOfTheFullListIsReachableAndInsideItsWindow) {
  const std::string path = TARN_SHARED_DATA "/ACAG.DAT";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "the full JARL list " << path << " is not here";
  MultiplierList list;
  std::ifstream in(path, std::ios::binary);
  loadMultiplierList(list, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  ASSERT_EQ(list.multiplierCount, 1345);
  int reached = 0;
  for (int p = 1; p <= 47; ++p) {
    ToolBench b;
    MultiplierStatusState state;
    state.cursor = at(p);
    // Every entry on the band shown is worked, so the list pages show them in the worked colour.
    for (const BucketNode& n : list.buckets[static_cast<std::size_t>(p)]) list.table[static_cast<std::size_t>(n.index)].worked[kBand7] = 1;
    b.keys.push(key::enter);
    for (int i = 0; i < 6; ++i) b.keys.push(key::space);   // pages, then keys the grid ignores
    b.keys.push(key::esc);
    const ListLayout l = prefectureListLayout(p);
    std::vector<TextPage> pages;
    onEveryStep(b.wait, [&] { pages.push_back(activeCells(b.screen)); });
    showMultiplierStatus(b.wait, state, list, {Band::k7, ContestVariant::kNormal, false}, false);
    std::set<std::string> wanted;
    for (const BucketNode& n : list.buckets[static_cast<std::size_t>(p)]) wanted.insert(n.code);
    std::set<std::string> seen;
    int listPages = 0;
    for (const TextPage& cells : pages) {
      TextScreen page;
      activeCells(page) = cells;
      if (textAt(page, l.x2, l.y1, 1) != "╮") continue;   // the grid's waits
      ++listPages;
      // Inside the window's frame: the right edge is whole on every row, nothing written on it.
      for (int y = l.y1 + 1; y < l.y2; ++y) ASSERT_EQ(textAt(page, l.x2, y, 1), "│") << p << " row " << y;
      std::string inside;
      for (int y = l.y1 + 1; y < l.y2; ++y) inside += " " + textAt(page, l.x1 + 1, y, l.x2 - l.x1 - 1) + " \n";
      for (const std::string& c : codesShown(inside, wanted)) seen.insert(c);
    }
    EXPECT_EQ(seen, wanted) << prefectureEnglishName(p);
    if (p == 25) {
      EXPECT_EQ(listPages, 3) << "Osaka: 67 entries over two pages of 63, and the key before closing";
    }
    reached += static_cast<int>(seen.size());
  }
  EXPECT_EQ(reached, 1345);
}

TEST(MultiplierStatus, OpenListOf1499EntriesPagesToTheLast) {
  ToolBench b;
  MultiplierList list;
  list.openList = true;
  for (int i = 1; i <= kMaxMultipliers; ++i) findOrInsertOpenEntry(list, "K" + std::to_string(10000 + i));
  ASSERT_EQ(list.multiplierCount, 1499);
  list.table[1499].worked[kBand3_5] = 1;
  MultiplierStatusState state;
  for (int i = 0; i < 30; ++i) b.keys.push(key::space);
  const TextPage before = activeCells(b.screen);
  showMultiplierStatus(b.wait, state, list, {Band::k3_5, ContestVariant::kNormal, false}, false);
  ASSERT_EQ(b.waits.size(), 25u);   // 24 pages of 60 and one of 59
  EXPECT_EQ(b.keys.remaining(), 5u);
  EXPECT_NE(b.waits[0].find("Multipliers"), std::string::npos);
  EXPECT_NE(b.waits[0].find("K10001"), std::string::npos);
  EXPECT_NE(b.waits[24].find("K11499"), std::string::npos);
  EXPECT_TRUE(activeCells(b.screen) == before);
}

TEST(MultiplierStatus, NonAjaListGolden) {
  ToolBench b;
  MultiplierList list;
  parseMultiplierList(list, sjis("non-aja club list\nAB         Alpha club\nXYZ123     ゼット\nQ          Quebec\nend of file\n"));
  ASSERT_TRUE(list.nonAja);
  list.table[2].worked[kBand50] = 1;
  MultiplierStatusState state;
  b.keys.push(key::space);
  showMultiplierStatus(b.wait, state, list, {Band::k50, ContestVariant::kNormal, false}, false);
  ASSERT_EQ(b.waits.size(), 1u);
  expectGolden(b.waits[0], "status_non_aja");
}

TEST(MultiplierStatus, EveryViewLeavesNoTraceAlsoFromEditMode) {
  MultiplierList prefectures = smallList();
  MultiplierList nonAja;
  parseMultiplierList(nonAja, "NON-AJA\nAB         Alpha\nend of file\n");
  MultiplierList open;
  open.openList = true;
  struct Case {
    const MultiplierList* list;
    MultiplierView view;
    std::initializer_list<KeyCode> keys;
  } cases[] = {
      {&prefectures, {Band::k7, ContestVariant::kNormal, true}, {key::down, key::right, key::right, key::enter, key::space, key::esc}},
      {&prefectures, {Band::k7, ContestVariant::kSixD, true}, {key::space}},
      {&nonAja, {Band::k7, ContestVariant::kNormal, true}, {key::space}},
      {&open, {Band::k7, ContestVariant::kNormal, true}, {key::esc}},
  };
  for (const Case& c : cases) {
    for (bool editMode : {false, true}) {
      ToolBench b;
      setReverse(b.screen, editMode);
      const TextPage before = activeCells(b.screen);
      MultiplierStatusState state;
      b.keys.push(c.keys);
      showMultiplierStatus(b.wait, state, *c.list, c.view, editMode);
      EXPECT_EQ(b.keys.remaining(), 0u);
      EXPECT_TRUE(activeCells(b.screen) == before);
      EXPECT_EQ(b.wait.windows.top, nullptr);
      EXPECT_EQ((b.screen.console.textColour & kTextReverse) != 0, editMode);
      EXPECT_TRUE(b.screen.console.cursorVisible);
    }
  }
}

}  // namespace
}  // namespace tarn
