#include "cw/keyer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/qso_record.h"
#include "tests/cw/morse_reader.h"

namespace tarn {
namespace {

using test::intervals;
using test::readMorse;
using test::runTicks;
using test::runUntilIdle;
using test::startedKeyer;

struct TimingCase {
  int wpm, weight;
  int dot, space, dash, letterSpace;
};

TEST(KeyerTiming, ElementLengthsInTicks) {
  const TimingCase cases[] = {
      {35, 50, 114, 114, 342, 342},
      {20, 75, 300, 100, 900, 300},
      {30, 50, 133, 133, 399, 399},
      {60, 50, 66, 66, 198, 198},
  };
  for (const auto& c : cases) {
    KeyerState k = startedKeyer();
    setWeight(k, c.weight);
    setSpeed(k, c.wpm);
    EXPECT_EQ(keyerTiming(k).dotTicks, c.dot) << c.wpm << " WPM weight " << c.weight;
    EXPECT_EQ(keyerTiming(k).spaceTicks, c.space) << c.wpm;
    EXPECT_EQ(keyerTiming(k).dashTicks, c.dash) << c.wpm;
    EXPECT_EQ(keyerTiming(k).letterSpaceTicks, c.letterSpace) << c.wpm;
  }
}

TEST(KeyerTiming, DashIsThreeDotsAtEverySpeedAndOutOfRangeSpeedsChangeNothing) {
  KeyerState k = startedKeyer();
  for (int w = 1; w <= 60; ++w) {
    setSpeed(k, w);
    EXPECT_EQ(keyerSpeed(k), w);
    EXPECT_EQ(keyerTiming(k).dashTicks, 3 * keyerTiming(k).dotTicks);
    EXPECT_EQ(keyerTiming(k).letterSpaceTicks, 3 * keyerTiming(k).spaceTicks);
    EXPECT_NEAR(keyerTiming(k).dotTicks, 4000.0 / w, 1.0);
  }
  setSpeed(k, 35);
  const KeyerState before = k;
  setSpeed(k, 61);
  setSpeed(k, 0);
  EXPECT_EQ(keyerSpeed(k), 35);
  EXPECT_EQ(keyerTiming(k).dotTicks, keyerTiming(before).dotTicks);
  setSpeed(k, 60);
  EXPECT_FALSE(speedUp(k));
  EXPECT_EQ(keyerSpeed(k), 60);
  setSpeed(k, 1);
  EXPECT_FALSE(speedDown(k));
  EXPECT_TRUE(speedUp(k));
  EXPECT_EQ(keyerSpeed(k), 2);
}

// The relations every timing keeps: dash = 3 dots, letter space = 3 element spaces, a dot and its
// space make two units (within the tick each is cut to), the character gap is 1.5 dots.
void expectTimingRelations(const KeyerState& k, const std::string& where) {
  const KeyerTiming& t = keyerTiming(k);
  const double unit = 4000.0 / keyerSpeed(k);  // ticks of one unit at 300 us
  EXPECT_EQ(t.dashTicks, 3 * t.dotTicks) << where;
  EXPECT_EQ(t.letterSpaceTicks, 3 * t.spaceTicks) << where;
  EXPECT_NEAR(t.dotTicks + t.spaceTicks, 2 * unit, 2.0) << where;
  EXPECT_NEAR(t.dotTicks, 2 * unit * keyerWeight(k) / 100.0, 1.0) << where;
  EXPECT_EQ(t.charGapTicks, 3 * t.dotTicks / 2) << where;
}

TEST(KeyerTiming, RelationsHoldAtEverySpeedAndWeightAndAfterEachSetter) {
  KeyerState k = startedKeyer();
  for (int weight : {0, 25, 50, 75, 99}) {
    setWeight(k, weight);
    for (int w = 1; w <= 60; ++w) {
      setSpeed(k, w);
      expectTimingRelations(k, std::to_string(w) + " WPM weight " + std::to_string(weight));
    }
  }
  // Each setter takes effect by itself: a weight change without a speed change, the loop pauses,
  // the PTT times.
  setSpeed(k, 20);
  setWeight(k, 50);
  EXPECT_EQ(keyerTiming(k).dotTicks, 200);
  setWeight(k, 75);
  EXPECT_EQ(keyerTiming(k).dotTicks, 300);
  EXPECT_EQ(keyerTiming(k).spaceTicks, 100);
  expectTimingRelations(k, "after setWeight");
  setLoopSeconds(k, 1.5);
  EXPECT_EQ(keyerTiming(k).cqLoopTicks, 5000);
  setVoiceLoopSeconds(k, 3.0);
  EXPECT_EQ(keyerTiming(k).voiceLoopTicks, 10000);
  setPttDelay(k, 60);
  setPttHold(k, 90);
  EXPECT_EQ(keyerTiming(k).pttDelayTicks, 200);
  EXPECT_EQ(keyerTiming(k).pttHoldTicks, 300);
  setLoopSeconds(k, -1);  // no pause is negative
  EXPECT_EQ(keyerTiming(k).cqLoopTicks, 5000);
  // The fixed waits: 30 ms trigger pulse and voice start, 6 ms settle, the 16.5 ms poll.
  EXPECT_EQ(keyerTiming(k).triggerTicks, 100);
  EXPECT_EQ(keyerTiming(k).voiceStartTicks, 100);
  EXPECT_EQ(keyerTiming(k).voiceSettleTicks, 20);
  EXPECT_EQ(keyerTiming(k).pollTicks, 55);
}

TEST(KeyerTiming, AWeightChangedWhileSendingPlaysFromTheNextElement) {
  KeyerState k = startedKeyer(20);
  startMessage(k, "EEE");
  auto changes = runTicks(k, 250);  // the first dot (200 ticks) and part of its space
  setWeight(k, 75);
  auto rest = runUntilIdle(k);
  for (auto& c : rest) c.at += 250;
  changes.insert(changes.end(), rest.begin(), rest.end());
  // Dot 200, its letter space 600 (played at the old weight), then dots of 300 and spaces of 300.
  EXPECT_EQ(intervals(changes), (std::vector<std::int64_t>{200, 600, 300, 300, 300}));
}

TEST(KeyerTiming, LetterAKeysOnAndOffForTheTicksOfItsElements) {
  for (const TimingCase c : {TimingCase{35, 50, 114, 114, 342, 342},
                             TimingCase{20, 75, 300, 100, 900, 300}}) {
    KeyerState k = startedKeyer();
    setWeight(k, c.weight);
    setSpeed(k, c.wpm);
    startMessage(k, "AE");
    const auto changes = runUntilIdle(k);
    // A: dot, space, dash, letter space; then the dot of E.
    const std::vector<std::int64_t> expected = {c.dot, c.space, c.dash, c.letterSpace, c.dot};
    EXPECT_EQ(intervals(changes), expected) << c.wpm << " WPM";
    // Playing starts at the first tick after start message.
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front().at, 0);
    if (c.weight == 50) {
      EXPECT_EQ(readMorse(changes), "AE");
    }
    EXPECT_EQ(k.portValue, 0);
    EXPECT_FALSE(k.toneOn);
  }
}

TEST(KeyerMessages, WordSpaceIsSevenUnitsAndTextReadsBack) {
  KeyerState k = startedKeyer();
  startMessage(k, "CQ TEST DE JA1ZZZ/1 K");
  const auto changes = runUntilIdle(k);
  EXPECT_EQ(readMorse(changes), "CQ TEST DE JA1ZZZ/1 K");
  const auto iv = intervals(changes);
  // The gap after the Q of CQ (marks of C: 4, Q: 4 -> interval index 15 is the gap after Q).
  EXPECT_EQ(iv[15], 7 * 114);
}

TEST(KeyerMessages, CharacterWithoutSignEndsTheMessageThere) {
  KeyerState k = startedKeyer();
  startMessage(k, "TU!TEST");
  const auto changes = runUntilIdle(k);
  EXPECT_EQ(readMorse(changes), "TU");
  EXPECT_FALSE(k.sending);
  EXPECT_EQ(k.sendPos, 1);
  // Lower-case letters other than the procedure signs have no sign either.
  startMessage(k, "Eb");
  EXPECT_EQ(readMorse(runUntilIdle(k)), "E");
}

TEST(KeyerMessages, ProceduralSignsAndMessageMarksWithoutLetterSpace) {
  KeyerState k = startedKeyer();
  startMessage(k, "a k s ~ pqp");  // "pqp" builds .-. without letter spaces: R
  EXPECT_EQ(readMorse(runUntilIdle(k)), "a k s ~ R");
}

TEST(KeyerMessages, SpeedPrefixSetsTheSpeedAndStays) {
  KeyerState k = startedKeyer(35);
  startMessage(k, ">25E");
  const auto changes = runUntilIdle(k);
  EXPECT_EQ(keyerSpeed(k), 25);
  EXPECT_EQ(intervals(changes).front(), 160);  // 25 WPM: T = 160 ticks
  EXPECT_EQ(readMorse(changes), "E");
  startMessage(k, ">00E");  // 0 leaves the speed
  EXPECT_EQ(keyerSpeed(k), 25);
  startMessage(k, ">99E");
  EXPECT_EQ(keyerSpeed(k), 25);
  // The two characters are one number, or none: the speed stays, the three characters still go.
  for (const char* text : {">5AE", ">5 E", ">-5E"}) {
    startMessage(k, text);
    EXPECT_EQ(keyerSpeed(k), 25) << text;
    EXPECT_EQ(readMorse(runUntilIdle(k)), "E") << text;
  }
  startMessage(k, "> 9E");
  EXPECT_EQ(keyerSpeed(k), 9);
}

// The call sign lies in slots 4..13 of "DE " + call + " K".
std::string callMessage(const std::string& call10) { return "DE " + call10 + " K"; }

TEST(KeyerCallSign, BlankRestOfTheCallIsSkippedAtOnce) {
  KeyerState k = startedKeyer();
  k.callInsertPos = 4;
  startMessage(k, callMessage("K1AB%%%%%%"));
  const auto skipped = runUntilIdle(k);
  KeyerState plain = startedKeyer();
  startMessage(plain, "DE K1AB K");
  const auto reference = runUntilIdle(plain);
  EXPECT_EQ(readMorse(skipped), "DE K1AB K");
  EXPECT_EQ(skipped, reference);  // the same timeline tick for tick
  EXPECT_EQ(k.callInsertPos, 0);  // passed
}

TEST(KeyerCallSign, SkipWithoutCallPositionOnlyEndsTheCharacter) {
  KeyerState k = startedKeyer();
  k.callInsertPos = 0;
  startMessage(k, "E%%T");
  EXPECT_EQ(readMorse(runUntilIdle(k)), "ET");
}

TEST(KeyerCallSign, CallCorrectedWhileSentGoesOutCorrected) {
  KeyerState k = startedKeyer();
  k.callInsertPos = 4;
  startMessage(k, callMessage("K1AB%%%%%%"));
  // Let "DE " and the K of the call go out, then the operator corrects the call.
  auto first = runTicks(k, 20 * 114);
  EXPECT_EQ(k.callInsertPos, 4);
  QsoRecord q;
  const std::string call = "K1XYZ";
  std::copy(call.begin(), call.end(), q.call.begin());
  updateCallInMessage(k, q);
  auto rest = runUntilIdle(k);
  for (auto& c : rest) c.at += 20 * 114;
  first.insert(first.end(), rest.begin(), rest.end());
  EXPECT_EQ(readMorse(first), "DE K1XYZ K");
  // Once the keyer is past the call, corrections no longer reach the buffer.
  const auto bank = k.buffer.banks[0];
  updateCallInMessage(k, "W9ZZZ");
  EXPECT_EQ(k.buffer.banks[0], bank);
}

TEST(KeyerCallSign, CallInsertPositionMovesBackWithTheSpeedPrefix) {
  KeyerState k = startedKeyer();
  k.callInsertPos = 7;  // ">25DE " + call
  startMessage(k, ">25DE K1AB%%%%%% K");
  EXPECT_EQ(k.callInsertPos, 4);
}

TEST(KeyerPtt, LeadTimeBeforeTheFirstElementAndLineOffAtTheEnd) {
  KeyerState k = startedKeyer();
  k.pttUsed = true;
  setPttDelay(k, 100);  // 333 ticks
  startMessage(k, "(E)");
  const auto changes = runUntilIdle(k);
  const std::vector<test::PortChange> expected = {
      {0, kPttLine},                             // PTT on
      {333, kPttLine | kKeyLine},                // the dot after the lead time
      {333 + 114, kPttLine},                     // element end
      {333 + 114 + 342, 0},                      // PTT off after the letter space
  };
  EXPECT_EQ(changes, expected);
  setPttDelay(k, 0);
  EXPECT_EQ(k.source.pttDelayMs, 1);
  EXPECT_EQ(keyerTiming(k).pttDelayTicks, 3);
}

TEST(KeyerPtt, PortOperationsLeaveOrSetTheOtherLines) {
  KeyerState k = startedKeyer();
  k.portValue = kKeyLine | kTriggerLine;
  togglePtt(k);
  EXPECT_EQ(k.portValue, kKeyLine | kPttLine | kTriggerLine);
  togglePtt(k);
  EXPECT_EQ(k.portValue, kTriggerLine);  // PTT never goes off under the key: the key goes first
  setPttLine(k, true);
  EXPECT_EQ(k.portValue, kPttLine);
  setPttLine(k, false);
  EXPECT_EQ(k.portValue, 0);
}

// A stop never cuts an element short: one asked for under a keyed dash ends with the dash, every
// line going off together; one asked for between elements is at once. stopSendingNow is at once.
TEST(KeyerPtt, StopSendingEndsWithTheElementUnderWayAndDropsEveryLine) {
  for (const std::int64_t into : {100, 341, 400}) {  // into the first dash; into its space
    SCOPED_TRACE(into);
    KeyerState k = startedKeyer();
    k.pttUsed = true;
    startMessage(k, "(TTTT)");
    runTicks(k, 666 + 1 + into);  // the lead time (666), then `into` ticks of the first T
    const bool keyed = into < 342;
    EXPECT_EQ(k.portValue, kPttLine | (keyed ? kKeyLine : 0));
    k.callInsertPos = 3;
    stopSending(k);
    const auto changes = runTicks(k, 5000);
    if (keyed) {
      const std::vector<test::PortChange> expected = {{342 - into - 1, 0}};
      EXPECT_EQ(changes, expected) << "the dash keeps its 342 ticks";
    } else {
      EXPECT_EQ(k.portValue, 0);
      EXPECT_TRUE(changes.empty());
    }
    EXPECT_FALSE(k.toneOn);
    EXPECT_FALSE(k.sending);
    EXPECT_EQ(k.callInsertPos, 0);
  }
  KeyerState k = startedKeyer();
  startMessage(k, "T");
  runTicks(k, 100);
  stopSendingNow(k);
  EXPECT_EQ(k.portValue, 0);
  EXPECT_FALSE(k.sending);
}

// A message started while an element of another is keyed (F1 over F2, or F1 right after an ESC that
// waits for the element): the element keeps its length, an element space follows, then the new
// message; with PTT control the key is up through the new message's lead code.
TEST(KeyerPtt, AMessageStartedUnderAKeyedElementWaitsForItsEnd) {
  for (const bool ptt : {false, true}) {
    for (const bool escFirst : {false, true}) {
      SCOPED_TRACE(std::string(ptt ? "PTT control" : "no PTT control") + (escFirst ? ", ESC first" : ""));
      KeyerState k = startedKeyer();
      k.pttUsed = ptt;
      startMessage(k, ptt ? "(TTTT)" : "TTTT");
      runTicks(k, (ptt ? 666 : 0) + 1 + 100);  // 100 ticks into the first dash
      ASSERT_TRUE(k.portValue & kKeyLine);
      if (escFirst) stopSending(k);
      startMessage(k, ptt ? "(EE)" : "EE");
      const auto after = runTicks(k, 20000);
      std::vector<test::PortChange> timeline = {{0, kKeyLine}};  // keyed when the message came
      timeline.insert(timeline.end(), after.begin(), after.end());
      const std::vector<std::int64_t> marks = intervals(timeline);
      // The rest of the dash (241 ticks, so its whole 342), a space (and the new message's lead code),
      // then the two E's with their letter space.
      const std::vector<std::int64_t> expected = {241, 114 + (ptt ? keyerTiming(k).pttDelayTicks : 0), 114, 342, 114};
      ASSERT_GE(marks.size(), expected.size());
      EXPECT_EQ(std::vector<std::int64_t>(marks.begin(), marks.begin() + 5), expected);
      EXPECT_FALSE(k.sending);
      EXPECT_EQ(k.portValue, 0);
    }
  }
  // Keyboard sending and Tune opened under the dash: it ends whole too.
  for (auto* open : {&startTyping, &startTune}) {
    KeyerState k = startedKeyer();
    startMessage(k, "TTTT");
    runTicks(k, 101);
    open(k);
    const auto after = runTicks(k, 2000);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], (test::PortChange{241, 0}));
    EXPECT_TRUE(k.sending);
  }
}

