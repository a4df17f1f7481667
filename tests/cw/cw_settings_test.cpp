// The CW functions menu, its dialogs, the fixed speed toggle and keyboard sending, with the
// scripted keyboard and the keyer played in virtual time from the keyboard's idle hook.
#include "cw/cw_settings.h"

#include <gtest/gtest.h>

#include "base/qso_record.h"
#include "cw/paddle.h"
#include "tests/cw/morse_reader.h"
#include "device/scripted_keys.h"
#include "../wait_steps.h"

namespace tarn {
namespace {

std::string rowText(const TextScreen& s, int x, int y, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>(cellAt(s, x + i, y)->code & 0xFF);
  return out;
}

struct Change {
  std::uint64_t tick;
  std::uint8_t port;
};

struct CwFixture : ::testing::Test {
  KeyerState k;
  TextScreen screen;
  Wait wait{&screen, &keyboard};
  ScriptedKeys keys;
  Keyboard keyboard;
  MessageBank bank;
  CwSettingsState st;
  int speedRedraws = 0;
  // The main thread's changes of the lines count as well as the keyer's; and nothing may be drawn
  // while the keyer is held (the keyer thread would wait on the drawing).
  struct RecordingKeyer : DirectKeyer {
    CwFixture& f;
    explicit RecordingKeyer(CwFixture& fixture) : DirectKeyer(fixture.k), f(fixture) {}
    int withKeyer(const std::function<void(KeyerState&)>& fn) override {
      std::uint8_t before = f.k.portValue;
      const TextPage page = activeCells(f.screen);
      DirectKeyer::withKeyer(fn);
      if (activeCells(f.screen) != page) ++f.drawnWhileHeld;
      if (f.k.portValue != before) f.changes.push_back({f.now, f.k.portValue});
      return 0;
    }
  } keyer{*this};
  int drawnWhileHeld = 0;
  CwPanel panel{wait, keyer, bank, MacroContext{}, [this] { ++speedRedraws; }, {}};
  int ticksPerIdle = 0;
  std::uint64_t now = 0;
  std::vector<Change> changes;

