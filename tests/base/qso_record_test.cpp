#include "base/qso_record.h"

#include "base/contest_variant.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

TEST(QsoRecord, EncodesEveryFieldAtItsOffsetLittleEndian) {
  QsoRecord q;
  q.month = 11; q.day = 3; q.time = 2359;
  setField(q.call, "JA1ABC/1");
  q.rst = 57;
  setField(q.exchange, "100110H");
  q.band = kBand7; q.mode = kModeCw; q.power = 3; q.newMulti = 1; q.points = 2;
  q.memoNo = 0x0102; q.serial = -2; q.operatorNo = 7; q.cqFlag = 1;
  RecordBytes b = encodeRecord(q);
  EXPECT_EQ(b[0], 11); EXPECT_EQ(b[1], 3);
  EXPECT_EQ(b[2], 2359 & 0xFF); EXPECT_EQ(b[3], 2359 >> 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[4]), 10), "JA1ABC/1  ");
  EXPECT_EQ(b[14], 57);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[15]), 30), "100110H" + std::string(23, ' '));
  EXPECT_EQ(b[45], 2); EXPECT_EQ(b[46], 1); EXPECT_EQ(b[47], 3); EXPECT_EQ(b[48], 1);
  EXPECT_EQ(b[49], 2); EXPECT_EQ(b[50], 0x02); EXPECT_EQ(b[51], 0x01);
  EXPECT_EQ(b[52], 0xFE); EXPECT_EQ(b[53], 0xFF); EXPECT_EQ(b[54], 7); EXPECT_EQ(b[55], 1);
  EXPECT_EQ(decodeRecord(b.data()), q);
}

TEST(QsoRecord, FieldsCutAtTheirWidthAndTextsStopAtBlanks) {
  QsoRecord q;
  setField(q.call, "JA1ABCDEFGHIJ");
  EXPECT_EQ(callText(q), "JA1ABCDEFG");
  setField(q.call, "7K1 XYZ");
  EXPECT_EQ(callText(q), "7K1");
  EXPECT_EQ(exchangeText(q), "");
  setField(q.exchange, "59 1001  ");
  EXPECT_EQ(exchangeText(q), "59 1001");
}

TEST(QsoRecord, LabelsNeverReadOutsideTheirTables) {
  EXPECT_EQ(bandLabel(0), "1.9");
  EXPECT_EQ(bandLabel(12), "10G");
  EXPECT_EQ(bandLabel(15), "24");
  EXPECT_EQ(bandLabel(16), "?");
  EXPECT_EQ(bandLabel(-1), "?");
  EXPECT_EQ(bandLabel4(2), "7   ");
  EXPECT_EQ(bandLabel4(9), "1200");
  EXPECT_EQ(modeLabel(1), "CW ");
  EXPECT_EQ(modeLabel(4), "?");
  EXPECT_EQ(powerLetter(3, false), 'H');
  EXPECT_EQ(powerLetter(4, false), '?');
  EXPECT_EQ(powerLetter(10, true), 'x');
  EXPECT_EQ(powerLetter(11, true), '?');
  EXPECT_EQ(powerLabel(0, false), "P");
  EXPECT_EQ(powerLabel(3, false), "H");
  EXPECT_EQ(powerLabel(4, false), "?");
  EXPECT_EQ(powerLabel(0, true), "001");
  EXPECT_EQ(powerLabel(10, true), "1KW");
  EXPECT_EQ(powerLabel(11, true), "?");
  EXPECT_EQ(powerLabel(-1, true), "?");
}

// Prefecture numbers in place of the list: -FD and -6D on 1.9 .. 1200 MHz only.
TEST(ContestVariant, PrefectureNumberBands) {
  for (int band = -1; band <= kBandCount; ++band) {
    const bool variantBand = band >= kBand1_9 && band <= kBand1200;
    EXPECT_FALSE(usesPrefectureNumbers(ContestVariant::kNormal, band)) << band;
    EXPECT_EQ(usesPrefectureNumbers(ContestVariant::kFd, band), variantBand) << band;
    EXPECT_EQ(usesPrefectureNumbers(ContestVariant::kSixD, band), variantBand) << band;
  }
}

}  // namespace
}  // namespace tarn