// While elements are held (a lone ESC may be coming) no element starts; the one under way ends at
// its length, and letting go goes on with the next one.
TEST(KeyerPtt, HeldElementsDoNotStartAndTheOneUnderWayIsWhole) {
  KeyerState k = startedKeyer();
  startMessage(k, "TE");
  auto changes = runTicks(k, 100);
  holdElements(k, true);
  const auto held = runTicks(k, 3000);
  const std::vector<test::PortChange> dashEnds = {{242, 0}};
  EXPECT_EQ(held, dashEnds) << "the T keeps its length; the E waits";
  EXPECT_TRUE(k.sending);
  EXPECT_EQ(ticksUntilChange(k), keyerTiming(k).pollTicks);
  holdElements(k, false);
  const auto after = runTicks(k, 1000);
  const std::vector<test::PortChange> e = {{0, kKeyLine}, {114, 0}};
  EXPECT_EQ(after, e);
  EXPECT_FALSE(k.sending);
}

// PTT dropped by hand under a keyed element takes the key with it; under PTT control the next
// element raises PTT again and waits its lead time. The key is never on while PTT is off.
TEST(KeyerPtt, PttToggledOffMidElementNeverLeavesTheKeyDown) {
  KeyerState k = startedKeyer();
  k.pttUsed = true;
  startMessage(k, "(TTTT)");
  const std::int64_t toggleAt = 666 + 200;  // inside the first dash
  const auto changes = runTicks(k, 20000, [&](std::int64_t t) {
    if (t == toggleAt) togglePtt(k);
  });
  std::int64_t pttUp = 0;
  bool ptt = false;
  for (const auto& c : changes) {
    if ((c.value & kPttLine) && !ptt) pttUp = c.at;
    ptt = c.value & kPttLine;
    if (c.value & kKeyLine) {
      EXPECT_TRUE(ptt) << "key without PTT at tick " << c.at;
      EXPECT_GE(c.at - pttUp, keyerTiming(k).pttDelayTicks) << "tick " << c.at;
    }
  }
  bool sawDrop = false;
  for (const auto& c : changes) sawDrop |= c.at == toggleAt && c.value == 0;
  EXPECT_TRUE(sawDrop) << "key and PTT off together at the toggle";
  const std::vector<std::int64_t> marks = intervals(changes);
  ASSERT_EQ(marks.size(), 7u);
  EXPECT_EQ(marks[0], 200);  // the dash under the toggle
  for (std::size_t i = 2; i < marks.size(); i += 2) EXPECT_EQ(marks[i], 342);
}

