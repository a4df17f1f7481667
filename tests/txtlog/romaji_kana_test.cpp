#include "txtlog/romaji_kana.h"

#include <gtest/gtest.h>

#include <set>

#include "base/sjis.h"

namespace tarn {
namespace {

const RomajiTable& table() {
  static const RomajiTable t = buildRomajiTable();
  return t;
}

TEST(RomajiTable, HoldsDistinctSpellingsOfHalfWidthKana) {
  ASSERT_EQ(table().entries.size(), kRomajiEntryCount);
  std::set<std::string> spellings;
  for (const RomajiEntry& e : table().entries) {
    EXPECT_TRUE(spellings.insert(e.romaji).second) << e.romaji;
    ASSERT_FALSE(e.kana.empty());
    for (unsigned char b : e.kana) EXPECT_TRUE(b >= 0xA1 && b <= 0xDF) << e.romaji;
  }
}

struct KanaCase {
  const char* romaji;
  const char* kana;  // UTF-8 half-width katakana
};

class KanaForm : public ::testing::TestWithParam<KanaCase> {};

TEST_P(KanaForm, LongestMatchFirst) {
  EXPECT_EQ(kanaForm(table(), sjis(GetParam().romaji)), sjis(GetParam().kana));
}

INSTANTIATE_TEST_SUITE_P(Cases, KanaForm,
                         ::testing::Values(KanaCase{"SHINNOSUKE", "ｼﾝﾉｽｹ"}, KanaCase{"NIKKI", "ﾆｯｷ"},
                                           KanaCase{"TAROU", "ﾀﾛｳ"}, KanaCase{"TSUCHIYA", "ﾂﾁﾔ"},
                                           KanaCase{"KYOUKO", "ｷｮｳｺ"}, KanaCase{"JUNKO", "ｼﾞｭﾝｺ"},
                                           KanaCase{"HA-TO", "ﾊｰﾄ"}, KanaCase{"OHNO", "ｵｰﾉ"},
                                           KanaCase{"GYOZA", "ｷﾞｮｻﾞ"},
                                           // Nothing matches: the rest is copied and the walk ends.
                                           KanaCase{"TAXI", "ﾀXI"}, KanaCase{"KA 1", "ｶ 1"},
                                           KanaCase{"", ""}));

TEST(RomajiToKana, LeadingNumberThenKanaPaddedToTheExchange) {
  EXPECT_EQ(romajiToKana(table(), "1001TAROU"), sjis("1001ﾀﾛｳ") + "  ");
  EXPECT_EQ(romajiToKana(table(), "59 NIKKI "), sjis("59ﾆｯｷ") + "    ");
  // A power figure 1KW counts as digits, not letters.
  EXPECT_EQ(romajiToKana(table(), "10011KW  "), "10011KW  ");
  EXPECT_EQ(romajiToKana(table(), "1001KW   "), "1001KW   ");
  EXPECT_EQ(romajiToKana(table(), "1002KA   "), sjis("1002ｶ") + "    ");
  // No letter: unchanged, blanks included.
  EXPECT_EQ(romajiToKana(table(), "100110   "), "100110   ");
  // Voiced kana take two bytes: the result may be longer than the exchange and is kept whole.
  EXPECT_EQ(romajiToKana(table(), "1JAJAJAJA"), std::string("1").append(sjis("ｼﾞｬｼﾞｬｼﾞｬｼﾞｬ")));
}

}  // namespace
}  // namespace tarn
