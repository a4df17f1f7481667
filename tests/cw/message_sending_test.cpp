// Messages and CQ loops played on the keyer in virtual time.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "base/qso_record.h"
#include "cw/messages.h"
#include "tests/cw/morse_reader.h"

namespace tarn {
namespace {

struct Change {
  std::uint64_t tick;
  std::uint8_t port;
};

struct Played {
  std::vector<Change> changes;
  std::uint64_t stoppedAt = 0;  // tick at which sending went off (0: still sending)
};

// Plays up to maxTicks ticks one at a time and records every change of the key port value.
Played play(KeyerState& k, std::uint64_t maxTicks, const std::function<void(KeyerState&)>& each = {}) {
  Played r;
  std::uint8_t last = k.portValue;
  for (std::uint64_t t = 1; t <= maxTicks; ++t) {
    if (each) each(k);
    tick(k);
    if (k.portValue != last) r.changes.push_back({t, k.portValue}), last = k.portValue;
    if (!k.sending) {
      r.stoppedAt = t;
      break;
    }
  }
  return r;
}

// The key-down lengths of the run, grouped into transmissions separated by more than `gap` ticks off.
std::vector<std::vector<std::uint64_t>> transmissions(const Played& r, std::uint64_t gap) {
  std::vector<std::vector<std::uint64_t>> out;
  std::uint64_t onAt = 0, offAt = 0;
  bool first = true;
  for (const Change& c : r.changes) {
    if (c.port & kKeyLine) {
      if (first || c.tick - offAt > gap) out.emplace_back();
      first = false;
      onAt = c.tick;
    } else if (onAt) {
      out.back().push_back(c.tick - onAt);
      offAt = c.tick;
      onAt = 0;
    }
  }
  return out;
}

KeyerState freshKeyer(int wpm = 35) {
  KeyerState k;
  keyerInit(k, 1234);
  keyerStart(k);
  setSpeed(k, wpm);
  return k;
}

QsoRecord cwQso(std::string_view call = "JA1ABC", int serial = 7) {
  QsoRecord q;
  setField(q.call, call);
  q.serial = static_cast<std::int16_t>(serial);
  q.mode = kModeCw;
  return q;
}

TEST(SendMessage, CallSkipAndSerialGoOutAsExpanded) {
  KeyerState k = freshKeyer();
  MessageBank bank;
  setMessage(bank, 2, 3, "$C E");
  ASSERT_TRUE(sendMessage(k, bank, 2, 3, cwQso("T"), CutNumbers{}, MacroContext{}));
  EXPECT_EQ(k.callInsertPos, 1);
  Played r = play(k, 100000);
  ASSERT_NE(r.stoppedAt, 0u);
  // "T", the nine "%" skipped at once, the word space, "E".
  auto tx = transmissions(r, 10000);
  ASSERT_EQ(tx.size(), 1u);
  EXPECT_EQ(tx[0], (std::vector<std::uint64_t>{342, 114}));
  // T on 342, letter space 342, word space (114 + 342), then E.
  ASSERT_GE(r.changes.size(), 3u);
  EXPECT_EQ(r.changes[2].tick - r.changes[1].tick, 342u + 114u + 342u);
  // Empty and out-of-range messages send nothing.
  EXPECT_FALSE(sendMessage(k, bank, 1, 1, cwQso(), CutNumbers{}, MacroContext{}));
  EXPECT_FALSE(sendMessage(k, bank, 2, 9, cwQso(), CutNumbers{}, MacroContext{}));
  EXPECT_FALSE(k.sending);
}

TEST(SendMessage, SpeedPrefixStaysAndCallPositionFollowsIt) {
  KeyerState k = freshKeyer();
  MessageBank bank;
  setMessage(bank, 1, 2, ">25$C");
  MacroContext ctx;
  ctx.pttUsed = true;
  ASSERT_TRUE(sendMessage(k, bank, 1, 2, cwQso("E"), CutNumbers{}, ctx));
  EXPECT_EQ(keyerSpeed(k), 25);
  EXPECT_EQ(k.callInsertPos, 2);  // ">25(E..." loads as "(E...": the call is slot 2
  Played r = play(k, 100000);
  ASSERT_FALSE(r.changes.empty());
  EXPECT_EQ(r.changes.front().port, kPttLine);  // PTT first, then the lead time, then the dot
  EXPECT_EQ(r.changes.at(1).port, kPttLine | kKeyLine);
  EXPECT_EQ(r.changes.at(1).tick - r.changes.front().tick, static_cast<std::uint64_t>(keyerTiming(k).pttDelayTicks));
  EXPECT_EQ(r.changes.at(2).tick - r.changes.at(1).tick, 160u);  // a dot at 25 WPM
  EXPECT_EQ(r.changes.back().port, 0);
  EXPECT_EQ(keyerSpeed(k), 25);  // the speed stays afterwards
}

TEST(SendMessage, CallCutOffByTheBankIsNotFollowed) {
  KeyerState k = freshKeyer();
  MessageBank bank;
  setMessage(bank, 1, 1, std::string(95, 'E') + "$C");
  MacroContext ctx;
  ctx.myCall = std::string(60, 'T');
  setMessage(bank, 1, 2, "$M$M" + std::string(40, 'E') + "$C");
  EXPECT_TRUE(sendMessage(k, bank, 1, 1, cwQso(), CutNumbers{}, ctx));
  EXPECT_EQ(k.callInsertPos, 96);
  EXPECT_TRUE(sendMessage(k, bank, 1, 2, cwQso(), CutNumbers{}, ctx));
  EXPECT_EQ(k.callInsertPos, 0);  // starts at 161: beyond the 159 characters a bank holds
}

TEST(CqLoop, CqMaxOneSendsOnceWaitsTheLoopAndStops) {
  KeyerState k = freshKeyer();
  k.cqMax = 1;
  k.source.loopSeconds = 0.3;  // 1000 ticks
  MessageBank bank;
  setMessage(bank, 1, 1, "E");
  ASSERT_TRUE(startCqLoop(k, bank, cwQso(), CutNumbers{}, MacroContext{}, false, false));
  EXPECT_EQ(keyerTiming(k).cqLoopTicks, 1000);
  EXPECT_FALSE(k.abortOnType);
  Played r = play(k, 1000000);
  ASSERT_NE(r.stoppedAt, 0u);
  ASSERT_EQ(r.changes.size(), 2u);  // one dot, on and off
  EXPECT_EQ(k.loopCount, 1);
  // Dot, letter space, then the loop pause before the count stops it.
  EXPECT_EQ(r.stoppedAt - r.changes[1].tick, 342u + 1000u);
}

TEST(CqLoop, RepeatsCqMaxTimesAndVariesTheBankFromTheSixthTransmission) {
  KeyerState k = freshKeyer();
  k.cqMax = 40;
  k.source.loopSeconds = 0.3;
  MessageBank bank;
  setMessage(bank, 1, 1, "E");   // one dot (114)
  bank.cq2 = "T";                // one dash (342)
  bank.cq3 = "M";                // two dashes
  loadCqVariations(k, bank, false);
  ASSERT_TRUE(startCqLoop(k, bank, cwQso(), CutNumbers{}, MacroContext{}, false, true));
  EXPECT_TRUE(k.abortOnType);
  Played r = play(k, 10000000);
  ASSERT_NE(r.stoppedAt, 0u);
  auto tx = transmissions(r, 900);
  ASSERT_EQ(tx.size(), 40u);
  const std::vector<std::uint64_t> e{114}, t{342}, m{342, 342};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tx[i], e) << "transmission " << i + 1;
  int seen[3] = {0, 0, 0};
  for (std::size_t i = 5; i < tx.size(); ++i) {
    if (tx[i] == e) ++seen[0];
    else if (tx[i] == t) ++seen[1];
    else if (tx[i] == m) ++seen[2];
    else ADD_FAILURE() << "transmission " << i + 1 << " is none of the three CQ texts";
  }
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
  EXPECT_EQ(k.activeBank, 0);  // the loop ends back on bank 0
}

TEST(CqLoop, VoiceLoopPlaysMessageZeroAndWaitsForItToEnd) {
  KeyerState k = freshKeyer();
  k.cqMax = 3;
  k.source.loopSeconds = 0.03;  // 100 ticks
  MessageBank bank;
  QsoRecord phone = cwQso();
  phone.mode = kModeSsb;
  EXPECT_EQ(cqLoopKindFor(phone, true), CqLoopKind::kVoice);
  ASSERT_TRUE(startCqLoop(k, bank, phone, CutNumbers{}, MacroContext{}, true, false));
  std::uint32_t startsSeen = 0;
  std::uint64_t playingUntil = 0, t = 0;
  // The "player" plays each clip for 500 ticks after it was started.
  Played r = play(k, 100000, [&](KeyerState& ks) {
    ++t;
    if (ks.voiceStarts != startsSeen) startsSeen = ks.voiceStarts, playingUntil = t + 500;
    ks.voicePlaying = t < playingUntil;
  });
  ASSERT_NE(r.stoppedAt, 0u);
  EXPECT_EQ(k.voiceStarts, 3u);
  EXPECT_TRUE(r.changes.empty());  // no key line, no PTT: the recording is the transmission
  // Each turn: start wait 100, settle 20, at least the 500 of playing, the 100 of LOOP.
  EXPECT_GE(r.stoppedAt, 3u * (500 + 100));
  EXPECT_LE(r.stoppedAt, 3u * (500 + 100 + 120 + 60));
}

TEST(CqLoop, TriggerLoopPulsesTheTriggerLineEveryVloop) {
  KeyerState k = freshKeyer();
  k.cqMax = 2;
  k.source.voiceLoopSeconds = 0.3;  // 1000 ticks
  MessageBank bank;
  QsoRecord phone = cwQso();
  phone.mode = kModeFm;
  ASSERT_TRUE(startCqLoop(k, bank, phone, CutNumbers{}, MacroContext{}, false, false));
  EXPECT_EQ(keyerTiming(k).voiceLoopTicks, 1000);
  Played r = play(k, 100000);
  ASSERT_NE(r.stoppedAt, 0u);
  ASSERT_EQ(r.changes.size(), 4u);
  EXPECT_EQ(r.changes[0].port, kTriggerLine);
  EXPECT_EQ(r.changes[1].port, 0);
  EXPECT_EQ(r.changes[1].tick - r.changes[0].tick, 100u);  // 30 ms
  EXPECT_EQ(r.changes[2].tick - r.changes[1].tick, keyerTiming(k).spaceTicks + 1000u);
}

TEST(CqLoop, EmptyCwCqMessageStartsNothing) {
  KeyerState k = freshKeyer();
  MessageBank bank;
  EXPECT_FALSE(startCqLoop(k, bank, cwQso(), CutNumbers{}, MacroContext{}, false, true));
  EXPECT_FALSE(k.sending);
  EXPECT_FALSE(k.abortOnType);
}

TEST(CqLoop, VariationTexts) {
  EXPECT_EQ(cqVariationText("CQ TEST", false), "CQ TEST@");
  EXPECT_EQ(cqVariationText("CQ TEST", true), "(CQ TEST)@");
  EXPECT_EQ(cqVariationText(std::string(90, 'E'), false).size(), 71u);
}

// Every key-down under PTT control comes at least the lead time after PTT went up, and the keyer
// ends with every line off.
void expectPttLeadAndLinesOff(const Played& r, const KeyerState& k, const std::string& what) {
  std::uint64_t pttUp = 0;
  bool ptt = false;
  for (const Change& c : r.changes) {
    if ((c.port & kPttLine) && !ptt) pttUp = c.tick;
    ptt = c.port & kPttLine;
    if (c.port & kKeyLine) {
      EXPECT_TRUE(ptt) << what << ": key without PTT at tick " << c.tick;
      EXPECT_GE(c.tick - pttUp, static_cast<std::uint64_t>(keyerTiming(k).pttDelayTicks))
          << what << ": key-down at tick " << c.tick;
    }
  }
  ASSERT_FALSE(r.changes.empty()) << what;
  EXPECT_EQ(r.changes.back().port, 0) << what << ": a line left up";
  EXPECT_EQ(k.portValue, 0) << what;
}

std::vector<test::PortChange> asPortChanges(const Played& r) {
  std::vector<test::PortChange> out;
  for (const Change& c : r.changes) out.push_back({static_cast<std::int64_t>(c.tick), c.port});
  return out;
}

TEST(PttControl, EveryWayAMessageEndsDropsPttAndNoKeyComesBeforeTheLeadTime) {
  struct Case {
    const char* message;
    const char* sent;
  };
  // A character without a sign ends the message inside its PTT wrapping; the message's own PTT
  // codes are left out, so "(EE)_EE" keeps PTT up over its second part.
  for (const Case c : {Case{"AB!CD", "AB"}, Case{"tu", ""}, Case{"(EE)_EE", "EEEE"},
                       Case{"E)T(I", "ETI"}, Case{">30E)(E", "EE"}}) {
    KeyerState k = freshKeyer();
    MessageBank bank;
    setMessage(bank, 1, 1, c.message);
    MacroContext ctx;
    ctx.pttUsed = true;
    k.pttUsed = true;
    ASSERT_TRUE(sendMessage(k, bank, 1, 1, cwQso(), CutNumbers{}, ctx));
    const Played r = play(k, 1'000'000);
    EXPECT_NE(r.stoppedAt, 0u) << c.message;
    EXPECT_EQ(test::readMorse(asPortChanges(r)), c.sent) << c.message;
    if (*c.sent) expectPttLeadAndLinesOff(r, k, c.message);
    EXPECT_EQ(k.portValue, 0) << c.message;
  }
}

TEST(PttControl, AKeyDownFindingPttDownRaisesItAndWaitsTheLeadTime) {
  // PTT dropped by hand ("\") in the middle of a wrapped message: the next element waits.
  KeyerState k = freshKeyer();
  k.pttUsed = true;
  startMessage(k, "(EEEE)");
  Played first = play(k, 1000);  // PTT, the lead time (666 ticks), then the first dot
  togglePtt(k);
  EXPECT_FALSE(k.portValue & kPttLine);
  Played rest = play(k, 1'000'000);
  for (Change& c : rest.changes) c.tick += 1000;
  first.changes.insert(first.changes.end(), rest.changes.begin(), rest.changes.end());
  expectPttLeadAndLinesOff(first, k, "PTT dropped by hand");
  EXPECT_EQ(test::readMorse(asPortChanges(first)), "E EEE");  // the lead time reads as a pause
}

TEST(PttControl, CqLoopWithASpeedPrefixInCq2EndsWithPttOffAndLeavesTheSpeed) {
  KeyerState k = freshKeyer(40);
  MessageBank bank;
  setMessage(bank, 1, 1, "E");
  bank.cq2 = ">20T";
  bank.cq3 = ">20I";
  k.pttUsed = true;
  loadCqVariations(k, bank, true);
  EXPECT_EQ(keyerSpeed(k), 40);  // CQ2 and CQ3 are loaded at start-up: their prefix sets nothing
  EXPECT_EQ(cqVariationText(">20T", true), "(T)@");
  k.cqMax = 12;  // from the sixth loop the banks are chosen at random: CQ2 and CQ3 come up
  setLoopSeconds(k, 0.03);
  MacroContext ctx;
  ctx.pttUsed = true;
  ASSERT_TRUE(startCqLoop(k, bank, cwQso(), CutNumbers{}, ctx, false, false));
  const Played r = play(k, 10'000'000);
  EXPECT_NE(r.stoppedAt, 0u);
  EXPECT_EQ(k.loopCount, 12);
  expectPttLeadAndLinesOff(r, k, "CQ loop");
  const std::string sent = test::readMorse(asPortChanges(r));
  EXPECT_NE(sent.find('T'), std::string::npos) << sent;
  EXPECT_EQ(keyerSpeed(k), 40);
}

// What the bundled example's messages send is their text with the macros replaced: no part of a
// message is jumped over (a second $C would be, by the skip code of the first call's blanks).
TEST(ExampleConfiguration, EveryMessageSendsAllOfItsText) {
  Settings s;
  std::ifstream file(TARN_EXAMPLES "/tarn.cfg", std::ios::binary);
  ASSERT_TRUE(file.is_open());
  readConfiguration(s, std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), "",
                    ConfigHooks{});
  MessageBank bank;
  MacroContext ctx;
  ctx.myCall = s.myCall;
  ctx.city = s.city;
  ctx.prov = s.prov;
  const CutNumbers cut{s.zero, s.one, s.nine};
  QsoRecord q = cwQso("JA1ABC", 12);
  q.power = 3;
  int played = 0;
  for (int b = 1; b <= 2; ++b)
    for (int n = 1; n <= kMessagesPerBank; ++n) {
      setMessage(bank, b, n, s.messages[b - 1][n - 1]);
      if (messageText(bank, b, n).empty()) continue;
      std::string expected;
      for (char c : expandMessage(messageText(bank, b, n), q, cut, ctx).text)
        if (c != '%' && !(c == ' ' && (expected.empty() || expected.back() == ' '))) expected += c;
      while (!expected.empty() && expected.back() == ' ') expected.pop_back();
      KeyerState k = freshKeyer();
      ASSERT_TRUE(sendMessage(k, bank, b, n, q, cut, ctx));
      EXPECT_EQ(test::readMorse(asPortChanges(play(k, 10'000'000))), expected) << "F" << n << (b == 1 ? "_A" : "_B");
      ++played;
    }
  EXPECT_GT(played, 8);
}

}  // namespace
}  // namespace tarn