// Cancel in keyboard sending drops what is typed and not yet sent, but the element under way keeps
// its length (with PTT control PTT stays up for what is typed next); the next character typed goes
// out after an element space.
TEST(KeyerPtt, CancelledTypingEndsTheElementUnderWayWhole) {
  for (const bool ptt : {false, true}) {
    SCOPED_TRACE(ptt ? "PTT control" : "no PTT control");
    KeyerState k = startedKeyer();
    k.pttUsed = ptt;
    startTyping(k);
    for (int slot = 1; slot <= 3; ++slot) typeIntoSlot(k, slot, 'T');
    const std::int64_t cancelAt = (ptt ? keyerTiming(k).pttDelayTicks : 0) + 100;  // inside the first dash
    bool keyedAtCancel = false;
    const auto changes = runTicks(k, 6000, [&](std::int64_t t) {
      if (t != cancelAt) return;
      keyedAtCancel = k.portValue & kKeyLine;
      cancelTyping(k, 4);
    });
    ASSERT_TRUE(keyedAtCancel);
    EXPECT_EQ(intervals(changes), (std::vector<std::int64_t>{keyerTiming(k).dashTicks}));
    EXPECT_EQ(k.portValue, ptt ? kPttLine : 0);
    EXPECT_TRUE(k.sending);
    typeIntoSlot(k, 4, 'E');
    EXPECT_EQ(intervals(runTicks(k, 2000)), (std::vector<std::int64_t>{keyerTiming(k).dotTicks}));
  }
  // Paused right after the cancel, while that element still sounds: it ends whole, then every line
  // goes off.
  KeyerState k = startedKeyer();
  startTyping(k);
  for (int slot = 1; slot <= 3; ++slot) typeIntoSlot(k, slot, 'T');
  const auto changes = runTicks(k, 6000, [&](std::int64_t t) {
    if (t == 100) cancelTyping(k, 4);
    if (t == 110) pauseSending(k);
  });
  EXPECT_EQ(intervals(changes), (std::vector<std::int64_t>{keyerTiming(k).dashTicks}));
  EXPECT_FALSE(k.sending);
  EXPECT_EQ(k.portValue, 0);
}

