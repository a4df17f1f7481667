#include "base/operator_list.h"

#include <gtest/gtest.h>

#include "base/sjis.h"

namespace tarn {
namespace {

// A line of the list: name (cut or padded to 20), power code, then the phone and CW texts at
// columns 31 and 51.
std::string line(std::string name, std::string power, std::string phone, std::string cw) {
  name.resize(20, ' ');
  power.resize(10, ' ');
  phone.resize(20, ' ');
  return name + power + phone + cw;
}

TEST(OperatorList, ColumnsPowerCodesAndComments) {
  const std::string file = "; the station's operators\r\n" + line("JA1ABC", "M", "TARO", "HIROSHI") + "\r\n" +
                           line("JA1XYZ", "l", "", "") + "\n" + line("JR2QQQ", "X", "hanako  ", "HANA  ") + "\r\n" +
                           "SHORT\r\n";
  const OperatorTable t = readOperatorList(file);
  ASSERT_EQ(t.count, 5);   // the anonymous operator and four lines
  EXPECT_EQ(t.entries[1].name, sjis("匿名") + std::string(16, ' '));
  EXPECT_EQ(t.entries[1].powerClass, 3);
  EXPECT_EQ(t.entries[2].name, "JA1ABC" + std::string(14, ' '));
  EXPECT_EQ(t.entries[2].powerClass, 2);
  EXPECT_EQ(t.entries[2].phoneText, "TARO");
  EXPECT_EQ(t.entries[2].cwText, "HIROSHI");
  EXPECT_EQ(t.entries[3].powerClass, 1);   // lower-case l is L
  EXPECT_EQ(t.entries[4].powerClass, 3);   // X leaves H
  EXPECT_EQ(t.entries[4].phoneText, "hanako");
  EXPECT_EQ(t.entries[4].cwText, "HANA");
  EXPECT_EQ(t.entries[5].name, "SHORT");   // a short line: shorter name, power H, no texts
  EXPECT_EQ(t.entries[5].powerClass, 3);
  EXPECT_EQ(t.entries[5].cwText, "");
  EXPECT_EQ(t.entries[6].name, std::string(20, ' '));
  EXPECT_EQ(emptyOperatorTable().count, 0);
}

TEST(OperatorList, Utf8NamesBecomeShiftJisAndFiftyOperatorsAreRead) {
  // Columns count the Shift-JIS bytes the line becomes: 4 kanji take 8 columns, 3 kana 6.
  const std::string utf8 = "山田太郎" + std::string(12, ' ') + "P" + std::string(9, ' ') + "やまだ" +
                           std::string(14, ' ') + "YAMADA\n";
  const OperatorTable t = readOperatorList(utf8);
  EXPECT_EQ(t.entries[2].name, sjis("山田太郎") + std::string(12, ' '));
  EXPECT_EQ(t.entries[2].powerClass, 0);
  EXPECT_EQ(t.entries[2].phoneText, sjis("やまだ"));
  EXPECT_EQ(t.entries[2].cwText, "YAMADA");
  // The same line in Shift-JIS.
  std::string sjisName = sjis("山田太郎");
  sjisName.resize(20, ' ');
  EXPECT_EQ(readOperatorList(sjisName + "P\n").entries[2].name, sjisName);

  std::string many;
  for (int i = 0; i < 60; ++i) many += "OP" + std::to_string(i) + "\r\n";
  const OperatorTable full = readOperatorList(many);
  EXPECT_EQ(full.count, 51);
  EXPECT_EQ(full.entries[51].name, "OP49");
}

}  // namespace
}  // namespace tarn
