/*
 * Checks the byte form of a station message and the rules for accepting one. A sample message is
 * encoded, decoded and compared whole, then damaged one place at a time to see which fault
 * decodeMessage reports. The topic tests add the next layer: receiveMessage takes a message only
 * when the group and id in its bytes agree with the group and topic it came in on.
 */
#include "net/station_message.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

// Fills in a value for each kind of field, with a slash in the group on purpose: the topic has to
// write it differently, while the encoded message keeps it.
StationMessage sample() {
  StationMessage m;
  m.group = "JA1ZZZ/1";
  m.id = {"RUN1", 42};
  m.version = 3;
  m.qso.month = 11;
  m.qso.day = 3;
  m.qso.time = 2359;
  setField(m.qso.call, "JA1ABC");
  setField(m.qso.exchange, "100110H");
  m.qso.band = kBand7;
  m.qso.mode = kModeCw;
  m.qso.serial = 17;
  m.memo = "QSB";
  return m;
}

TEST(StationMessage, EncodesAndDecodesEveryField) {
  const StationMessage m = sample();
  const std::string bytes = encodeMessage(m);
  const DecodedMessage d = decodeMessage(bytes);
  ASSERT_TRUE(d.message);
  EXPECT_EQ(*d.message, m);

  StationMessage gone = sample();
  gone.kind = MessageKind::kDeleted;
  gone.qso = QsoRecord{};
  gone.memo.clear();
  const DecodedMessage g = decodeMessage(encodeMessage(gone));
  ASSERT_TRUE(g.message);
  EXPECT_EQ(*g.message, gone);
  EXPECT_LT(encodeMessage(gone).size(), bytes.size());
}

// Byte offsets of a QSO message of sample(): group "JA1ZZZ/1" (8), owner "RUN1" (4).
constexpr std::size_t kRecordAt = 4 + 1 + 8 + 1 + 4 + 8;

TEST(StationMessage, RefusesWhatNoPositionSends) {
  const std::string good = encodeMessage(sample());
  // Gives a copy with one byte replaced, so each case differs from a valid message in that place
  // alone.
  auto with = [&](std::size_t at, char byte) {
    std::string b = good;
    b[at] = byte;
    return b;
  };
  struct Case {
    const char* what;
    std::string bytes;
    MessageFault fault;
  };
  const Case cases[] = {
      {"empty", "", MessageFault::kMalformed},
      {"another magic", with(0, 'X'), MessageFault::kMalformed},
      {"format 2", with(2, 2), MessageFault::kUnknownFormat},
      {"kind 3", with(3, 3), MessageFault::kMalformed},
      {"cut short", good.substr(0, good.size() - 1), MessageFault::kMalformed},
      {"a byte too many", good + "x", MessageFault::kMalformed},
      {"group length past the end", with(4, '\xff'), MessageFault::kMalformed},
      {"owner with a blank", with(4 + 1 + 8 + 1, ' '), MessageFault::kMalformed},
      {"number 0", [&] { std::string b = good; for (int i = 0; i < 4; ++i) b[18 + i] = 0; return b; }(),
       MessageFault::kMalformed},
      {"month 13", with(kRecordAt + 0, 13), MessageFault::kMalformed},
      {"ESC in the call", with(kRecordAt + 4, '\x1b'), MessageFault::kMalformed},
      {"newline in the exchange", with(kRecordAt + 16, '\n'), MessageFault::kMalformed},
      {"band 16", with(kRecordAt + 45, 16), MessageFault::kMalformed},
      {"minute over 59", with(kRecordAt + 2, 60), MessageFault::kMalformed},
      {"ESC in the memo", with(good.size() - 2, '\x1b'), MessageFault::kMalformed},
      {"oversized", std::string(kMaxMessageSize + 1, 'T'), MessageFault::kOversized},
  };
  for (const Case& c : cases) {
    const DecodedMessage d = decodeMessage(c.bytes);
    EXPECT_FALSE(d.message) << c.what;
    EXPECT_EQ(d.fault, c.fault) << c.what;
  }
}

TEST(StationMessage, ReceivedOnlyOnItsOwnTopicInItsGroup) {
  const StationMessage m = sample();
  const std::string bytes = encodeMessage(m);
  const std::string topic = qsoTopic(m.group, m.id);
  // A slash separates topic levels in MQTT, so the one in the group becomes an underscore. Two
  // groups can then share a topic, which is why the group inside the message is compared too.
  EXPECT_EQ(topic, "tarn/1/JA1ZZZ_1/qso/RUN1/42");
  EXPECT_TRUE(receiveMessage(m.group, topic, bytes).message);
  // Another station whose call gives the same topic word.
  EXPECT_EQ(receiveMessage("JA1ZZZ_1", topic, bytes).fault, MessageFault::kOtherGroup);
  // A position writing a QSO of another position, or a topic that names another number.
  EXPECT_EQ(receiveMessage(m.group, qsoTopic(m.group, {"MULT", 42}), bytes).fault, MessageFault::kNotOwner);
  EXPECT_EQ(receiveMessage(m.group, qsoTopic(m.group, {"RUN1", 43}), bytes).fault, MessageFault::kNotOwner);
  EXPECT_EQ(receiveMessage(m.group, syncTopic(m.group, "RUN1"), bytes).fault, MessageFault::kNotOwner);

  // A number has one accepted spelling, so a leading zero is refused. 4294967296 is one more than
  // 32 bits hold and must not wrap to 0. The others have no number, a dash in the name, or a level
  // too many.
  for (const char* t : {"tarn/1/JA1ZZZ_1/qso/RUN1/042", "tarn/1/JA1ZZZ_1/qso/RUN1/4294967296",
                        "tarn/1/JA1ZZZ_1/qso/RUN1/", "tarn/1/JA1ZZZ_1/qso/RUN-1/4", "tarn/1/JA1ZZZ_1/qso/RUN1/4/5"})
    EXPECT_FALSE(parseQsoTopic(m.group, t)) << t;
  EXPECT_EQ(parseQsoTopic(m.group, "tarn/1/JA1ZZZ_1/qso/RUN1/4294967295")->number, 4294967295u);
}

TEST(StationMessage, PositionNames) {
  // Names are 1 to 8 letters or digits: abcdefgh just fits, ABCDEFGHI is one too long. A name
  // becomes a topic level, where "/", "+" and "#" have a meaning of their own in MQTT.
  for (const char* ok : {"A", "RUN1", "abcdefgh"}) EXPECT_TRUE(validPositionName(ok)) << ok;
  for (const char* bad : {"", "ABCDEFGHI", "RUN 1", "RUN/1", "+", "#"}) EXPECT_FALSE(validPositionName(bad)) << bad;
}

}  // namespace
}  // namespace tarn