// The trigger pulse ("x") changes the trigger line alone: a message under PTT control keys as it
// would without it, and the pulse lasts its 30 ms (100 ticks from the tick boundary it was asked at;
// asked for between two ticks, as the keyer thread is, it counts the tick under way too).
TEST(KeyerTrigger, PulseChangesTheTriggerLineAlone) {
  auto run = [](bool pulse) {
    KeyerState k = startedKeyer();
    k.pttUsed = true;
    startMessage(k, "(TEST)");
    return runTicks(k, 20000, [&](std::int64_t t) {
      if (pulse && t == 666 + 50) pulseTrigger(k);  // inside the T
    });
  };
  const auto plain = run(false);
  const auto pulsed = run(true);
  EXPECT_EQ(intervals(pulsed, kKeyLine), intervals(plain, kKeyLine));
  EXPECT_EQ(intervals(pulsed, kPttLine), intervals(plain, kPttLine));
  EXPECT_EQ(intervals(pulsed, kTriggerLine), (std::vector<std::int64_t>{100}));
  // Idle, it comes and goes on its own.
  KeyerState k = startedKeyer();
  pulseTrigger(k);
  EXPECT_EQ(k.portValue, kTriggerLine);
  EXPECT_EQ(ticksUntilChange(k), 101);
  advanceTicks(k, 101);
  EXPECT_EQ(k.portValue, 0);
  EXPECT_EQ(ticksUntilChange(k), kNoTickDue);
}