  void SetUp() override {
    keyerInit(k, 99);
    keyerStart(k);
    setSpeed(k, 35);
    keyboard.input = &keys;
    onEveryStep(wait, [this] { play(ticksPerIdle); });
    screen.sleepMs = [](std::uint32_t) {};
  }
  void TearDown() override { EXPECT_EQ(drawnWhileHeld, 0) << "the screen was drawn with the keyer held"; }
  void play(std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
      std::uint8_t before = k.portValue;
      tick(k);
      ++now;
      if (k.portValue != before) changes.push_back({now, k.portValue});
    }
  }
  // Plays until the keyer waits on a hold code (or stops); at most `limit` ticks.
  void playUntilHold(std::uint64_t limit = 2000000) {
    for (std::uint64_t i = 0; i < limit && k.sending; ++i) {
      if (k.buffer.banks[k.activeBank][k.sendPos] == kHold && k.waitTicks == 0) return;
      play(1);
    }
  }
  // Key-down lengths in order.
  std::vector<std::uint64_t> marks() const {
    std::vector<std::uint64_t> out;
    std::uint64_t on = 0;
    for (const Change& c : changes) {
      if ((c.port & kKeyLine) && !on) on = c.tick;
      else if (!(c.port & kKeyLine) && on) out.push_back(c.tick - on), on = 0;
    }
    return out;
  }
  void type(std::string_view text) {
    for (char c : text) keys.push(characterKey(c));
  }
  void clearField(int n) {
    for (int i = 0; i < n; ++i) keys.push(key::del);
  }
};

using Marks = std::vector<std::uint64_t>;

// SHIFT RETURN and ";" leave with the typed characters still going out; then the keyer becomes idle:
// every line off (PTT after its hold), nothing left sending.
TEST_F(CwFixture, LeavingWithTheTextSendingGoesIdleOnceItIsOut) {
  for (const bool ptt : {false, true}) {
    for (const KeyEvent leave : {KeyEvent{key::semicolon}, KeyEvent{key::enter, true}}) {
      SCOPED_TRACE(std::string(ptt ? "PTT control, " : "") + (leave.shift ? "SHIFT RETURN" : ";"));
      keyerStart(k);
      setSpeed(k, 35);
      k.pttUsed = ptt;
      changes.clear();
      type("ET");
      keys.push(leave);
      keyboardSending(st, panel, QsoRecord{});
      EXPECT_EQ(wait.windows.top, nullptr);
      EXPECT_TRUE(k.sending);
      for (std::uint64_t i = 0; i < 1'000'000 && k.sending; ++i) play(1);
      EXPECT_EQ(marks(), (Marks{114, 342}));
      EXPECT_FALSE(k.sending);
      EXPECT_EQ(k.portValue, 0);
      ASSERT_GE(changes.size(), 2u);
      const Change lastKeyOff = changes[changes.size() - (ptt ? 2 : 1)];
      EXPECT_EQ(lastKeyOff.port & kKeyLine, 0);
      if (ptt) {
        EXPECT_EQ(changes.back().port, 0);
        const std::uint64_t held = changes.back().tick - lastKeyOff.tick;
        EXPECT_GE(held, static_cast<std::uint64_t>(keyerTiming(k).pttHoldTicks));
        EXPECT_LE(held, static_cast<std::uint64_t>(keyerTiming(k).pttHoldTicks + keyerTiming(k).letterSpaceTicks + 2));
      }
      EXPECT_EQ(keys.remaining(), 0u);
    }
  }
}

TEST_F(CwFixture, BackspaceUndoesOnlyWhatHasNotStartedToBeSent) {
  ticksPerIdle = 1;  // the keyer starts each character soon after it is typed
  type("ET");
  keys.push(key::bs);  // T has not started: it goes
  keys.push(key::bs);  // E is being sent: nothing happens
  std::string shown;
  keys.push(KeyEvent{});  // a key the loop ignores, so the window can be looked at
  onEveryStep(wait, [&] {
    play(ticksPerIdle);
    shown = rowText(screen, 22, 11, 3);
  });
  keys.push(key::semicolon);
  keyboardSending(st, panel, QsoRecord{});
  EXPECT_EQ(shown, "E  ");
  playUntilHold();
  EXPECT_EQ(marks(), (Marks{114}));
  EXPECT_EQ(st.ring.typeWriteSlot, 2);
}

TEST_F(CwFixture, CancelDropsTheTypeAheadAndTheNextCharacterGoesAtOnce) {
  ticksPerIdle = 1;
  type("EEEEEEEEEE");
  keys.push(letterKey('c'));
  type("T");
  keys.push(key::semicolon);
  keyboardSending(st, panel, QsoRecord{});
  const std::uint64_t cancelledAt = now;
  playUntilHold();
  Marks m = marks();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.back(), 342u);
  EXPECT_LE(m.size(), 2u);  // at most the first E, whole, then T
  if (m.size() == 2) {
    EXPECT_EQ(m.front(), 114u);
  }
  // T keys as soon as the element under way and an element space have run out.
  std::uint64_t tOn = 0;
  for (const Change& c : changes)
    if (c.port & kKeyLine) tOn = c.tick;
  EXPECT_LE(tOn - cancelledAt, 114u + 114u + 2u);
}

TEST_F(CwFixture, TheWindowsOpenCleared) {
  for (int y = 1; y <= 25; ++y) writeAt(screen, 1, y, kAttrWhite, std::string(80, 'Z'));
  std::string inside;
  keys.push(KeyEvent{});
  onEveryStep(wait, [&] { inside = rowText(screen, 22, 11, 39) + rowText(screen, 22, 15, 39); });
  keys.push(key::esc);
  keyboardSending(st, panel, QsoRecord{});
  EXPECT_EQ(inside, std::string(78, ' '));
  EXPECT_EQ(rowText(screen, 22, 11, 39), std::string(39, 'Z'));  // and come back as they were
}

