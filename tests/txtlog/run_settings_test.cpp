#include "txtlog/run_settings.h"
#include "txtlog/summary_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "base/sjis.h"

namespace tarn {
namespace {

RunSettings withSwitches(std::vector<std::string> args) {
  RunSettings s;
  applySwitches(s, args);
  return s;
}

TEST(Switches, FoundAnywhereInTheArguments) {
  RunSettings s = withSwitches({"-x3", "LOG1"});
  EXPECT_FALSE(s.powerLetters);
  EXPECT_EQ(s.cut, 3);
  s = withSwitches({"-X", "LOG1"});
  EXPECT_FALSE(s.powerLetters);
  EXPECT_EQ(s.cut, 0);
  s = withSwitches({"-XA"});
  EXPECT_EQ(s.cut, 0);
  s = withSwitches({"-np"});
  EXPECT_FALSE(s.powerLetters);
  EXPECT_EQ(s.cut, 0);
  EXPECT_FALSE(withSwitches({"-NC"}).powerLetters);
  // Switches written together in one argument all count.
  s = withSwitches({"-6D-RK-FD"});
  EXPECT_TRUE(s.sixD);
  EXPECT_TRUE(s.romaji);
  EXPECT_TRUE(s.fd);
  s = withSwitches({"LOG1"});
  EXPECT_TRUE(s.powerLetters);
  EXPECT_EQ(s.cut, 1);
  EXPECT_FALSE(s.romaji || s.sixD || s.fd);
  EXPECT_EQ(s.configFileName, "TARN.CFG");
}

TEST(Switches, ConfigurationFileName) {
  EXPECT_EQ(withSwitches({"-gcontest", "LOG1"}).configFileName, "CONTEST.CFG");
  EXPECT_EQ(withSwitches({"-GMY.INI"}).configFileName, "MY.INI");
  EXPECT_EQ(withSwitches({"-GVERYLONGNAME12"}).configFileName, "VERYLONGNAME");
  EXPECT_EQ(withSwitches({"-GLONGNAME1"}).configFileName, "LONGNAME1.CF");
  EXPECT_EQ(withSwitches({"-G"}).configFileName, "");
}

TEST(Switches, SubmittedLogSwitchesAndTheOthersLeaveEachOtherAlone) {
  const RunSettings plain;
  auto oldOnes = [](const RunSettings& s) {
    return std::tuple(s.romaji, s.powerLetters, s.cut, s.sixD, s.fd, s.configFileName);
  };
  auto newOnes = [](const RunSettings& s) {
    return std::tuple(s.jarlLog, s.cabrilloLog, s.adifLog, s.summaryFileName, s.year, s.utcOffsetMinutes,
                      s.switchError);
  };
  struct Case {
    std::vector<std::string> args;
    bool jarl, cabrillo, adif;
    std::string summary;
    std::optional<int> year;
    int offset;
  };
  const Case cases[] = {
      {{"-ej", "LOG1"}, true, false, false, "TARN.SUM", std::nullopt, 540},
      {{"-EC-EA"}, false, true, true, "TARN.SUM", std::nullopt, 540},
      {{"-EJ", "-sMYSTN"}, true, false, false, "MYSTN.SUM", std::nullopt, 540},
      {{"-SACAG.TXT", "-Y2026"}, false, false, false, "ACAG.TXT", 2026, 540},
      {{"-tz0"}, false, false, false, "TARN.SUM", std::nullopt, 0},
      {{"-TZ-5:30", "-EA"}, false, false, true, "TARN.SUM", std::nullopt, -330},
  };
  for (const Case& c : cases) {
    RunSettings s = withSwitches(c.args);
    EXPECT_EQ(newOnes(s), std::tuple(c.jarl, c.cabrillo, c.adif, c.summary, c.year, c.offset, std::string()))
        << c.args[0];
    EXPECT_EQ(oldOnes(s), oldOnes(plain)) << c.args[0];
  }
  for (const char* old : {"-RK", "-NP", "-NC", "-6D", "-FD", "-X3", "-GCONTEST", "-G"})
    EXPECT_EQ(newOnes(withSwitches({old, "LOG1"})), newOnes(plain)) << old;
  for (const char* bad : {"-Y", "-Y26", "-Y1899", "-Y20260", "-TZ", "-TZ+15", "-TZJST"})
    EXPECT_NE(withSwitches({bad}).switchError, "") << bad;
}

TEST(Switches, LogNameIsTheLastArgumentWithoutAHyphen) {
  EXPECT_EQ(logNameFromArguments({"-X3", "log1", "-RK"}), "log1");
  EXPECT_EQ(logNameFromArguments({"A", "B.BIN"}), "B.BIN");
  EXPECT_EQ(logNameFromArguments({"MY-LOG"}), "");
  EXPECT_EQ(logNameFromArguments({}), "");
}

TEST(ConverterConfiguration, KeywordsAndSwitchesWin) {
  RunSettings s;
  readConverterConfiguration(s,
                             "; comment\r\n"
                             "sendnr $q$p\r\n"
                             "CITY 2004 ; the city\r\n"
                             "PROV\t10\r\n"
                             "CUT 2 ; a blank before the comment makes it unreadable\r\n"
                             "LCUT 3\r\n"
                             "JARL on\r\n"
                             "OLDPOWER ON \r\n"
                             "PXMULTI wpx\r\n"
                             "LOCALS 10,20,,123456789\r\n"
                             "MYCALL JA1ZZZ\r\n");
  EXPECT_EQ(s.sendNr, "$Q$P");
  EXPECT_EQ(s.city, "2004 ");
  EXPECT_EQ(s.prov, "10");
  EXPECT_EQ(s.cut, 0);
  EXPECT_EQ(s.lcut, 3);
  EXPECT_TRUE(s.jarl);
  EXPECT_FALSE(s.oldPower);  // "ON " is not "ON"
  EXPECT_EQ(s.pxMulti, 2);
  EXPECT_EQ(s.localList[0], "10");
  EXPECT_EQ(s.localList[1], "20");
  EXPECT_EQ(s.localList[2], "");
  EXPECT_EQ(s.localList[3], "123456");

  readConverterConfiguration(s, "TAIL 2\nPXMULTI OTHER\n");
  EXPECT_EQ(s.tail, 2);
  EXPECT_EQ(s.cut, 0);
  EXPECT_EQ(s.lcut, 0);
  EXPECT_EQ(s.pxMulti, 2);

  applySwitches(s, {"-X5"});
  EXPECT_EQ(s.cut, 5);
}

TEST(ConverterConfiguration, LocalListOverflowGoesToEntry30) {
  RunSettings s;
  std::string value;
  for (int i = 1; i <= 32; ++i) {
    if (i > 1) value += ',';
    value += std::to_string(i);
  }
  setLocalList(s.localList, value);
  EXPECT_EQ(s.localList[0], "1");
  EXPECT_EQ(s.localList[28], "29");
  EXPECT_EQ(s.localList[29], "32");
}

TEST(OperatorList, ColumnsCommentsAndLimit) {
  OperatorTable t = readOperatorList(
      "; name               pwr       phone               cw\r\n"
      "TARO YAMADA         H         taro                TR\r\n"
      "HANA\r\n");
  EXPECT_EQ(t.count, 3);
  EXPECT_EQ(t.entries[1].name, sjis("匿名") + std::string(16, ' '));
  EXPECT_EQ(t.entries[2].name, "TARO YAMADA         ");
  EXPECT_EQ(t.entries[2].phoneText, "taro");
  EXPECT_EQ(t.entries[2].cwText, "TR");
  EXPECT_EQ(t.entries[3].name, "HANA");
  EXPECT_EQ(t.entries[4].name, std::string(20, ' '));

  std::string many;
  for (int i = 0; i < 60; ++i) many.append("OP").append(std::to_string(i)).append("\n");
  t = readOperatorList(many);
  EXPECT_EQ(t.count, 51);
  EXPECT_EQ(t.entries[51].name, "OP49");

  EXPECT_EQ(emptyOperatorTable().count, 0);
}

TEST(OperatorList, Utf8FileBecomesShiftJis) {
  OperatorTable t = readOperatorList("山田太郎\n");
  EXPECT_EQ(t.entries[2].name, sjis("山田太郎"));
}

// A summary value is cut at 255 bytes without halving a double-byte character (0x93 0x8C).
TEST(SummaryFile, ValueCutKeepsWholeShiftJisCharacters) {
  const std::string kanji = "\x93\x8c";
  const SummaryFile f = readSummaryFile("COMMENTS " + std::string(254, 'A') + kanji + "\r\nSOAPBOX " +
                                        std::string(253, 'B') + kanji + "\r\n");
  ASSERT_EQ(f.entries.size(), 2u);
  EXPECT_EQ(f.entries[0].value, std::string(254, 'A'));
  EXPECT_EQ(f.entries[1].value, std::string(253, 'B') + kanji);
}

}  // namespace
}  // namespace tarn