TEST(KeyerTrigger, PulseIsThirtyMilliseconds) {
  KeyerState k = startedKeyer();
  startMessage(k, "]");
  const auto changes = runUntilIdle(k);
  const std::vector<test::PortChange> expected = {{0, kTriggerLine}, {100, 0}};
  EXPECT_EQ(changes, expected);
}

TEST(KeyerSideTone, ToneFollowsTheKeyLineOnlyWhenEnabled) {
  KeyerState k = startedKeyer();
  startMessage(k, "T");
  tick(k);
  EXPECT_TRUE(k.toneOn);
  EXPECT_FALSE(toggleSideTone(k));
  EXPECT_FALSE(k.toneOn);
  startMessage(k, "T");
  tick(k);
  EXPECT_EQ(k.portValue, kKeyLine);
  EXPECT_FALSE(k.toneOn);
}

// Marks grouped into transmissions separated by gaps of at least `gap` ticks.
std::vector<std::string> transmissions(const std::vector<test::PortChange>& changes,
                                       std::int64_t gap) {
  std::vector<std::string> out;
  std::vector<test::PortChange> part;
  std::int64_t lastOff = -1;
  for (const auto& c : changes) {
    if ((c.value & kKeyLine) && lastOff >= 0 && c.at - lastOff >= gap && !part.empty()) {
      out.push_back(readMorse(part));
      part.clear();
    }
    if (!(c.value & kKeyLine)) lastOff = c.at;
    part.push_back(c);
  }
  if (!part.empty()) out.push_back(readMorse(part));
  return out;
}

