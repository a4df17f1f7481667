#include "net/presence.h"

#include <gtest/gtest.h>

#include "base/sjis.h"
#include "net/station_table.h"

namespace tarn {
namespace {

Presence sample() {
  Presence p;
  p.group = "JA1ZZZ/1";
  p.name = "RUN1";
  p.op = sjis("山田");
  p.band = Band::k14;
  p.mode = Mode::kSsb;
  p.frequencyHz = 14'250'000;
  p.sending = true;
  p.qsos = 123;
  p.rate = 88;
  p.clockMs = 1'790'000'000'123;
  return p;
}

TEST(PresenceMessage, EncodesAndDecodesEveryFieldAndTheWill) {
  Presence p = sample();
  p.frequencyHz = 10'368'100'000;  // 10 GHz: past 32 bits of Hz
  ASSERT_EQ(decodePresence(encodePresence(p)).presence, p);
  p.sending = false;
  p.cqLoop = true;
  ASSERT_EQ(decodePresence(encodePresence(p)).presence, p);

  const DecodedPresence will = decodePresence(goneMessage("JA1ZZZ/1", "RUN1"));
  ASSERT_TRUE(will.presence);
  EXPECT_TRUE(will.presence->gone);
  EXPECT_EQ(will.presence->name, "RUN1");

  TalkMessage m{"JA1ZZZ/1", "MULT", 1'790'000'000'000, sjis("２０ｍ JA8 open") + "\x1b[2J"};
  ASSERT_EQ(decodeTalk(encodeTalk(m)).talk, m);
  // The sender cuts a talk line at its capacity.
  m.text = std::string(kMaxTalkText + 9, 'x');
  EXPECT_EQ(decodeTalk(encodeTalk(m)).talk->text.size(), kMaxTalkText);
}

TEST(PresenceMessage, RefusesWhatNoPositionSends) {
  const std::string good = encodePresence(sample());
  // Offsets in sample(): group "JA1ZZZ/1" (8) at 5, name at 14, operator length at 18.
  constexpr std::size_t kBandAt = 19 + 4;
  auto with = [&](std::string b, std::size_t at, char byte) {
    b[at] = byte;
    return b;
  };
  const std::string talk = encodeTalk({"JA1ZZZ/1", "MULT", 5, "hi"});
  struct Case {
    const char* what;
    std::string bytes;
    PresenceFault fault;
  };
  const Case cases[] = {
      {"empty", "", PresenceFault::kMalformed},
      {"a QSO message's magic", with(good, 1, 'N'), PresenceFault::kMalformed},
      {"format 2", with(good, 2, 2), PresenceFault::kUnknownFormat},
      {"kind 3", with(good, 3, 3), PresenceFault::kMalformed},
      {"cut short", good.substr(0, good.size() - 1), PresenceFault::kMalformed},
      {"a byte too many", good + "x", PresenceFault::kMalformed},
      {"group length past the end", with(good, 4, '\xff'), PresenceFault::kMalformed},
      {"name with a blank", with(good, 15, ' '), PresenceFault::kMalformed},
      {"ESC in the operator", with(good, 19, '\x1b'), PresenceFault::kMalformed},
      {"band 16", with(good, kBandAt, 16), PresenceFault::kMalformed},
      {"mode 4", with(good, kBandAt + 1, 4), PresenceFault::kMalformed},
      {"an unknown flag", with(good, kBandAt + 2, 4), PresenceFault::kMalformed},
      {"a clock before 1970", with(good, good.size() - 1, '\x80'), PresenceFault::kMalformed},
      {"oversized", std::string(kMaxPresenceSize + 1, 'T'), PresenceFault::kOversized},
  };
  for (const Case& c : cases) {
    const DecodedPresence d = decodePresence(c.bytes);
    EXPECT_FALSE(d.presence) << c.what;
    EXPECT_EQ(d.fault, c.fault) << c.what;
  }
  EXPECT_EQ(decodeTalk(talk.substr(0, talk.size() - 1)).fault, PresenceFault::kMalformed);
  EXPECT_EQ(decodeTalk(with(talk, 1, 'P')).fault, PresenceFault::kMalformed);
  EXPECT_EQ(decodeTalk(std::string(kMaxTalkSize + 1, 'T')).fault, PresenceFault::kOversized);
  // A talk text longer than any position sends.
  std::string longText = talk.substr(0, talk.size() - 3);
  longText.push_back(static_cast<char>(kMaxTalkText + 1));
  longText += std::string(kMaxTalkText + 1, 'x');
  EXPECT_EQ(decodeTalk(longText).fault, PresenceFault::kMalformed);
}

TEST(PresenceMessage, TopicsAndTheStationTheyBelongTo) {
  const std::string group = "JA1ZZZ/1";
  EXPECT_EQ(presenceTopic(group, "RUN1"), "tarn/1/JA1ZZZ_1/presence/RUN1");
  EXPECT_EQ(talkTopic(group), "tarn/1/JA1ZZZ_1/talk");
  EXPECT_EQ(parsePresenceTopic(group, "tarn/1/JA1ZZZ_1/presence/RUN1"), "RUN1");
  EXPECT_FALSE(parsePresenceTopic(group, "tarn/1/JA1ZZZ_1/presence/RUN-1"));
  EXPECT_FALSE(parsePresenceTopic(group, "tarn/1/JA1ZZZ_1/qso/RUN1/1"));

  const std::string bytes = encodePresence(sample());
  EXPECT_TRUE(receivePresence(group, presenceTopic(group, "RUN1"), bytes).presence);
  EXPECT_EQ(receivePresence(group, presenceTopic(group, "MULT"), bytes).fault, PresenceFault::kWrongTopic);
  // "JA1ZZZ_1" shares the topic word of "JA1ZZZ/1" but is another station.
  EXPECT_EQ(receivePresence("JA1ZZZ_1", presenceTopic(group, "RUN1"), bytes).fault, PresenceFault::kOtherGroup);
  const std::string talk = encodeTalk({group, "MULT", 5, "hi"});
  EXPECT_TRUE(receiveTalk(group, talkTopic(group), talk).talk);
  EXPECT_EQ(receiveTalk(group, presenceTopic(group, "MULT"), talk).fault, PresenceFault::kWrongTopic);
  EXPECT_EQ(receiveTalk("JA1YYY", talkTopic("JA1YYY"), talk).fault, PresenceFault::kOtherGroup);
}

constexpr std::int64_t kClock = 1'790'000'000'000;

Presence at(std::string name, Band b, Mode m, bool sending = false) {
  Presence p;
  p.group = "G";
  p.name = std::move(name);
  p.band = b;
  p.mode = m;
  p.sending = sending;
  p.clockMs = kClock;
  return p;
}

StationTable table() {
  StationTable t;
  t.group = "G";
  t.own = "RUN1";
  return t;
}

TEST(StationTable, GoneByWillOrSilenceAndBackOnItsNextPresence) {
  StationTable t = table();
  EXPECT_FALSE(takePresence(t, at("RUN1", Band::k7, Mode::kCw), false, 0, kClock));  // our own
  EXPECT_TRUE(t.positions.empty());
  EXPECT_TRUE(takePresence(t, at("MULT", Band::k7, Mode::kCw), false, 1000, kClock));
  EXPECT_TRUE(takePresence(t, at("TWO", Band::k14, Mode::kCw), false, 3000, kClock + 2000));
  EXPECT_EQ(silenceDueMs(t, 5000), kSilenceLimitMs - 4000);

  // The will of MULT: gone, still on the band it was heard on, heard at the clock time it was.
  Presence will = at("MULT", Band::k7, Mode::kCw);
  will.gone = true;
  EXPECT_TRUE(takePresence(t, will, false, 6000, kClock + 5000));
  const StationPosition& mult = t.positions.at("MULT");
  EXPECT_TRUE(mult.gone);
  EXPECT_EQ(mult.presence.band, Band::k7);
  EXPECT_EQ(mult.heardClockMs, kClock);

  // TWO falls silent: gone at the limit, not a millisecond before.
  EXPECT_FALSE(sweepSilence(t, 3000 + kSilenceLimitMs - 1));
  EXPECT_TRUE(sweepSilence(t, 3000 + kSilenceLimitMs));
  EXPECT_TRUE(t.positions.at("TWO").gone);
  EXPECT_EQ(silenceDueMs(t, 0), -1);

  // Back: MULT publishes again.
  EXPECT_TRUE(takePresence(t, at("MULT", Band::k21, Mode::kCw), false, 40000, kClock + 39000));
  EXPECT_FALSE(t.positions.at("MULT").gone);

  // Only a retained will of a position never heard: gone, not known when it was last heard.
  Presence old = at("OLD", Band::k7, Mode::kCw);
  old.gone = true;
  takePresence(t, old, true, 41000, kClock + 40000);
  EXPECT_TRUE(t.positions.at("OLD").gone);
  EXPECT_EQ(t.positions.at("OLD").heardClockMs, 0);
}

TEST(StationTable, ClockMarkedOnlyPastTwoSecondsAndOnlyFromLivePresence) {
  struct Case {
    std::int64_t theirsMinusOurs;
    bool retained;
    bool marked;
  };
  const Case cases[] = {{2000, false, false}, {-2000, false, false}, {2001, false, true},
                        {-2001, false, true}, {600000, true, false}};
  for (const Case& c : cases) {
    StationTable t = table();
    Presence p = at("MULT", Band::k7, Mode::kCw);
    p.clockMs = kClock + c.theirsMinusOurs;
    takePresence(t, p, c.retained, 0, kClock);
    EXPECT_EQ(clockMarked(t.positions.at("MULT")), c.marked) << c.theirsMinusOurs << " retained " << c.retained;
  }
}

TEST(StationTable, BandOccupancyCountsLivePositionsOfTheSameBandAndMode) {
  StationTable t = table();
  takePresence(t, at("MULT", Band::k7, Mode::kCw), false, 0, kClock);
  takePresence(t, at("TWO", Band::k7, Mode::kCw), false, 0, kClock);
  takePresence(t, at("SSB", Band::k7, Mode::kSsb), false, 0, kClock);
  Presence gone = at("DEAD", Band::k14, Mode::kCw);
  takePresence(t, gone, false, 0, kClock);
  gone.gone = true;
  takePresence(t, gone, false, 0, kClock);
  EXPECT_EQ(occupancyWarning(t, Band::k7, Mode::kCw), "7 CW: MULT, TWO are there");
  EXPECT_EQ(occupancyWarning(t, Band::k7, Mode::kSsb), "7 SSB: SSB is there");
  EXPECT_EQ(occupancyWarning(t, Band::k14, Mode::kCw), "");  // held by a position that is gone
  EXPECT_EQ(occupancyWarning(t, Band::k21, Mode::kCw), "");
}

TEST(StationTable, InterlockHoldsWhileAnotherLivePositionSendsAndNotWhileTheNetworkIsDown) {
  StationTable t = table();
  takePresence(t, at("MULT", Band::k7, Mode::kCw, true), false, 0, kClock);
  EXPECT_TRUE(interlockDecision(t, false, true).allowed);  // NETLOCK off
  const InterlockDecision held = interlockDecision(t, true, true);
  EXPECT_FALSE(held.allowed);
  EXPECT_EQ(interlockRefusal(held), "MULT holds the transmitter");
  EXPECT_TRUE(interlockDecision(t, true, false).allowed);
  EXPECT_EQ(interlockStatus(true, false), "interlock off: network down");
  EXPECT_EQ(interlockStatus(true, true), "");
  EXPECT_EQ(interlockStatus(false, false), "");
  // MULT ends its message, or vanishes while keyed: the transmitter is free.
  takePresence(t, at("MULT", Band::k7, Mode::kCw, false), false, 10, kClock);
  EXPECT_TRUE(interlockDecision(t, true, true).allowed);
  takePresence(t, at("MULT", Band::k7, Mode::kCw, true), false, 20, kClock);
  sweepSilence(t, 20 + kSilenceLimitMs);
  EXPECT_TRUE(interlockDecision(t, true, true).allowed);
}

TEST(StationTable, PresencePacedByWhatChanged) {
  PresencePacer pacer;
  Presence p = at("RUN1", Band::k7, Mode::kCw);
  EXPECT_EQ(presenceDueMs(pacer, p, 100), 0);
  presenceSent(pacer, p, 100);
  EXPECT_EQ(presenceDueMs(pacer, p, 100), kPresenceHeartbeatMs);
  EXPECT_EQ(presenceDueMs(pacer, p, 100 + kPresenceHeartbeatMs + 7), 0);
  Presence counted = p;
  counted.qsos = 1;
  EXPECT_EQ(presenceDueMs(pacer, counted, 300), kPresenceMinGapMs - 200);
  counted.frequencyHz = 7'010'000;
  EXPECT_EQ(presenceDueMs(pacer, counted, 300), kPresenceMinGapMs - 200);
  for (auto change : {+[](Presence& q) { q.band = Band::k14; }, +[](Presence& q) { q.mode = Mode::kSsb; },
                      +[](Presence& q) { q.sending = true; }, +[](Presence& q) { q.cqLoop = true; },
                      +[](Presence& q) { q.op = "X"; }}) {
    Presence q = p;
    change(q);
    EXPECT_EQ(presenceDueMs(pacer, q, 101), 0);
  }
  presenceResend(pacer);
  EXPECT_EQ(presenceDueMs(pacer, p, 101), 0);
}

TEST(StationTable, TalkKeepsTheLastTwentyLines) {
  StationTable t = table();
  for (int i = 1; i <= 25; ++i) takeTalk(t, {"G", "MULT", i, "line " + std::to_string(i)}, false);
  ASSERT_EQ(t.talk.size(), kTalkKept);
  EXPECT_EQ(t.talk.front().text, "line 6");
  EXPECT_EQ(t.talk.back().text, "line 25");
}

}  // namespace
}  // namespace tarn