TEST_F(CwFixture, PauseResumeAndEscape) {
  k.pttUsed = true;
  type("E");
  keys.push(letterKey('p'));
  bool pausedSeen = false;
  std::string frame;
  keys.push(KeyEvent{});
  onEveryStep(wait, [&] {
    if (!k.sending && k.portValue == 0 && !pausedSeen) pausedSeen = true, frame = rowText(screen, 55, 16, 5);
  });
  keys.push(letterKey('r'));
  keys.push(key::esc);
  keyboardSending(st, panel, QsoRecord{});
  EXPECT_TRUE(pausedSeen);
  EXPECT_EQ(frame, "pause");
  // ESC drops everything and leaves every line off.
  EXPECT_FALSE(k.sending);
  EXPECT_EQ(k.portValue, 0);
  EXPECT_EQ(k.buffer.banks[0][1], kEndOfMessage);
  EXPECT_EQ(wait.windows.top, nullptr);
}

// Pause in keyboard sending waits for the end of the character being sent, so only whole
// characters go on the air; resume keys again only after PTT's lead time.
TEST_F(CwFixture, PauseFinishesTheCharacterAndResumeWaitsThePttLeadTime) {
  k.pttUsed = true;
  ticksPerIdle = 100;
  type("PARIS");
  for (int i = 0; i < 4; ++i) keys.push(KeyEvent{});  // the keyer is inside the P (1596 ticks)
  keys.push(letterKey('p'));
  for (int i = 0; i < 40; ++i) keys.push(KeyEvent{});  // 4000 ticks of pause
  keys.push(letterKey('r'));
  keys.push(key::semicolon);
  keyboardSending(st, panel, QsoRecord{});
  playUntilHold();
  for (std::uint64_t m : marks()) EXPECT_TRUE(m == 114 || m == 342) << "a cut element of " << m;
  std::vector<test::PortChange> timeline;
  std::uint64_t pttUp = 0;
  bool ptt = false;
  for (const Change& c : changes) {
    timeline.push_back({static_cast<std::int64_t>(c.tick), c.port});
    if ((c.port & kPttLine) && !ptt) pttUp = c.tick;
    ptt = c.port & kPttLine;
    if (c.port & kKeyLine) {
      EXPECT_TRUE(ptt) << "tick " << c.tick;
      EXPECT_GE(c.tick - pttUp, static_cast<std::uint64_t>(keyerTiming(k).pttDelayTicks)) << "tick " << c.tick;
    }
  }
  EXPECT_EQ(test::readMorse(timeline), "P ARIS");  // the pause reads as a word space after the P
}

// A paddle break-in takes bank 0; characters typed afterwards go out once the paddle is done.
TEST_F(CwFixture, CharactersTypedAfterAPaddleBreakInAreSent) {
  ticksPerIdle = 100;
  int idles = 0;
  onEveryStep(wait, [&] {
    if (++idles == 3) pollPaddle(k, PaddleContacts::left);  // a touch of the dot lever
    play(ticksPerIdle);
  });
  type("EEEEE");
  for (int i = 0; i < 20; ++i) keys.push(KeyEvent{});  // the paddle character ends
  type("T");
  keys.push(KeyEvent{});
  type("M");
  keys.push(key::semicolon);
  keyboardSending(st, panel, QsoRecord{});
  playUntilHold();
  const Marks m = marks();
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(Marks(m.end() - 3, m.end()), (Marks{342, 342, 342})) << "T and M after the break-in";
  EXPECT_FALSE(k.sending);  // ";" left: idle once they are out
}

TEST_F(CwFixture, PttIsUpWhileKeyboardSendingIsOpen) {
  k.pttUsed = true;
  std::vector<std::uint8_t> ports;
  onEveryStep(wait, [&] { ports.push_back(k.portValue); });
  type("E");
  keys.push(KeyEvent{});
  keys.push(letterKey('c'));
  keys.push(KeyEvent{});
  keys.push(key::esc);
  keyboardSending(st, panel, QsoRecord{});
  ASSERT_GE(ports.size(), 2u);
  for (std::uint8_t port : ports) EXPECT_TRUE(port & kPttLine);  // also after cancel
  EXPECT_EQ(k.portValue, 0);
}

