#include "cw/paddle.h"

#include <gtest/gtest.h>

#include "tests/cw/morse_reader.h"

namespace tarn {
namespace {

using test::intervals;
using test::readMorse;
using test::startedKeyer;

constexpr std::int64_t kPoll = 55;  // about 60 polls a second

// Runs `ticks` ticks polling the paddle every 55 ticks with what `held(tick)` says is closed.
std::vector<test::PortChange> runPaddle(KeyerState& k, std::int64_t ticks,
                                        const std::function<PaddleContacts(std::int64_t)>& held) {
  return test::runTicks(k, ticks, [&](std::int64_t t) {
    if (t % kPoll == 0) pollPaddle(k, held(t));
  });
}

TEST(Paddle, SqueezeAlternatesStartingWithTheOppositeOfTheLastElement) {
  KeyerState k = startedKeyer(35);
  // Both levers held for 4000 ticks, from a fresh start: dot, dash, dot, dash ...
  auto changes = runPaddle(k, 4000, [](std::int64_t t) {
    return t < 2500 ? PaddleContacts::both : PaddleContacts::none;
  });
  auto marks = intervals(changes);
  ASSERT_GE(marks.size(), 5u);
  for (std::size_t i = 0; i < marks.size(); i += 2)
    EXPECT_EQ(marks[i], (i / 2) % 2 == 0 ? 114 : 342) << i;
  // Dash lever alone, then a squeeze: the squeeze begins with a dot.
  KeyerState k2 = startedKeyer(35);
  changes = runPaddle(k2, 3000, [](std::int64_t t) {
    return t < 50 ? PaddleContacts::right : t < 1200 ? PaddleContacts::both : PaddleContacts::none;
  });
  marks = intervals(changes);
  ASSERT_GE(marks.size(), 3u);
  EXPECT_EQ(marks[0], 342);
  EXPECT_EQ(marks[2], 114);
}

TEST(Paddle, OppositeLeverDuringAnElementIsRemembered) {
  KeyerState k = startedKeyer(20);  // dot 200 ticks, dash 600
  // Dot lever for one poll, dash lever briefly while the dot sounds: "A".
  const auto changes = runPaddle(k, 6000, [](std::int64_t t) {
    if (t < 50) return PaddleContacts::left;
    if (t >= 110 && t < 170) return PaddleContacts::right;
    return PaddleContacts::none;
  });
  EXPECT_EQ(readMorse(changes), "A");
  EXPECT_EQ(intervals(changes), (std::vector<std::int64_t>{200, 200, 600}));
}

// An operator who holds each lever of `sign` ("." left, "-" right) until the keyer has taken it.
std::vector<test::PortChange> sendWithPaddle(KeyerState& k, const std::string& sign,
                                             std::int64_t ticks) {
  std::size_t next = 0;
  std::uint16_t lastWrite = k.paddleWritePos;
  bool sendingBefore = k.sending;
  return runPaddle(k, ticks, [&](std::int64_t) {
    if (k.paddleWritePos != lastWrite || (k.sending && !sendingBefore)) ++next;
    lastWrite = k.paddleWritePos;
    sendingBefore = k.sending;
    if (next >= sign.size()) return PaddleContacts::none;
    return sign[next] == '.' ? PaddleContacts::left : PaddleContacts::right;
  });
}

TEST(Paddle, CharacterGapCapturesTheCharacterAndGoesIdle) {
  KeyerState k = startedKeyer(35);
  togglePaddleCapture(k);
  const auto changes = sendWithPaddle(k, "-.-.", 4000);
  EXPECT_EQ(intervals(changes), (std::vector<std::int64_t>{342, 114, 114, 114, 342, 114, 114}));
  EXPECT_FALSE(k.sending);
  ASSERT_TRUE(captureAvailable(k));
  EXPECT_EQ(takeCapturedKey(k), std::optional<char>('C'));
  EXPECT_FALSE(captureAvailable(k));
  EXPECT_EQ(takeCapturedKey(k), std::nullopt);
  // Capture off: characters are captured but not delivered.
  togglePaddleCapture(k);
  sendWithPaddle(k, "...-.", 4000);
  EXPECT_TRUE(captureAvailable(k));
  EXPECT_EQ(decodeCapture(k), 0x17);
  EXPECT_EQ(takeCapturedKey(k), std::nullopt);
}

struct DecodeCase {
  const char* sign;  // "." and "-"; "b" = began with a break-in
  char expected;
};

TEST(Paddle, DecodeCapture) {
  const DecodeCase cases[] = {
      {"-.-.", 'C'},   {".......", 0x08}, {"......", 0x08},   {"........", 0x08},
      {"...-.", 0x17}, {"..--..", '?'},   {"-..-.", '/'},     {"-----", '0'},
      {"b.", '&'},     {"----.", '9'},    {"", '?'},
  };
  for (const auto& c : cases) {
    KeyerState k = startedKeyer();
    int i = 1;
    for (const char* p = c.sign; *p && i < 16; ++p) {
      k.captureBuffer[i++] = *p == '.' ? kDot : *p == '-' ? kDash : kElementSpace;
      if (i < 16) k.captureBuffer[i++] = kElementSpace;
    }
    k.captureBuffer[i] = kEndOfMessage;
    if (*c.sign == 0) k.captureBuffer[1] = kLetterSpace, k.captureBuffer[2] = kEndOfMessage;
    EXPECT_EQ(decodeCapture(k), c.expected) << c.sign;
  }
}

// The capture of every sign the keyer sends decodes back to its character (the decoding texts and
// the element table agree), and every sign reads back as itself from the key line.
TEST(Paddle, EveryBuiltInSignDecodesToItsCharacter) {
  const std::string all = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890/";
  KeyerState k = startedKeyer();
  for (const char c : all) {
    const ElementSlot& slot = k.table.entries[static_cast<unsigned char>(c)];
    int i = 1;
    for (ElementCode code : slot) {
      if (code == kLetterSpace) break;
      k.captureBuffer[i++] = code;
    }
    k.captureBuffer[i] = kEndOfMessage;
    EXPECT_EQ(decodeCapture(k), c);
  }
  const std::string text = all + "?.,-=";
  startMessage(k, text);
  EXPECT_EQ(readMorse(test::runUntilIdle(k)), text);
}

// A touch of a lever while a message plays breaks in: the message is abandoned with its call sign,
// the key goes up at once, and the touched lever's element follows one element space later, however
// short the touch (one poll, or a tap of 30 to 60 ms at 25 WPM).
TEST(Paddle, BreakInAbandonsTheMessageAndSendsTheTouchedElement) {
  struct Case {
    std::int64_t at, length;  // the touch, in ticks (polls every 55)
    PaddleContacts lever;
    bool keyDownThen;         // the message's element is keyed when the touch comes
  };
  const Case cases[] = {
      {1210, 50, PaddleContacts::left, false},   // one poll, in the letter space after the E
      {1210, 200, PaddleContacts::left, false},  // 60 ms
      {1210, 100, PaddleContacts::right, false}, // 30 ms on the dash lever
      {220, 100, PaddleContacts::left, true},    // inside the T's dash
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("touch at " + std::to_string(c.at) + " for " + std::to_string(c.length));
    KeyerState k = startedKeyer(25);
    const KeyerTiming& timing = keyerTiming(k);
    k.callInsertPos = 2;
    startMessage(k, "TEST TEST");
    const auto changes = runPaddle(k, 8000, [&](std::int64_t t) {
      return t >= c.at && t < c.at + c.length ? c.lever : PaddleContacts::none;
    });
    const std::int32_t element = c.lever == PaddleContacts::left ? timing.dotTicks : timing.dashTicks;
    const auto marks = intervals(changes);
    // T and E whole, or the T cut by the touch; then the touched element.
    ASSERT_EQ(marks.size(), c.keyDownThen ? 3u : 5u);
    if (!c.keyDownThen) {
      EXPECT_EQ(marks[0], timing.dashTicks);
      EXPECT_EQ(marks[2], timing.dotTicks);
    }
    EXPECT_EQ(marks.back(), element);
    // The key goes up at the touch (or was up) and keys again one element space later.
    std::int64_t upAt = -1, downAt = -1;
    for (const auto& ch : changes) {
      if (ch.at >= c.at && !(ch.value & kKeyLine) && upAt < 0) upAt = ch.at;
      if (ch.at >= c.at && (ch.value & kKeyLine) && downAt < 0) downAt = ch.at;
    }
    if (c.keyDownThen) {
      EXPECT_EQ(upAt, c.at);
    }
    EXPECT_GE(downAt - c.at, timing.spaceTicks);
    EXPECT_LE(downAt - c.at, timing.spaceTicks + 1);
    EXPECT_FALSE(k.sending);
    EXPECT_EQ(k.callInsertPos, 0);
    EXPECT_EQ(decodeCapture(k), '&');
  }
}

// A message started while a paddle character is still open replaces the paddle stream: levers
// squeezed while it plays neither write into it nor break in.
TEST(Paddle, MessageStartedDuringAPaddleCharacterIsNotWrittenInto) {
  KeyerState k = startedKeyer(35);
  pollPaddle(k, PaddleContacts::right);
  test::runTicks(k, 342 + 114 + 20);  // the dash and its space: the keyer waits at the paddle end
  ASSERT_TRUE(k.sending);
  startMessage(k, "EEEEEE");
  // Squeezed until the last E (the message lasts 6 x 456 ticks).
  const auto changes = runPaddle(k, 8000, [](std::int64_t t) {
    return t < 2500 ? PaddleContacts::both : PaddleContacts::none;
  });
  EXPECT_EQ(readMorse(changes), "EEEEEE");
  EXPECT_FALSE(k.sending);
}

TEST(Paddle, PttRisesAtOnceAndFallsAfterTheHold) {
  KeyerState k = startedKeyer(35);
  k.pttUsed = true;
  setPttDelay(k, 30);   // 100 ticks
  setPttHold(k, 60);    // 200 ticks
  const auto changes = runPaddle(k, 3000, [](std::int64_t t) {
    return t == 0 ? PaddleContacts::left : PaddleContacts::none;
  });
  // PTT at the poll, the dot after the lead time, its space, the character gap (171 ticks),
  // then the hold.
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[0], (test::PortChange{0, kPttLine}));
  EXPECT_EQ(changes[1].value, kPttLine | kKeyLine);
  EXPECT_EQ(changes[1].at, 100);
  EXPECT_EQ(changes[2].at - changes[1].at, 114);
  EXPECT_EQ(changes[3].value, 0);
  EXPECT_EQ(changes[3].at - changes[2].at, 114 + 171 + 200 + 1);
  EXPECT_FALSE(k.sending);
  togglePaddleCapture(k);
  EXPECT_FALSE(captureAvailable(k));
}

// An operator who sends `signs` ("." left, "-" right) one character after the other: a lever is
// pressed at a poll only when the keyer is ready to take it, and the next character starts once the
// previous one has been captured and typed. Returns what paddle capture typed.
std::string sendCharacters(KeyerState& k, const std::vector<std::string>& signs,
                           std::int64_t ticks, std::vector<test::PortChange>* changes = nullptr) {
  std::string typed;
  std::size_t sign = 0, element = 0;
  auto timeline = runPaddle(k, ticks, [&](std::int64_t) {
    if (auto c = takeCapturedKey(k)) {
      typed += *c;
      ++sign;
      element = 0;
    }
    if (sign >= signs.size() || element >= signs[sign].size()) return PaddleContacts::none;
    if (k.paddleWritePos != k.sendPos || !k.paddleReady) return PaddleContacts::none;
    return signs[sign][element++] == '.' ? PaddleContacts::left : PaddleContacts::right;
  });
  if (changes) *changes = std::move(timeline);
  return typed;
}

TEST(Paddle, CharactersSentWhilePttIsHeldAreCapturedOneByOne) {
  for (const bool ptt : {false, true}) {
    KeyerState k = startedKeyer(35);
    k.pttUsed = ptt;
    setPttDelay(k, 30);
    setPttHold(k, 2000);  // longer than the pause between the characters: PTT stays up
    togglePaddleCapture(k);
    const std::vector<std::string> call = {"-.", ".-", "..---", "-.-.", "-..-", "-.--"};
    std::vector<test::PortChange> changes;
    EXPECT_EQ(sendCharacters(k, call, 40000, &changes), "NA2CXY") << "PTT " << ptt;
    EXPECT_EQ(readMorse(changes), "NA2CXY") << "PTT " << ptt;
    if (ptt) {  // one rise and one fall of PTT for the whole call
      EXPECT_EQ(intervals(changes, kPttLine).size(), 1u);
    }
    EXPECT_FALSE(k.sending);
    EXPECT_EQ(k.portValue, 0);
  }
}

// The keyer thread leaps from change to change and polls every 55 ticks; a paddle session (with
// the character gaps, captures and the PTT hold) must play exactly as tick by tick.
TEST(Paddle, LeapsBetweenPollsPlayAsSingleTicks) {
  const auto held = [](std::int64_t t) {
    const std::int64_t phase = t % 4000;
    return phase < 300 ? PaddleContacts::both : phase < 700 ? PaddleContacts::right
           : phase < 1500 && phase >= 1200 ? PaddleContacts::left : PaddleContacts::none;
  };
  for (const bool ptt : {false, true}) {
    KeyerState a = startedKeyer(28);
    a.pttUsed = ptt;
    setPttHold(a, 300);
    KeyerState b = a;
    const std::int64_t total = 20000;
    std::string capturedA, capturedB;
    const auto single = runPaddle(a, total, [&](std::int64_t t) {
      if (captureAvailable(a)) capturedA += decodeCapture(a), a.captureBuffer[1] = kEndOfMessage;
      return held(t);
    });
    std::vector<test::PortChange> leaps;
    std::uint8_t last = b.portValue;
    for (std::int64_t done = 0; done < total;) {
      if (done % kPoll == 0) {
        if (captureAvailable(b)) capturedB += decodeCapture(b), b.captureBuffer[1] = kEndOfMessage;
        pollPaddle(b, held(done));
        if (b.portValue != last) leaps.push_back({done, last = b.portValue});
      }
      const std::int64_t toPoll = kPoll - done % kPoll;
      const std::int64_t step = std::min({ticksUntilChange(b), toPoll, total - done});
      advanceTicks(b, step);
      done += step;
      if (b.portValue != last) leaps.push_back({done - 1, last = b.portValue});
    }
    EXPECT_EQ(leaps, single) << "PTT " << ptt;
    EXPECT_EQ(capturedA, capturedB) << "PTT " << ptt;
    EXPECT_GE(capturedA.size(), 4u);
  }
}

TEST(Paddle, SwapExchangesTheLevers) {
  KeyerState k = startedKeyer(35);
  swapPaddle(k);
  const auto changes = runPaddle(k, 2000, [](std::int64_t t) {
    return t == 0 ? PaddleContacts::left : PaddleContacts::none;
  });
  EXPECT_EQ(intervals(changes), std::vector<std::int64_t>{342});  // one dash
}

}  // namespace
}  // namespace tarn
