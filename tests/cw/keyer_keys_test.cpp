// The keyer's own entry-line keys, walked through the entry-command table, and paddle capture
// typed into the call field by the real call-field editor, the paddle played in virtual time.
#include "cw/keyer_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/contest_rules.h"
#include "core/tarn.h"
#include "cw/cw_sending.h"
#include "cw/paddle.h"
#include "device/scripted_keys.h"
#include "../wait_steps.h"

namespace tarn {
namespace {

std::string rowText(const TextScreen& s, int x, int y, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>(cellAt(s, x + i, y)->code & 0xFF);
  return out;
}

std::string callOf(const QsoRecord& q) { return std::string(q.call.data(), kCallWidth); }

struct KeyerKeysFixture : ::testing::Test {
  TextScreen screen;
  ScriptedKeys keys;
  Keyboard keyboard;
  Tarn t;
  MessageModuleState m;
  KeyerKeysState keyerKeys;
  CwSending sending{t, m, keyerKeys};
  StatusScreen display{t};
  KeyerState k;
  DirectKeyer keyer{k};

  void SetUp() override {
    keyerInit(k, 7);
    keyerStart(k);
    keyboard.input = &keys;
    screen.sleepMs = [](std::uint32_t) {};
    t.screen = &screen;
    t.keyboard = &keyboard;
    addCoreEntryCommands(t.entryCommands);
    m.keyer = &keyer;
    // The status header as the program draws it, from the keyer's live values.
    t.parts.sending = &sending;
    t.parts.display = &display;
    addMessageCommands(t.entryCommands, m);
    addKeyerCommands(t.entryCommands, m, keyerKeys);
    t.logging.currentQso.mode = kModeCw;
  }
  QsoRecord& qso() { return t.logging.currentQso; }
  const EntryAction* action(KeyCode key, EntryField field) {
    const EntryCommand* row = findEntryCommand(t.entryCommands, key);
    if (!row) return nullptr;
    const EntryAction& act = field == EntryField::kCall ? row->call : row->exchange;
    return act ? &act : nullptr;
  }
  EntryResult press(KeyCode key, EntryField field = EntryField::kCall, bool shift = false) {
    const EntryAction* act = action(key, field);
    EXPECT_NE(act, nullptr) << keyLabel(key);
    if (!act) return EntryResult::kContinue;
    EntryContext c{t, qso(), field, key, shift};
    return (*act)(c);
  }
  // The first code of slot `slot` of bank 0 is the first code of character ch.
  bool slotStarts(int slot, char ch) const {
    return k.buffer.banks[0][(slot - 1) * kSlotSize + 1] == k.table.entries[static_cast<std::uint8_t>(ch)][0];
  }
};

TEST_F(KeyerKeysFixture, EveryKeyerKeyInBothFields) {
  struct Case {
    KeyCode key;
    bool exchangeToo;
    std::function<std::string(const KeyerState&)> state;  // what the key changes
    const char* before;
    const char* after;
    const char* again;  // after a second press: the toggles come back, the speed moves on
  };
  auto wpm = [](const KeyerState& s) { return std::to_string(keyerSpeed(s)); };
  auto tone = [](const KeyerState& s) { return std::string(s.sideTone ? "on" : "off"); };
  auto paddle = [](const KeyerState& s) { return std::to_string(s.dotCode) + std::to_string(s.dashCode); };
  auto capture = [](const KeyerState& s) { return std::string(s.paddleCapture ? "on" : "off"); };
  auto port = [](const KeyerState& s) { return std::to_string(s.portValue); };
  const Case cases[] = {
      {key::y, true, wpm, "30", "31", "32"},       {key::ctrlY, true, wpm, "30", "31", "32"},
      {key::u, true, wpm, "30", "29", "28"},       {key::ctrlU, true, wpm, "30", "29", "28"},
      {key::ctrlT, true, tone, "on", "off", "on"}, {key::ctrlR, true, paddle, "13", "31", "13"},
      {key::ctrlQ, false, capture, "off", "on", "off"},
      // PTT (8) goes up beside the key line (1); it never goes off under a keyed element: the key
      // goes off with it.
      {key::backslash, true, port, "1", "9", "0"}, {key::xfer, true, port, "1", "9", "0"},
  };
  for (const Case& c : cases) {
    for (EntryField field : {EntryField::kCall, EntryField::kExchange}) {
      SCOPED_TRACE(keyLabel(c.key) + (field == EntryField::kCall ? " call" : " exchange"));
      keyerStart(k);
      k.portValue = kKeyLine;
      ASSERT_EQ(c.state(k), c.before);
      if (field == EntryField::kExchange && !c.exchangeToo) {
        EXPECT_EQ(action(c.key, field), nullptr);  // ignored there
        continue;
      }
      EXPECT_EQ(press(c.key, field), EntryResult::kContinue);
      EXPECT_EQ(c.state(k), c.after);
      press(c.key, field);
      EXPECT_EQ(c.state(k), c.again);
    }
  }
  // "x" raises the trigger line (128) beside the others and the keyer drops it again itself.
  for (EntryField field : {EntryField::kCall, EntryField::kExchange}) {
    keyerStart(k);
    k.portValue = kKeyLine | kPttLine;
    press(key::x, field);
    EXPECT_EQ(k.portValue, kKeyLine | kPttLine | kTriggerLine);
    advanceTicks(k, keyerTiming(k).triggerTicks);  // 30 ms, and the tick it was asked in
    EXPECT_EQ(k.portValue, kKeyLine | kPttLine | kTriggerLine);
    advanceTicks(k, 1);
    EXPECT_EQ(k.portValue, kKeyLine | kPttLine);
  }
}

TEST_F(KeyerKeysFixture, SpeedStopsAtItsLimitsAndTheHeaderFollows) {
  setSpeed(k, 59);
  press(key::y);
  EXPECT_EQ(rowText(screen, 48, 3, 7), "60 wpm ");
  press(key::y);
  EXPECT_EQ(keyerSpeed(k), 60);
  setSpeed(k, 2);
  press(key::u);
  press(key::ctrlU);
  EXPECT_EQ(keyerSpeed(k), 1);
  EXPECT_EQ(rowText(screen, 48, 3, 6), "1 wpm ");
  press(key::ctrlT);
  EXPECT_EQ(rowText(screen, 44, 3, 2), "  ");
  press(key::ctrlT);
  EXPECT_EQ(rowText(screen, 44, 3, 2), "ST");
}

// A message with a speed prefix sets the keyer's speed, and the status window shows it at once; so
// does a CQ loop whose message carries one.
TEST_F(KeyerKeysFixture, TheStatusShowsTheSpeedAMessagePrefixSet) {
  setMessage(m.bank, 1, 1, ">25CQ TEST");
  setMessage(m.bank, 1, 3, ">33TU");
  t.parts.display->drawStatus();
  ASSERT_EQ(rowText(screen, 48, 3, 7), "30 wpm ");
  press(key::f3);
  EXPECT_EQ(keyerSpeed(k), 33);
  EXPECT_EQ(rowText(screen, 48, 3, 7), "33 wpm ");
  press(key::z);
  EXPECT_EQ(keyerSpeed(k), 25);
  EXPECT_EQ(rowText(screen, 48, 3, 7), "25 wpm ");
}

// A speed changed in keyboard sending or the CW menu is drawn into the status window once the
// window over it has closed, not over the window.
TEST_F(KeyerKeysFixture, SpeedChangedInAWindowIsDrawnAfterItCloses) {
  t.parts.display->drawStatus();
  ASSERT_EQ(rowText(screen, 48, 3, 7), "30 wpm ");
  std::string inside;
  onEveryStep(t.wait, [&] { inside = rowText(screen, 45, 11, 16); });
  keys.push(letterKey('y'));
  keys.push(KeyEvent{});  // a key ignored, so the window is looked at after the speed change
  keys.push(key::esc);
  press(key::i);
  EXPECT_EQ(inside, std::string(16, ' ')) << "the status window drawn over keyboard sending";
  EXPECT_EQ(rowText(screen, 48, 3, 7), "31 wpm ");
}

TEST_F(KeyerKeysFixture, ShiftCtrlLSendsQrlAndCtrlLStillCopiesTheLastCall) {
  setField(t.logging.lastCall, "JA1ABC");
  press(key::ctrlL);
  EXPECT_EQ(callOf(qso()), "JA1ABC    ");
  EXPECT_FALSE(k.sending);
  setField(qso().call, "JH1XYZ");
  k.callInsertPos = 3;
  k.abortOnType = true;
  press(key::ctrlL, EntryField::kCall, true);
  EXPECT_EQ(callOf(qso()), "JH1XYZ    ");  // the call stays
  EXPECT_TRUE(k.sending);
  EXPECT_EQ(k.callInsertPos, 0);
  EXPECT_FALSE(k.abortOnType);
  EXPECT_TRUE(slotStarts(1, 'Q') && slotStarts(2, 'R') && slotStarts(3, 'L') && slotStarts(4, '?'));
  EXPECT_EQ(k.buffer.banks[0][4 * kSlotSize + 1], kEndOfMessage);
  EXPECT_EQ(action(key::ctrlL, EntryField::kExchange), nullptr);
  // With PTT control the request is wrapped like a message.
  t.settings.pttControl = true;
  stopSending(k);
  press(key::ctrlL, EntryField::kCall, true);
  EXPECT_TRUE(slotStarts(1, '(') && slotStarts(2, 'Q') && slotStarts(6, ')'));
}

TEST_F(KeyerKeysFixture, CapturedKeys) {
  EXPECT_EQ(capturedCharacterKey('C'), keyCode(0xAA, 'C'));
  EXPECT_EQ(capturedCharacterKey(0x08), key::bs);
  EXPECT_EQ(capturedCharacterKey(0x17), key::ctrlW);
  EXPECT_EQ(capturedCharacterKey('&'), keyCode(0xAA, '&'));
}

// The operator's paddle, played in virtual time at each step of the key wait: one character per step
// (its elements, then the silence that completes it), then RETURN.
struct PaddleScript {
  KeyerKeysFixture& f;
  std::vector<std::string> signs;  // "-.-." ...
  std::size_t next = 0;
  bool waitForCapture = true;  // the operator starts once capture is on
  void operator()() {
    if (waitForCapture && !f.k.paddleCapture) return;
    if (next == signs.size()) {
      if (f.keys.remaining() == 0 && f.keyboard.pending.empty()) f.keys.push(key::enter);
      return;
    }
    const std::string& sign = signs[next++];
    if (sign[0] == '!') {
      // A break-in: the dot lever closed while a message plays far ahead of the paddle.
      startMessage(f.k, "TEST TEST TEST");
      advanceTicks(f.k, 10 * keyerTiming(f.k).dashTicks);
      pollPaddle(f.k, PaddleContacts::left);
    }
    // The elements follow each other in time: each one arrives while the one before still sounds.
    for (char e : sign)
      if (e != '!') appendPaddleElement(f.k, e == '.' ? f.k.dotCode : f.k.dashCode);
    advanceTicks(f.k, 100 * keyerTiming(f.k).dashTicks);  // every element played, then the character gap
    ASSERT_TRUE(captureAvailable(f.k) || !f.k.paddleCapture) << sign;
  }
};

TEST_F(KeyerKeysFixture, PaddleCaptureTypesIntoTheCallField) {
  // A, B, the error sign (Backspace), C, an unknown sign ("?"), a sign begun by a break-in ("&",
  // not a call character), T.
  PaddleScript script{*this, {".-", "-...", ".......", "-.-.", "..--..", "!.", "-"}};
  onEveryStep(t.wait, [&] { script(); });
  t.wait.sources.insert(t.wait.sources.begin(), paddleSource(m, keyerKeys));
  keys.push(key::ctrlQ);
  t.entry.callCursor = 1;
  EXPECT_TRUE(editCall(t, qso()));
  EXPECT_EQ(callOf(qso()), "AC?T      ");
  EXPECT_TRUE(k.paddleCapture);
  // CTRL Q again: capture off, and what the paddle sends stays out of the call field.
  keys.push(key::ctrlQ);
  script.signs.push_back("-.-.");
  script.waitForCapture = false;
  EXPECT_TRUE(editCall(t, qso()));
  EXPECT_EQ(callOf(qso()), "AC?T      ");
  EXPECT_FALSE(k.paddleCapture);
}

TEST_F(KeyerKeysFixture, PaddleCaptureCtrlWBlanksTheCall) {
  PaddleScript script{*this, {"..", "...-."}};
  onEveryStep(t.wait, [&] { script(); });
  t.wait.sources.insert(t.wait.sources.begin(), paddleSource(m, keyerKeys));
  setField(qso().call, "JA1ABC");
  t.entry.callCursor = 7;
  keys.push(key::ctrlQ);
  EXPECT_TRUE(editCall(t, qso()));
  EXPECT_EQ(callOf(qso()), "          ");
  // In the exchange field the capture waits: nothing is typed there.
  script.signs.push_back("..");
  EXPECT_TRUE(editExchange(t, qso()));
  EXPECT_EQ(std::string(qso().exchange.data(), 3), "   ");
  EXPECT_TRUE(captureAvailable(k));
}

}  // namespace
}  // namespace tarn
