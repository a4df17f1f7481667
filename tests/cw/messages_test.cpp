#include "cw/messages.h"

#include <gtest/gtest.h>

#include "base/qso_record.h"

namespace tarn {
namespace {

QsoRecord qsoWith(std::string_view call, int serial, int power = 3, int band = 2, int mode = kModeCw) {
  QsoRecord q;
  setField(q.call, call);
  q.serial = static_cast<std::int16_t>(serial);
  q.power = static_cast<std::uint8_t>(power);
  q.band = static_cast<std::uint8_t>(band);
  q.mode = static_cast<std::uint8_t>(mode);
  q.operatorNo = 2;
  return q;
}

struct ExpandCase {
  const char* text;
  int serial;
  int power;
  bool ptt;
  bool oldPower;
  int variant;
  int band;
  const char* expected;
  int callPos;
};

TEST(ExpandMessage, MacroTable) {
  const ExpandCase cases[] = {
      {"$C 5NN $S", 7, 3, false, false, 1, 2, "JA1ABC%%%% 5NN OO7", 1},
      {"$S", 190, 3, false, false, 1, 2, "ANO", 0},
      {"$S", 1000, 3, false, false, 1, 2, "AOOO", 0},
      {"$S", 0, 3, false, false, 1, 2, "O", 0},
      {"$S", 1, 3, false, false, 1, 2, "OOA", 0},
      {"$S", 19, 3, false, false, 1, 2, "OAN", 0},
      {"$W", 7, 3, false, false, 1, 2, "OAO", 0},
      {"$W", 7, 10, false, false, 1, 2, "AKW", 0},
      {"$W", 7, 11, false, false, 1, 2, "", 0},
      {"$P", 7, 3, false, false, 1, 2, "H", 0},
      {"$P", 7, 0, false, false, 1, 2, "P", 0},
      {"$P", 7, 5, false, false, 1, 2, "", 0},
      {"$P", 7, 5, false, true, 1, 2, "O25", 0},
      {"$R", 7, 3, false, false, 1, 2, "5NN", 0},
      {"$M", 7, 3, true, false, 1, 2, "(JH1XYZ)", 0},
      {">25CQ $M", 7, 3, true, false, 1, 2, ">25(CQ JH1XYZ)", 0},
      {"TU $C", 7, 3, true, false, 1, 2, "(TU JA1ABC%%%%)", 5},
      {"$Q", 7, 3, false, false, 1, 2, "AOAO", 0},
      {"$Q", 7, 3, false, false, 2, 2, "AN", 0},      // variant 2 below 2400 MHz sends PROV
      {"$Q", 7, 3, false, false, 2, 10, "AOAO", 0},    // ... and CITY from 2400 MHz up
      {"$V", 7, 3, false, false, 1, 2, "AN", 0},
      {"$O", 7, 3, false, false, 1, 2, "OP2CW", 0},
      {"$C $C", 7, 3, false, false, 1, 2, "JA1ABC%%%% JA1ABC%%%%", 12},
      {"$X $", 7, 3, false, false, 1, 2, "$X $", 0},   // not a macro: left as typed
      {"TEST", 7, 3, false, false, 1, 2, "TEST", 0},
  };
  CutNumbers cut;
  for (const auto& c : cases) {
    MacroContext ctx;
    ctx.myCall = "JH1XYZ";
    ctx.city = "1010";
    ctx.prov = "19";
    ctx.pttUsed = c.ptt;
    ctx.oldPower = c.oldPower;
    ctx.contestVariant = static_cast<ContestVariant>(c.variant);
    ctx.operatorText = [](int no, bool cw) { return "OP" + std::to_string(no) + (cw ? "CW" : "PH"); };
    ExpandedMessage e = expandMessage(c.text, qsoWith("JA1ABC", c.serial, c.power, c.band), cut, ctx);
    EXPECT_EQ(e.text, c.expected) << c.text << " serial " << c.serial << " power " << c.power;
    EXPECT_EQ(e.callInsertPos, c.callPos) << c.text;
  }
}

TEST(ExpandMessage, OrderMakesInsertedTextVisibleToLaterMacrosOnly) {
  CutNumbers cut;
  MacroContext ctx;
  ctx.myCall = "$C$M$S";  // $C after $M is replaced; $S and $M came earlier and stay
  ExpandedMessage e = expandMessage("$M", qsoWith("JA1", 5), cut, ctx);
  EXPECT_EQ(e.text, "JA1%%%%%%%$M$S");
  EXPECT_EQ(e.callInsertPos, 1);
}

TEST(ExpandMessage, CutNumbersAndPhoneOperator) {
  CutNumbers cut{'T', 'E', '9'};
  MacroContext ctx;
  ctx.operatorText = [](int, bool cw) { return std::string(cw ? "CW" : "PHONE"); };
  EXPECT_EQ(expandMessage("$R $S $O", qsoWith("JA1", 109, 3, 2, kModeSsb), cut, ctx).text,
            "599 ET9 PHONE");
  // NINE set to "1": $S turns the 9 into 1 first and then every 1 into ONE.
  CutNumbers odd{'O', 'A', '1'};
  EXPECT_EQ(cutSerialText(919, odd), "AAA");
}

TEST(ExpandMessage, ResultIsCutAt255AndACallCutAwayIsForgotten) {
  CutNumbers cut;
  MacroContext ctx;
  ctx.myCall = std::string(200, 'M');
  ExpandedMessage e = expandMessage("$M$M$C", qsoWith("JA1ABC", 1), cut, ctx);
  EXPECT_EQ(e.text.size(), kExpandedCapacity);
  EXPECT_EQ(e.text, std::string(255, 'M'));
  EXPECT_EQ(e.callInsertPos, 0);
  // Growing past 255 by repeated insertion never reads or writes past the text.
  ctx.myCall = std::string(100, 'X');
  EXPECT_EQ(expandMessage(std::string(90, 'M').insert(0, "$M$M$M"), qsoWith("A", 1), cut, ctx).text.size(),
            kExpandedCapacity);
}

// The cuts of a message never leave half a double-byte character (0x93 0x8C) at the end.
TEST(ExpandMessage, CutsKeepWholeShiftJisCharacters) {
  const std::string kanji = "\x93\x8c";
  CutNumbers cut;
  MacroContext ctx;
  ctx.myCall = std::string(254, 'M') + kanji;
  EXPECT_EQ(expandMessage("$M", qsoWith("JA1", 1), cut, ctx).text, std::string(254, 'M'));
  EXPECT_EQ(expandMessage(std::string(254, 'T') + kanji, qsoWith("JA1", 1), cut, ctx).text, std::string(254, 'T'));
  ctx.pttUsed = true;  // the brackets of PTT make the text longer
  EXPECT_EQ(expandMessage(std::string(253, 'T') + kanji, qsoWith("JA1", 1), cut, ctx).text, "(" + std::string(253, 'T'));
  ctx.myCall = std::string(253, 'M') + kanji;
  EXPECT_EQ(expandMessage("$M", qsoWith("JA1", 1), cut, ctx).text, "(" + std::string(253, 'M'));
  MessageBank b;
  setMessage(b, 1, 1, std::string(99, 'C') + kanji);
  EXPECT_EQ(messageText(b, 1, 1), std::string(99, 'C'));
  setMessage(b, 1, 1, std::string(98, 'C') + kanji);
  EXPECT_EQ(messageText(b, 1, 1), std::string(98, 'C') + kanji);
  EXPECT_EQ(cqVariationText(std::string(69, 'C') + kanji, false), std::string(69, 'C') + "@");
}

TEST(MessageBank, StoreCutAndLabels) {
  MessageBank b;
  setMessage(b, 1, 1, std::string(130, 'C'));
  EXPECT_EQ(messageText(b, 1, 1).size(), kBankMessageCapacity);
  setMessage(b, 3, 1, "X");
  setMessage(b, 1, 9, "X");
  EXPECT_EQ(messageText(b, 3, 1), "");
  EXPECT_EQ(messageText(b, 1, 9), "");
  setMessage(b, 2, 4, "TU");
  setVoiceLabel(b, 1, 4, "CQTEST long text");
  setVoiceLabel(b, 2, 4, "VERYLONGLABEL");
  EXPECT_EQ(labelText(b, false, 1), "CCCCCCC");
  EXPECT_EQ(labelText(b, true, 4), "CQTEST ");
  EXPECT_EQ(labelText(b, true, 5), "       ");
  // A double-byte character that would be cut in half at column 7 is left out.
  setMessage(b, 1, 2, "ABCDEF\x83\x41");
  EXPECT_EQ(labelText(b, false, 2), "ABCDEF ");
  setVoiceLabel(b, 1, 2, "\x83\x41\x83\x42\x83\x43\x83\x44");
  EXPECT_EQ(labelText(b, true, 2), "\x83\x41\x83\x42\x83\x43 ");
  // "f" twice returns to the same bank, in both kinds of bank.
  toggleBank(b, false);
  EXPECT_EQ(b.currentBank, 2);
  EXPECT_EQ(labelText(b, false, 4), "TU     ");
  toggleBank(b, true);
  EXPECT_EQ(labelText(b, true, 4), "VERYLON");
  toggleBank(b, false);
  toggleBank(b, true);
  EXPECT_EQ(b.currentBank, 1);
  EXPECT_EQ(b.voiceBank, 1);
}

}  // namespace
}  // namespace tarn