TEST(KeyerCqLoop, CqMaxOneSendsOnceWaitsTheLoopTimeAndStops) {
  KeyerState k = startedKeyer();
  k.cqMax = 1;
  k.loopCount = 0;
  setLoopSeconds(k, 2.0);
  EXPECT_EQ(keyerTiming(k).cqLoopTicks, 6666);
  startMessage(k, "CQ@");
  std::int64_t ticks = 0;
  std::vector<test::PortChange> changes;
  while (k.sending && ticks < 100000) {
    tick(k);
    if (changes.empty() || changes.back().value != k.portValue) changes.push_back({ticks, k.portValue});
    ++ticks;
  }
  EXPECT_EQ(readMorse(changes), "CQ");
  EXPECT_EQ(k.loopCount, 1);
  // Stops exactly after the letter space of Q and the loop time.
  EXPECT_EQ(ticks - 1 - changes.back().at, 342 + 6666);
}

TEST(KeyerCqLoop, RepeatsCqMaxTimesAndVariesTheBankFromTheSixthLoop) {
  KeyerState k = startedKeyer();
  k.cqMax = 15;
  k.loopCount = 0;
  setLoopSeconds(k, 0.9);  // 3000 ticks
  loadBank(k, 1, "TEST@");
  loadBank(k, 2, "QRZ@");
  startMessage(k, "CQ@");
  std::vector<test::PortChange> changes = runUntilIdle(k);
  const auto sent = transmissions(changes, 3000);
  ASSERT_EQ(sent.size(), 15u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sent[i], "CQ") << "loop " << i + 1;
  int others = 0;
  for (std::size_t i = 5; i < sent.size(); ++i) {
    EXPECT_TRUE(sent[i] == "CQ" || sent[i] == "TEST" || sent[i] == "QRZ") << sent[i];
    others += sent[i] != "CQ";
  }
  EXPECT_GT(others, 0);
  EXPECT_EQ(k.activeBank, 0);
  EXPECT_EQ(k.loopCount, 15);
}