TEST_F(CwFixture, WhichCharactersTheRingTakes) {
  resetRing(st.ring, k);
  RingDraw none;
  EXPECT_FALSE(typeIntoRing(st.ring, k, 'b', none));  // no sign
  EXPECT_FALSE(typeIntoRing(st.ring, k, '@', none));  // would make a CQ loop of the ring
  EXPECT_FALSE(typeIntoRing(st.ring, k, '%', none));  // would jump away
  EXPECT_TRUE(typeIntoRing(st.ring, k, 'a', none));   // AR
  EXPECT_TRUE(typeIntoRing(st.ring, k, 'k', none));   // KN
  EXPECT_TRUE(typeIntoRing(st.ring, k, 's', none));   // SK
  EXPECT_EQ(st.ring.typeWriteSlot, 4);
  for (char c : std::string("cpryut")) EXPECT_FALSE(isKeyboardSendingCharacter(static_cast<std::uint8_t>(c)));
  for (char c : std::string("AZ09?/ ,.=-abkqsz")) EXPECT_TRUE(isKeyboardSendingCharacter(static_cast<std::uint8_t>(c)));
  EXPECT_TRUE(isKeyboardSendingCharacter(0xB1));
  EXPECT_FALSE(isKeyboardSendingCharacter(';'));
}

TEST_F(CwFixture, AFullRingRefusesTypingUntilTheKeyerHasSentMore) {
  resetRing(st.ring, k);
  RingDraw none;
  int taken = 0;
  for (int i = 0; i < 170; ++i) taken += typeIntoRing(st.ring, k, 'E', none);
  EXPECT_EQ(taken, 159);
  play(2000);  // some E go out
  showProgress(st.ring, k, none);
  EXPECT_TRUE(typeIntoRing(st.ring, k, 'E', none));
}

TEST_F(CwFixture, TheRingWrapsFromSlot160ToSlot1) {
  resetRing(st.ring, k);
  RingDraw none;
  for (int i = 0; i < 150; ++i) ASSERT_TRUE(typeIntoRing(st.ring, k, 'E', none));
  playUntilHold();
  showProgress(st.ring, k, none);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(typeIntoRing(st.ring, k, 'T', none));
  playUntilHold();
  Marks m = marks();
  ASSERT_EQ(m.size(), 180u);
  EXPECT_EQ(m.back(), 342u);
  EXPECT_EQ(st.ring.typeWriteSlot, 21);
  EXPECT_EQ(keyerSlot(k), 21);
}

TEST_F(CwFixture, ReturnMarksALineBreakAndTheWindowScrollsAfterLineFive) {
  resetRing(st.ring, k);
  int scrolls = 0;
  RingDraw draw;
  draw.scroll = [&] { ++scrolls; };
  typeIntoRing(st.ring, k, 'E', draw);
  ringNewLine(st.ring, k, draw);  // not at column 1: no marker
  EXPECT_EQ(st.ring.typeWriteSlot, 2);
  for (int i = 0; i < 5; ++i) ringNewLine(st.ring, k, draw);  // at column 1: one "{" each
  EXPECT_EQ(st.ring.typeWriteSlot, 7);
  EXPECT_EQ(st.ring.line, 5);
  EXPECT_EQ(scrolls, 2);  // lines 6 and 7
  EXPECT_EQ(st.ring.scrolled, 2);
  playUntilHold();
  EXPECT_EQ(marks(), (Marks{114}));  // the markers send nothing
  // Typing past column 39 goes on at column 1 of the next line.
  for (int i = 0; i < 39; ++i) typeIntoRing(st.ring, k, 'E', draw);
  EXPECT_EQ(st.ring.column, 1);
  EXPECT_EQ(scrolls, 3);
}

TEST_F(CwFixture, FunctionKeysTypeTheirMessageWithoutTheCallFillers) {
  setMessage(bank, 1, 2, "$C E");
  QsoRecord q;
  setField(q.call, "T");
  keys.push(key::f2);
  keys.push(key::semicolon);
  keyboardSending(st, panel, q);
  EXPECT_EQ(st.ring.typeWriteSlot, 4);  // "T", " ", "E"
  EXPECT_EQ(k.callInsertPos, 0);
  playUntilHold();
  EXPECT_EQ(marks(), (Marks{342, 114}));
}

TEST_F(CwFixture, SpeedAndToneKeysInKeyboardSending) {
  keys.push(letterKey('y'));
  keys.push(letterKey('y'));
  keys.push(letterKey('u'));
  keys.push(letterKey('t'));
  keys.push(key::esc);
  keyboardSending(st, panel, QsoRecord{});
  EXPECT_EQ(keyerSpeed(k), 36);
  EXPECT_FALSE(k.sideTone);
  EXPECT_EQ(speedRedraws, 3);
  EXPECT_EQ(rowText(screen, 44, 3, 2), "  ");
}

