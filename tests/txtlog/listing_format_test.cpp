#include "txtlog/listing_format.h"

#include <gtest/gtest.h>

#include "base/qso_record.h"
#include "base/sjis.h"
#include "tests/txtlog/sample_qso.h"

namespace tarn {
namespace {

QsoRecord baseQso() { return test::sevenMegaCwQso(); }

RunSettings baseSettings() {
  RunSettings s;
  s.ownNumber = "100110";
  s.operators = emptyOperatorTable();
  return s;
}

std::string line(const RunSettings& s, const QsoRecord& q, std::optional<std::string_view> memo = {}) {
  static const RomajiTable table = buildRomajiTable();
  std::string out;
  appendListingLine(out, ListingContext{s, table}, q, memo);
  return out;
}

std::string received(const RunSettings& s, const QsoRecord& q) {
  static const RomajiTable table = buildRomajiTable();
  return receivedExchange(ListingContext{s, table}, q);
}

// 1-based inclusive columns of a listing line.
std::string cols(const std::string& l, std::size_t first, std::size_t last) {
  return l.substr(first - 1, last - first + 1);
}

TEST(ListingLine, SevenMegaCwAndSsb) {
  RunSettings s = baseSettings();
  QsoRecord q = baseQso();
  EXPECT_EQ(line(s, q), " 12  20 1234 JA1ABC     599100110H   599100110M   100110     7  CW  1  \r\n");
  q.mode = kModeSsb;
  EXPECT_EQ(line(s, q), " 12  20 1234 JA1ABC      59100110H    59100110M   100110     7  SSB 1  \r\n");
}

TEST(ListingLine, HeaderLines) {
  EXPECT_EQ(headerLine(9), "mon day time  callsign      sent         rcvd      multi   MHz mode pts memo\r\n");
  EXPECT_EQ(headerLine(30),
            "mon day time  callsign      sent                              rcvd                           "
            "multi   MHz mode pts memo\r\n");
}

TEST(ListingLine, ColumnsOfBothWidths) {
  RunSettings s = baseSettings();
  QsoRecord q = baseQso();
  q.band = kBand1200;
  q.points = 12;
  q.cqFlag = 1;
  std::string n = line(s, q);
  EXPECT_EQ(cols(n, 1, 3), " 12");
  EXPECT_EQ(cols(n, 4, 7), "  20");
  EXPECT_EQ(cols(n, 9, 12), "1234");
  EXPECT_EQ(cols(n, 14, 23), "JA1ABC    ");
  EXPECT_EQ(cols(n, 25, 27), "599");
  EXPECT_EQ(cols(n, 28, 36), "100110H  ");
  EXPECT_EQ(cols(n, 38, 40), "599");
  EXPECT_EQ(cols(n, 41, 49), "100110M  ");
  EXPECT_EQ(cols(n, 51, 56), "100110");
  EXPECT_EQ(cols(n, 59, 62), "1200");
  EXPECT_EQ(cols(n, 65, 67), "CW ");
  EXPECT_EQ(cols(n, 69, 70), "12");
  EXPECT_EQ(cols(n, 71, 71), " ");
  EXPECT_EQ(n.substr(71), " #CQ\r\n");

  s.exchangeWidth = 30;
  std::string w = line(s, q);
  EXPECT_EQ(cols(w, 28, 57), "100110H" + std::string(23, ' '));
  EXPECT_EQ(cols(w, 59, 61), "599");
  EXPECT_EQ(cols(w, 62, 91), "100110M" + std::string(23, ' '));
  EXPECT_EQ(cols(w, 93, 98), "100110");
  EXPECT_EQ(cols(w, 101, 104), "1200");
  EXPECT_EQ(cols(w, 107, 109), "CW ");
  EXPECT_EQ(cols(w, 111, 112), "12");
  EXPECT_EQ(w.substr(113), " #CQ\r\n");
}

TEST(ListingLine, TimePointsAndNoNewMultiplier) {
  RunSettings s = baseSettings();
  QsoRecord q = baseQso();
  q.time = 5;
  q.points = 0;
  q.newMulti = 0;
  std::string l = line(s, q);
  EXPECT_EQ(cols(l, 9, 12), "0005");
  EXPECT_EQ(cols(l, 51, 56), "      ");
  EXPECT_EQ(cols(l, 69, 70), "0 ");
  q.time = 2359;
  EXPECT_EQ(cols(line(s, q), 9, 12), "2359");
}

TEST(ListingLine, ReceivedReport) {
  RunSettings s = baseSettings();
  QsoRecord q = baseQso();
  q.rst = 7;
  EXPECT_EQ(received(s, q), "589100110M  ");
  q.mode = kModeFm;
  EXPECT_EQ(received(s, q), " 58100110M  ");
  q.rst = 8;
  EXPECT_EQ(received(s, q), " 59100110M  ");
  q.rst = 9;
  EXPECT_EQ(received(s, q), " 9100110M  ");
}

struct SentCase {
  const char* name;
  const char* sendNr;
  bool oldPower;
  bool sixD;
  int band;
  int power;
  int serial;
  const char* expected;
};

class SentExchange : public ::testing::TestWithParam<SentCase> {};

TEST_P(SentExchange, FromTemplateOrOwnNumber) {
  const SentCase& c = GetParam();
  RunSettings s = baseSettings();
  s.sendNr = c.sendNr;
  s.city = "2004";
  s.prov = "10";
  s.oldPower = c.oldPower;
  s.sixD = c.sixD;
  s.ownPrefecture = "10";
  QsoRecord q = baseQso();
  q.band = static_cast<std::uint8_t>(c.band);
  q.power = static_cast<std::uint8_t>(c.power);
  q.serial = static_cast<std::int16_t>(c.serial);
  EXPECT_EQ(sentExchange(s, q), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SentExchange,
    ::testing::Values(SentCase{"CityPower", "$Q$P", false, false, kBand7, 2, 0, "2004M"},
                      SentCase{"CityOldPower", "$Q$P", true, false, kBand7, 2, 0, "2004005"},
                      SentCase{"OldPowerKilowatt", "$P", true, false, kBand7, 10, 0, "1KW"},
                      SentCase{"Serial7", "$S", false, false, kBand7, 3, 7, "007"},
                      SentCase{"Serial42", "$S", false, false, kBand7, 3, 42, "042"},
                      SentCase{"Serial1234", "$S", false, false, kBand7, 3, 1234, "1234"},
                      SentCase{"Serial12345", "$S", false, false, kBand7, 3, 12345, ""},
                      SentCase{"SerialNegative", "$S", false, false, kBand7, 3, -1, ""},
                      SentCase{"ProvinceOnPrefectureBand", "$Q", false, true, kBand430, 3, 0, "10"},
                      SentCase{"CityAbove1200", "$Q", false, true, kBand2400, 3, 0, "2004"},
                      SentCase{"ProvinceMacro", "A$VB$X", false, false, kBand7, 3, 0, "A10B$X"},
                      SentCase{"SixDOn430", "", false, true, kBand430, 3, 0, "10H"},
                      SentCase{"SixDOn2400", "", false, true, kBand2400, 3, 0, "100110H"},
                      SentCase{"OwnNumberOldPower", "", true, false, kBand7, 7, 0, "100110100"},
                      SentCase{"PowerOutsideTable", "$P", false, false, kBand7, 4, 0, "?"},
                      SentCase{"OldPowerOutsideTable", "", true, false, kBand7, 11, 0, "100110?"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SentExchangeMacros, PowerLetterFlagAndOperatorTexts) {
  RunSettings s = baseSettings();
  QsoRecord q = baseQso();
  s.powerLetters = false;
  EXPECT_EQ(sentExchange(s, q), "100110");

  s.operators = readOperatorList("TARO                H         taro-ph             taro-cw\r\n");
  s.sendNr = "$O/$Q";
  s.city = "2004";
  q.operatorNo = 2;
  EXPECT_EQ(sentExchange(s, q), "taro-cw/2004");
  q.mode = kModeSsb;
  EXPECT_EQ(sentExchange(s, q), "taro-ph/2004");
  q.operatorNo = 3;  // beyond the list: nothing
  EXPECT_EQ(sentExchange(s, q), "/2004");
}

TEST(SentExchangeMacros, AValueHoldingItsOwnMacroDoesNotLoop) {
  RunSettings s = baseSettings();
  s.sendNr = "$Q-$Q";
  s.city = "$Q";
  s.prov = "P";
  EXPECT_EQ(sentExchange(s, baseQso()), "$Q-$Q");
  s.city = "$V";
  EXPECT_EQ(sentExchange(s, baseQso()), "P-P");
}

TEST(Multiplier, CutTailLocalJarlAndPrefix) {
  RunSettings s = baseSettings();
  QsoRecord q = baseQso();
  EXPECT_EQ(multiplierField(s, q), "100110");

  s.jarl = true;
  setField(q.exchange, "10011KW");
  s.cut = 3;
  EXPECT_EQ(multiplierField(s, q), "  1001");
  s.cut = 0;
  EXPECT_EQ(multiplierField(s, q), "10011KW");
  s.jarl = false;

  setField(q.exchange, "100110M");
  s.tail = 2;
  EXPECT_EQ(multiplierField(s, q), "    0M");
  s.tail = -3;
  EXPECT_EQ(multiplierField(s, q), "   100");
  s.tail = 0;
  s.cut = -2;
  EXPECT_EQ(multiplierField(s, q), " 0110M");

  // The converter's local test has no minimum length: 10M is local with LOCAL 10.
  s.cut = 1;
  s.lcut = 0;
  s.localList[0] = "10";
  setField(q.exchange, "10M");
  EXPECT_EQ(multiplierField(s, q), "   10M");
  setField(q.exchange, "2004M");
  EXPECT_EQ(multiplierField(s, q), "  2004");
  s.localList[0] = "";
  s.localList[1] = "20";  // entry 1 empty: the list is not active
  EXPECT_EQ(multiplierField(s, q), "  2004");

  // A QSO flagged with "#" keeps its "#" in the column: the listing shows the flag.
  setField(q.exchange, "#100110H");
  EXPECT_EQ(multiplierField(s, q), "#100110");
  setField(q.exchange, "#2004M");
  EXPECT_EQ(multiplierField(s, q), " #2004");

  s.pxMulti = 2;
  setField(q.call, "JA1ABC/3");
  EXPECT_EQ(multiplierField(s, q), "   JA3");
  s.pxMulti = 1;
  EXPECT_EQ(multiplierField(s, q), "   JA1");
}

TEST(ListingLine, RomajiOnPhoneOnly) {
  RunSettings s = baseSettings();
  s.romaji = true;
  QsoRecord q = baseQso();
  q.mode = kModeSsb;
  setField(q.exchange, "1001TAROU");
  EXPECT_EQ(received(s, q), " 59" + sjis("1001ﾀﾛｳ") + "  ");
  setField(q.exchange, "59 NIKKI");
  EXPECT_EQ(received(s, q), " 59" + sjis("59ﾆｯｷ") + "    ");
  q.mode = kModeCw;
  EXPECT_EQ(received(s, q), "59959 NIKKI ");
  s.romaji = false;
  q.mode = kModeSsb;
  EXPECT_EQ(received(s, q), " 5959 NIKKI ");
}

TEST(ListingLine, OperatorCqAndMemo) {
  RunSettings s = baseSettings();
  s.operators = readOperatorList("; comment\nHANAKO\nJIRO      \n");
  ASSERT_EQ(s.operators.count, 3);
  QsoRecord q = baseQso();
  q.operatorNo = 2;
  q.cqFlag = 1;
  EXPECT_EQ(line(s, q, "memo text").substr(71), " %%HANAKO%% #CQ memo text\r\n");
  q.operatorNo = 3;
  q.cqFlag = 0;
  EXPECT_EQ(line(s, q).substr(71), " %%JIRO%%\r\n");
  q.operatorNo = 1;  // the anonymous operator is never written
  EXPECT_EQ(line(s, q).substr(71), "\r\n");
  q.operatorNo = 4;  // beyond the list
  EXPECT_EQ(line(s, q).substr(71), "\r\n");
}

TEST(ListingLine, ValuesOutsideTablesGiveQuestionMarks) {
  RunSettings s = baseSettings();
  QsoRecord q = baseQso();
  q.band = 200;
  q.mode = 77;
  q.power = 250;
  std::string l = line(s, q);
  EXPECT_EQ(cols(l, 25, 27), " 59");
  EXPECT_EQ(cols(l, 28, 36), "100110?  ");
  EXPECT_EQ(cols(l, 59, 62), "   ?");
  EXPECT_EQ(cols(l, 65, 67), "?  ");
  q.band = kBand24;
  EXPECT_EQ(cols(line(s, q), 59, 62), "  24");
}

TEST(ListingLine, ControlBytesOfADamagedRecordStayOnOneLine) {
  RunSettings s = baseSettings();
  QsoRecord q = baseQso();
  q.call = {'J', 'A', '\0', '\x1b', '[', '2', 'J', '\t', ' ', ' '};
  setField(q.exchange, "1001\r\nM\x7f");
  std::string l = line(s, q);
  EXPECT_EQ(cols(l, 14, 23), "JA  [2J   ");
  EXPECT_EQ(cols(l, 38, 49), "5991001  M  ");
  EXPECT_EQ(l.find_first_of("\r\n\x1b"), l.size() - 2) << "only the line end";
}

}  // namespace
}  // namespace tarn