TEST(KeyerCqLoop, ExternalVoiceKeyerLoopPulsesTheTriggerCqMaxTimes) {
  KeyerState k = startedKeyer();
  k.cqMax = 3;
  k.loopCount = 0;
  setVoiceLoopSeconds(k, 1.0);
  startMessage(k, "]|");
  const auto changes = runUntilIdle(k);
  ASSERT_EQ(changes.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(changes[2 * i].value, kTriggerLine);
    EXPECT_EQ(changes[2 * i + 1].at - changes[2 * i].at, 100);
  }
  // Pulse, trigger-off space, loop wait: one period.
  EXPECT_EQ(changes[2].at - changes[0].at, 100 + 114 + 3333);
}

TEST(KeyerVoice, VoiceLoopWaitsWhileTheClipPlays) {
  KeyerState k = startedKeyer();
  k.cqMax = 1;
  k.loopCount = 0;
  setLoopSeconds(k, 0.3);  // 1000 ticks
  startMessage(k, "<");
  runTicks(k, 1);
  EXPECT_EQ(k.voiceStarts, 1u);
  k.voicePlaying = true;
  runTicks(k, 5000);
  EXPECT_TRUE(k.sending);
  k.voicePlaying = false;
  runTicks(k, 1000);
  EXPECT_TRUE(k.sending);  // the loop wait
  runTicks(k, 2);
  EXPECT_FALSE(k.sending);
}

TEST(KeyerBank, LongTextIsCutAndNeverRunsIntoTheNextBank) {
  KeyerState k = startedKeyer();
  k.buffer.banks[1].fill(0x77);
  const std::string text(200, 'E');
  const LoadResult r = loadBank(k, 0, text);
  EXPECT_EQ(r.droppedCharacters, 200 - kMaxMessageCharacters);
  EXPECT_EQ(k.buffer.banks[0][kMaxMessageCharacters * kSlotSize + 1], kEndOfMessage);
  for (int i = 0; i <= kBankPositions; ++i) ASSERT_EQ(k.buffer.banks[1][i], 0x77) << i;
  startMessage(k, text);
  const auto changes = runUntilIdle(k);
  EXPECT_EQ(readMorse(changes), std::string(kMaxMessageCharacters, 'E'));
  EXPECT_EQ(loadBank(k, 0, std::string(159, 'E')).droppedCharacters, 0);
}

TEST(KeyerBank, CallCutOffByTheBankEndIsNotCorrected) {
  KeyerState k = startedKeyer();
  k.callInsertPos = 155;
  startMessage(k, std::string(154, 'E') + "K1AB%%%%%%");
  EXPECT_EQ(k.callInsertPos, 0);
  const auto bank = k.buffer.banks[0];
  updateCallInMessage(k, "W9ZZZ");
  EXPECT_EQ(k.buffer.banks[0], bank);
}

TEST(ElementTable, BuiltInEntries) {
  const ElementTable t = buildElementTable();
  const ElementSlot a = t.entries['A'];
  EXPECT_EQ(a[0], kDot);
  EXPECT_EQ(a[1], kElementSpace);
  EXPECT_EQ(a[2], kDash);
  EXPECT_EQ(a[3], kLetterSpace);
  EXPECT_EQ(a[4], kEndOfCharacter);
  EXPECT_EQ(a[5], kEndOfMessage);
  EXPECT_EQ(t.entries['!'][0], kEndOfMessage);
  EXPECT_EQ(t.entries['#'][0], kHold);
  EXPECT_EQ(t.entries['#'][1], kEndOfMessage);
  EXPECT_EQ(t.entries['%'][15], kSkipToAfterCall);
  EXPECT_EQ(t.entries['@'][1], kLoopCountVaried);
  // Every sign of the table ends its slot inside the slot.
  for (int c = 0; c < 256; ++c) {
    const auto& e = t.entries[c];
    bool ends = false;
    for (ElementCode code : e) ends |= code == kEndOfCharacter || code == kEndOfMessage ||
                                       code == kSkipToAfterCall || code == kNoOperation ||
                                       code == kLoopCount || code == kLoopCountVaried;
    EXPECT_TRUE(ends) << c;
  }
}