TEST_F(CwFixture, SpeedDialogTakesOneToSixty) {
  struct Case {
    const char* typed;
    bool escape;
    int expected;
  } cases[] = {{"1", false, 1}, {"60", false, 60}, {"61", false, 35}, {"0", false, 35},
               {"4a", false, 35}, {"40", true, 35}};
  for (const Case& c : cases) {
    setSpeed(k, 35);
    clearField(2);
    type(c.typed);
    keys.push(c.escape ? key::esc : key::enter);
    speedDialog(panel);
    EXPECT_EQ(keyerSpeed(k), c.expected) << c.typed;
    EXPECT_EQ(wait.windows.top, nullptr);
  }
}

TEST_F(CwFixture, WeightDialogTakesZeroAndTheTimingFollows) {
  clearField(2);
  type("0");
  keys.push(key::enter);
  weightDialog(panel);
  EXPECT_EQ(keyerWeight(k), 0);
  EXPECT_EQ(keyerTiming(k).dotTicks, 0);
  EXPECT_EQ(keyerTiming(k).spaceTicks, 228);  // two units at 35 WPM
  clearField(2);
  type("75");
  keys.push(key::enter);
  setSpeed(k, 20);
  weightDialog(panel);
  EXPECT_EQ(keyerTiming(k).dotTicks, 300);
  EXPECT_EQ(keyerTiming(k).spaceTicks, 100);
}

TEST_F(CwFixture, LoopDialogRecomputesTheLoopTicksEvenOnEscape) {
  clearField(4);
  type("2.5");
  keys.push(key::enter);
  loopIntervalDialog(panel);
  EXPECT_DOUBLE_EQ(k.source.loopSeconds, 2.5);
  EXPECT_EQ(keyerTiming(k).cqLoopTicks, 8333);
  clearField(4);
  type("3 x");
  keys.push(key::enter);
  loopIntervalDialog(panel);
  EXPECT_DOUBLE_EQ(k.source.loopSeconds, 3.0);
  clearField(4);
  type("x");
  keys.push(key::enter);
  loopIntervalDialog(panel);
  EXPECT_DOUBLE_EQ(k.source.loopSeconds, 3.0);
  keys.push(key::esc);
  loopIntervalDialog(panel);
  EXPECT_EQ(keyerTiming(k).cqLoopTicks, 10000);
}

TEST_F(CwFixture, ToneAndCutNumberDialogs) {
  keys.push(key::down);
  keys.push(key::down);  // no wrap: stays on Off
  keys.push(key::enter);
  toneDialog(panel);
  EXPECT_FALSE(k.sideTone);
  EXPECT_EQ(rowText(screen, 44, 3, 2), "  ");
  keys.push(key::up);
  keys.push(key::enter);
  toneDialog(panel);
  EXPECT_TRUE(k.sideTone);
  EXPECT_EQ(rowText(screen, 44, 3, 2), "ST");
  keys.push(key::esc);
  toneDialog(panel);
  EXPECT_TRUE(k.sideTone);

  clearField(3);
  type("TEN");
  keys.push(key::enter);
  cutNumberDialog(panel);
  EXPECT_EQ(bank.cut.one, 'T');
  EXPECT_EQ(bank.cut.nine, 'E');
  EXPECT_EQ(bank.cut.zero, 'N');
  EXPECT_EQ(cwMenuLines(k, bank.cut)[3].substr(18), "TEN");
}

// A keyboard that looks at something when asked for a key, then gives `code`.
struct PeekingKeys : KeyInput {
  std::function<void()> peek;
  KeyCode code = key::esc;
  std::optional<KeyEvent> nextKey(int) override {
    if (peek) peek();
    KeyEvent e;
    e.code = code;
    return e;
  }
  bool reportsModifiers() const override { return true; }
};

