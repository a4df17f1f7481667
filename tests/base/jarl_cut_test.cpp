#include "base/jarl_cut.h"

#include <array>
#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(JarlCut, LeadingNumberWithOneKw) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"1001H", "1001"}, {"10011KW", "10011KW"}, {"1001050", "1001050"}, {"H1001", ""},
      {"1KW", "1KW"}, {"1001H1KW", "1001"}, {"", ""}, {"12 34", "12"}, {"1K", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(jarlCut(c.in), c.out) << c.in;
}

TEST(FirstWords, StrictAndLenient) {
  EXPECT_EQ(strictFirstWord("1001 M      "), "1001");
  EXPECT_EQ(strictFirstWord(" 1001M"), "");
  EXPECT_EQ(lenientFirstWord(" 1001M  "), " 1001M");
  EXPECT_EQ(lenientFirstWord("100110H  X"), "100110H");
  EXPECT_EQ(lenientFirstWord(std::string(30, ' ')), " ");
  EXPECT_EQ(joinedNonBlank(" 10 01 M "), "1001M");
}

TEST(CutAndTail, BothDirectionsAndShortText) {
  EXPECT_EQ(applyCut("100110M", 1), "100110");
  EXPECT_EQ(applyCut("100110M", -2), "0110M");
  EXPECT_EQ(applyCut("12", 5), "");
  EXPECT_EQ(applyCut("12", -5), "");
  EXPECT_EQ(applyTail("100110M", 2), "0M");
  EXPECT_EQ(applyTail("100110M", -3), "100");
  EXPECT_EQ(applyTail("12", 5), "12");
  EXPECT_EQ(applyTail("12", 0), "12");
  const KeyShape shape{1, 3, 0, -2};
  EXPECT_EQ(shapeKey("100110M", false, shape, true), "100110");
  EXPECT_EQ(shapeKey("100110M", true, shape, true), "10");    // LCUT 3 then LTAIL -2
  EXPECT_EQ(shapeKey("100110M", false, shape, false), "100110M");
  EXPECT_EQ(shapeKey("100110M", true, shape, false), "10");   // the tail applies without cutting
}

TEST(LocalTests, ActiveListPrefixAndMinimum) {
  std::array<std::string, kLocalListSize> list{};
  list[0] = "10";
  list[3] = "2004";
  EXPECT_TRUE(isLocalText(list, 4, "1001M"));
  EXPECT_FALSE(isLocalText(list, 4, "10M"));     // below LOCMIN
  EXPECT_TRUE(hasLocalPrefix(list, "10M"));      // the converter has no minimum
  EXPECT_TRUE(isLocalText(list, 4, "2004H"));
  EXPECT_FALSE(isLocalText(list, 0, "2104H"));
  list[0].clear();                               // entry 1 empty: nothing is local
  EXPECT_FALSE(hasLocalPrefix(list, "2004H"));
}

TEST(PrefixMultiplier, NormalAndWpx) {
  struct Case { const char* call; int rule; const char* out; };
  const Case cases[] = {
      {"JA1ABC    ", 2, "JA1"}, {"JA1ABC/3  ", 2, "JA3"}, {"JR1XYZ/JD1", 2, "JD1"},
      {"JA1ABC/JR6", 2, "JR6"}, {"JA1ABC/P  ", 2, "JA1"}, {"JA1ABC/3  ", 1, "JA1"},
      {"JA        ", 2, "JA"},  {"          ", 2, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(prefixMultiplier(c.call, c.rule), c.out) << c.call;
}

}  // namespace
}  // namespace tarn
