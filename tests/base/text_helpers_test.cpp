#include "base/text_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tarn {
namespace {

TEST(TextHelpers, NumbersToText) {
  EXPECT_EQ(intText(0), "0");
  EXPECT_EQ(intText(-32768), "-32768");
  EXPECT_EQ(intText(1005), "1005");
  EXPECT_EQ(longText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(byteText(255), "255");
  EXPECT_EQ(onOffText(true), "On");
  EXPECT_EQ(onOffText(false), "Off");
}

TEST(TextHelpers, RateText) {
  struct Case { double value; const char* text; };
  for (Case c : {Case{0, "0.0"}, Case{45.96, "45.9"}, Case{1234.5, "123.5"}, Case{12.37, "12.3"},
                 Case{2.3, "2.3"}, Case{0.05, "0.0"}, Case{999.99, "999.9"}, Case{-3, "0.0"}}) {
    EXPECT_EQ(rateText(c.value), c.text) << c.value;
  }
}

TEST(TextHelpers, PadAndTrim) {
  EXPECT_EQ(padLeft("5.2", 6), "   5.2");
  EXPECT_EQ(padLeft("123", 3), "123");
  EXPECT_EQ(padLeft("1", 40), "         1");        // at most 10 bytes
  EXPECT_EQ(padLeft("ABCDEFGHIJKL", 12), "ABCDEFGHIJ");
  EXPECT_EQ(trimRight("   "), "");
  EXPECT_EQ(trimRight(" A B  "), " A B");
  EXPECT_EQ(repeatChar('-', 0), "");
  EXPECT_EQ(repeatChar('-', 3), "---");
}

TEST(TextHelpers, TextToInt) {
  struct Case { const char* text; int value; };
  for (Case c : {Case{" 42", 42}, Case{"4a", 0}, Case{"", 0}, Case{"   ", 0}, Case{"-17", -17},
                 Case{"32767", 32767}, Case{"32768", 0}, Case{"-32768", -32768}, Case{"99999999999", 0},
                 Case{"42 ", 0}, Case{"-", 0}}) {
    EXPECT_EQ(textToInt(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(TextHelpers, CaseReplaceAndCompare) {
  EXPECT_EQ(upperCase("ja1abc/p \x82\xA0z"), "JA1ABC/P \x82\xA0Z");
  std::string t = "1005";
  replaceChar("0", "O", t);
  EXPECT_EQ(t, "1OO5");
  replaceChar("O", "O", t);
  EXPECT_EQ(t, "1OO5");
  replaceChar("", "X", t);
  EXPECT_EQ(t, "1OO5");
  EXPECT_TRUE(lessOrEqual("AB", "ABC"));
  EXPECT_FALSE(lessOrEqual("ABC", "AB"));
  EXPECT_FALSE(lessOrEqual("B", "AZ"));
  EXPECT_TRUE(lessOrEqual("AB", "AB"));
  EXPECT_TRUE(lessOrEqual("A", "\x88"));  // bytes compare unsigned
}

TEST(TextHelpers, PatternMatch) {
  struct Case { const char* pattern; const char* text; bool match; };
  for (Case c : {Case{"JA#.", "JA1ABC", true}, Case{"JA#.", "JA1 ", false}, Case{"J*", "K", false},
                 Case{"?A", "XA", true}, Case{"", "ANY", true}, Case{"", "", true}, Case{"J*", "JR", true},
                 Case{"*", "", true}, Case{"JA1", "JA", false}, Case{"#", "a", false}, Case{".", "a", false},
                 Case{"J?/", "JQ/", true}, Case{"7K#", "7K5XYZ", true}, Case{"??", "", true}}) {
    EXPECT_EQ(patternMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
  }
}

TEST(TextHelpers, LeadingNumber) {
  struct Case { const char* text; const char* number; };
  for (Case c : {Case{"1005H", "1005"}, Case{"10051KW", "10051KW"}, Case{"1KW", "1KW"}, Case{"H1005", ""},
                 Case{"", ""}, Case{"1001M1KW", "1001"}, Case{"1KW1KW", "1KW1"}, Case{"%5", "%5"}}) {
    EXPECT_EQ(leadingNumber(c.text), c.number) << c.text;
  }
}

TEST(TextHelpers, FileExistsIgnoresCase) {
  auto dir = std::filesystem::temp_directory_path() / ("tarn_text_helpers_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "Tarn.OP") << "x";
  EXPECT_TRUE(fileExists((dir / "tarn.op").string()));
  EXPECT_FALSE(fileExists((dir / "missing.op").string()));
  std::filesystem::remove_all(dir);
}

TEST(TextHelpers, Today) {
  std::tm tm{};
  tm.tm_year = 126;
  tm.tm_mon = 11;
  tm.tm_mday = 20;
  tm.tm_hour = 12;
  std::time_t t = std::mktime(&tm);
  EXPECT_EQ(todayMonth(t), 12);
  EXPECT_EQ(todayDay(t), 20);
}

}  // namespace
}  // namespace tarn