TEST_F(CwFixture, TuneKeysTheLineUntilAKeyAndTheMenuStopsAtItsLastLine) {
  // Down ten times stops on line 7 (tune); RETURN runs it; a key ends it; ESC leaves the menu.
  for (int i = 0; i < 10; ++i) keys.push(key::down);
  keys.push(key::enter);
  std::uint8_t portWhileTuning = 0xFF;
  PeekingKeys peeking;
  peeking.code = letterKey('Q');
  peeking.peek = [&] {
    portWhileTuning = k.portValue;
    keyboard.input = &keys;  // back to the script for ESC
  };
  keys.push(key::esc);
  // The tune dialog is the only one that waits with the key line on: the peeking keyboard takes
  // over then, and hands back to the script for the ESC that leaves the menu.
  bool switched = false;
  onEveryStep(wait, [&] {
    play(1);
    if (!switched && k.portValue == kKeyLine) keyboard.input = &peeking, switched = true;
  });
  cwFunctionsMenu(st, panel);
  EXPECT_TRUE(switched);
  EXPECT_EQ(portWhileTuning, kKeyLine);
  EXPECT_EQ(k.portValue, 0);
  EXPECT_EQ(wait.windows.top, nullptr);
}

// Tune under PTT control raises PTT and keys only after its lead time; it shows as sending; a key
// ends it with every line off. Without PTT control the key goes down at once.
TEST_F(CwFixture, TuneUnderPttControlWaitsTheLeadTime) {
  for (const bool ptt : {false, true}) {
    SCOPED_TRACE(ptt ? "PTT control" : "no PTT control");
    keyerStart(k);
    k.pttUsed = ptt;
    changes.clear();
    bool sendingWhileTuning = false;
    onEveryStep(wait, [&] {
      play(2000);
      sendingWhileTuning = k.sending;
    });
    keys.push(letterKey('q'));
    tuneDialog(panel);
    const std::int32_t lead = keyerTiming(k).pttDelayTicks;
    const std::vector<Change> expected =
        ptt ? std::vector<Change>{{0, kPttLine}, {static_cast<std::uint64_t>(lead), kPttLine | kKeyLine}, {2000, 0}}
            : std::vector<Change>{{1, kKeyLine}, {2000, 0}};
    ASSERT_EQ(changes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(changes[i].port, expected[i].port) << i;
      EXPECT_EQ(changes[i].tick - changes[0].tick + expected[0].tick, expected[i].tick) << i;
    }
    EXPECT_TRUE(sendingWhileTuning);
    EXPECT_FALSE(k.sending);
    EXPECT_FALSE(k.toneOn);
    now = 0;
  }
}

// With the station's interlock holding the transmitter Tune keys nothing and says who holds it.
TEST_F(CwFixture, TuneRefusedWhileTheInterlockHolds) {
  keyerStart(k);
  changes.clear();
  panel.transmitRefusal = [] { return std::string("RUN holds the transmitter"); };
  tuneDialog(panel);
  EXPECT_TRUE(changes.empty());
  EXPECT_FALSE(k.sending);
  ASSERT_EQ(wait.notices.size(), 1u);
  EXPECT_EQ(wait.notices[0].text, "RUN holds the transmitter");
}

TEST_F(CwFixture, FixedSpeedToggleTwiceReturnsToTheWorkingSpeed) {
  st.fixWpm = 20;
  setSpeed(k, 32);
  fixedSpeedToggle(st, k);
  EXPECT_EQ(keyerSpeed(k), 20);
  EXPECT_EQ(st.savedWpm, 32);
  fixedSpeedToggle(st, k);
  EXPECT_EQ(keyerSpeed(k), 32);
  EXPECT_EQ(st.savedWpm, 0);
}

TEST_F(CwFixture, MenuLinesShowTheCurrentValues) {
  setSpeed(k, 28);
  k.source.loopSeconds = 2.0;
  k.sideTone = false;
  auto lines = cwMenuLines(k, bank.cut);
  EXPECT_EQ(lines[0].substr(18), "28 WPM");
  EXPECT_EQ(lines[1].substr(18), "2.0 sec");
  EXPECT_EQ(lines[2].substr(18), "Off");
  EXPECT_EQ(lines[3].substr(18), "ANO");
  EXPECT_EQ(lines[5].substr(18), "50 %");
}

}  // namespace
}  // namespace tarn