TEST(ElementTable, CustomSignFile) {
  ElementTable t = buildElementTable();
  const ElementSlot before = t.entries['A'];
  const std::string file =
      "; Japanese signs\n"
      "\xB1\t\xA5\xA5-\xA5\xA5  ; ka? no: first line\r\n"
      "no tab here\n"
      "B\t-\xA5\xA5\xA5\xA5\xA5\xA5\xA5\n"   // 8 elements: does not fit a slot
      "\tbad\n"
      "C\t-x-\n";
  const auto problems = applyCodeText(t, file);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].lineNumber, 4);
  EXPECT_EQ(problems[1].lineNumber, 5);
  const ElementSlot ka = t.entries[0xB1];
  const ElementCode expected[] = {kDot, kElementSpace, kDot, kElementSpace, kDash, kElementSpace,
                                  kDot, kElementSpace, kDot, kLetterSpace, kEndOfCharacter};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(ka[i], expected[i]) << i;
  EXPECT_EQ(t.entries['B'], buildElementTable().entries['B']);  // rejected: left as it was
  // An unknown pattern character leaves its two positions as they were (C's own dot and space).
  const ElementSlot c = t.entries['C'];
  EXPECT_EQ(c[0], kDash);
  EXPECT_EQ(c[2], kDot);  // from the built-in C: -.-.
  EXPECT_EQ(c[4], kDash);
  EXPECT_EQ(c[5], kLetterSpace);
  EXPECT_EQ(c[6], kEndOfCharacter);
  EXPECT_EQ(t.entries['A'], before);
}

TEST(ElementTable, SignFileInUtf8IsTakenToShiftJis) {
  // UTF-8: the half-width katakana A (U+FF71, Shift-JIS 0xB1) as the half-width dot U+FF65 and "-".
  KeyerState k;
  keyerInit(k, 1);
  EXPECT_TRUE(applyCodeFile(k.table, "E\t--\n\xEF\xBD\xB1\t\xEF\xBD\xA5-\n").empty());
  EXPECT_EQ(k.table.entries[0xB1][0], kDot);
  EXPECT_EQ(k.table.entries[0xB1][2], kDash);
  EXPECT_EQ(k.table.entries[0xB1][3], kLetterSpace);
  keyerStart(k);
  startMessage(k, "E");
  EXPECT_EQ(intervals(runUntilIdle(k)), (std::vector<std::int64_t>{399, 133, 399}));  // M
}

// The driver advances in leaps; those must play exactly as single ticks would.
TEST(KeyerAdvance, LeapsPlayTheSameTimelineAsSingleTicks) {
  struct Scenario {
    const char* text;
    bool ptt;
    int cqMax;
  };
  for (const Scenario s : {Scenario{"CQ TEST K", false, 15}, Scenario{"(K1AB)", true, 15},
                           Scenario{"(CQ)@", true, 3}, Scenario{"]|", false, 2},
                           Scenario{"E{T#", false, 15}}) {
    KeyerState a = startedKeyer(47);
    a.pttUsed = s.ptt;
    a.cqMax = s.cqMax;
    setLoopSeconds(a, 0.3702);     // 1234 ticks
    setVoiceLoopSeconds(a, 0.2997);  // 999 ticks
    startMessage(a, s.text);
    KeyerState b = a;
    const std::int64_t total = 60000;
    const auto single = runTicks(a, total);
    std::vector<test::PortChange> leaps;
    std::int64_t done = 0;
    std::uint8_t last = b.portValue;
    while (done < total) {
      const std::int64_t step = std::min<std::int64_t>(
          std::min<std::int64_t>(ticksUntilChange(b), keyerTiming(b).pollTicks), total - done);
      advanceTicks(b, step);
      done += step;
      if (b.portValue != last) {
        last = b.portValue;
        leaps.push_back({done - 1, last});
      }
    }
    EXPECT_EQ(leaps, single) << s.text;
    EXPECT_EQ(a.tickCount, b.tickCount);
    EXPECT_EQ(a.sendPos, b.sendPos) << s.text;
    EXPECT_EQ(a.waitTicks, b.waitTicks) << s.text;
    EXPECT_EQ(a.sending, b.sending) << s.text;
  }
}

}  // namespace
}  // namespace tarn
