// The keyboard over a scripted device: the program's CAPS rule and its toggle, the reading
// operations and their idle task, SHIFT RETURN, escHeld, host text as Shift-JIS keys.
#include "screen/keyboard.h"

#include "device/runtime_error.h"
#include "device/scripted_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn {
namespace {

static_assert(key::ctrlQ == 0x1011 && key::ctrlN == 0x2E0E && key::ctrlZ == 0x291A);
static_assert(key::grphW == 0x119D && key::grphM == 0x2F86 && key::grphZ == 0x2980);
static_assert(key::q == 0x1071 && key::m == 0x2F6D && key::b == 0x2D62);
static_assert(key::f10 == 0x6B00 && key::shiftF10 == 0x8B00 && key::ctrlF6 == 0x9700);

std::vector<KeyCode> readAll(Keyboard& keyboard) {
  std::vector<KeyCode> codes;
  while (keyReady(keyboard)) codes.push_back(readKey(keyboard));
  return codes;
}

TEST(Keyboard, CapsRuleAndToggle) {
  ScriptedKeys keys;
  Keyboard keyboard{&keys};
  EXPECT_TRUE(capsLocked(keyboard)) << "CAPS is on at start";
  // Plain letters are upper case (a call sign), SHIFT letters lower case (commands).
  keys.pushBytes("ja1B");
  EXPECT_EQ(readAll(keyboard), (std::vector<KeyCode>{0x234A, 0x1D41, 0x0131, key::b}));
  // Ctrl+F12 turns CAPS off: now the reverse, as on the original without CAPS lock.
  keys.pushBytes("\x1b[24;5~" "bB");
  EXPECT_EQ(readAll(keyboard), (std::vector<KeyCode>{key::b, 0x2D42}));
  EXPECT_FALSE(capsLocked(keyboard));
  // CTRL and GRPH letters and other characters never change with CAPS.
  keys.pushBytes("\x0c\x1bw;");
  EXPECT_EQ(readAll(keyboard), (std::vector<KeyCode>{key::ctrlL, key::grphW, key::semicolon}));
  toggleCaps(keyboard);
  keys.pushBytes("\x0c\x1bw;");
  EXPECT_EQ(readAll(keyboard), (std::vector<KeyCode>{key::ctrlL, key::grphW, key::semicolon}));
  // Scripted KeyCodes are final.
  keys.push(key::q);
  EXPECT_EQ(readKey(keyboard), key::q);
}

TEST(Keyboard, ShiftReturnIsReturnWithShiftHeld) {
  ScriptedKeys keys;
  Keyboard keyboard{&keys};
  keys.pushBytes("\r\x1b[13;2u\x1b[24;2~\x1b[108;6u\x0c");
  const std::vector<std::pair<KeyCode, bool>> expected = {
      {key::enter, false}, {key::enter, true}, {key::enter, true}, {key::ctrlL, true}, {key::ctrlL, false}};
  for (const auto& [code, shift] : expected) {
    EXPECT_EQ(readKey(keyboard), code);
    EXPECT_EQ(shiftHeld(keyboard), shift) << keyLabel(code);
  }
}

TEST(Keyboard, WaitKeyRunsTheIdleTaskUntilAKeyComes) {
  ScriptedKeys keys;
  Keyboard keyboard{&keys};
  int idleCalls = 0;
  keyboard.idle = [&] {
    if (++idleCalls == 5) keys.push(key::f1);
  };
  int presents = 0;
  keyboard.present = [&] { ++presents; };
  EXPECT_EQ(waitKey(keyboard), key::f1);
  EXPECT_EQ(idleCalls, 5);
  EXPECT_EQ(presents, 4) << "the screen is drawn before each wait";
  EXPECT_FALSE(idleKeyReady(keyboard));
  EXPECT_EQ(idleCalls, 6);
}

TEST(Keyboard, WaitAnyKeyConsumesTheKeyAndReportsEsc) {
  ScriptedKeys keys{key::esc, key::space, key::enter, 0x3B1B};
  Keyboard keyboard{&keys};
  KeyCode got = 0;
  EXPECT_TRUE(waitAnyKey(keyboard, &got));
  EXPECT_EQ(got, key::esc);
  EXPECT_FALSE(waitAnyKey(keyboard));
  EXPECT_FALSE(waitAnyKey(keyboard, &got));
  EXPECT_EQ(got, key::enter);
  EXPECT_TRUE(waitAnyKey(keyboard)) << "any key whose character code is ESC";
  EXPECT_EQ(keys.remaining(), 0u);
}

TEST(Keyboard, EscHeldSeesAWaitingEscAndLeavesIt) {
  ScriptedKeys keys{letterKey('A'), key::esc};
  Keyboard keyboard{&keys};
  EXPECT_TRUE(escHeld(keyboard));
  EXPECT_EQ(readKey(keyboard), letterKey('A'));
  EXPECT_EQ(readKey(keyboard), key::esc);
  EXPECT_FALSE(escHeld(keyboard));
}

TEST(Keyboard, HostTextArrivesAsShiftJisBytes) {
  ScriptedKeys keys;
  Keyboard keyboard{&keys};
  keys.pushBytes("\xe6\x97\xa5\xef\xbd\xb1\xf0\x9f\x98\x80" "A");  // 日, half-width ア, an emoji
  EXPECT_EQ(readAll(keyboard), (std::vector<KeyCode>{0x0093, 0x00FA, 0x00B1, 0x1D61}))
      << "日 is 93 FA in CP932; the emoji has no code and is dropped";
}

TEST(Keyboard, HostCapsLockIsSuspectedOnlyWithoutReportedModifiers) {
  for (bool reported : {false, true}) {
    ScriptedKeys keys;
    keys.setReportsModifiers(reported);
    Keyboard keyboard{&keys};
    int warnings = 0;
    keyboard.hostCapsWarning = [&] { ++warnings; };
    keys.pushBytes("JA1AB");
    readAll(keyboard);
    EXPECT_EQ(keyboard.hostCapsSuspected, !reported);
    EXPECT_EQ(warnings, reported ? 0 : 1) << "warned once";
    keys.pushBytes("Bc");
    readAll(keyboard);
    EXPECT_FALSE(keyboard.hostCapsSuspected) << "a plain lower-case letter clears it";
  }
}

TEST(Keyboard, PrinterResetGoesThroughTheKeyPort) {
  ScriptedKeys keys;
  Keyboard keyboard{&keys};
  printerReset(keyboard);  // no key port yet: nothing happens
  int resets = 0;
  keyboard.keyPortReset = [&] { ++resets; };
  printerReset(keyboard);
  EXPECT_EQ(resets, 1);
}

TEST(Keyboard, AnExhaustedScriptFailsInsteadOfHanging) {
  ScriptedKeys keys;
  keys.setIdleLimit(100);
  Keyboard keyboard{&keys};
  EXPECT_THROW(readKey(keyboard), ScriptExhausted);
  EXPECT_THROW(waitKey(keyboard), ScriptExhausted);
}

// A device that gives nothing even when told to wait without limit (its input is gone).
struct DeadInput : KeyInput {
  std::optional<KeyEvent> nextKey(int) override { return std::nullopt; }
  bool reportsModifiers() const override { return false; }
};

TEST(Keyboard, AKeyboardWhoseInputIsGoneIsARuntimeErrorNotAnEmptyRead) {
  DeadInput dead;
  Keyboard keyboard{&dead};
  EXPECT_FALSE(keyReady(keyboard));
  try {
    readKey(keyboard);
    ADD_FAILURE() << "readKey returned without a key";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.where, "read keyboard");
  }
}

TEST(Keyboard, CharacterKeysAndLabels) {
  EXPECT_EQ(characterKey('+'), key::plus);
  EXPECT_EQ(characterKey('~'), key::tilde);
  EXPECT_EQ(characterKey('0'), 0x0A30);
  EXPECT_EQ(characterKey('\x01'), 0);
  EXPECT_EQ(keyLabel(key::shiftF10), "SHIFT f10");
  EXPECT_EQ(keyLabel(key::grphW), "GRPH W");
  EXPECT_EQ(keyLabel(key::rollUp), "ROLL UP");
  EXPECT_EQ(keyLabel(key::q), "q");
  EXPECT_EQ(keyLabel(0x0093), "0x0093");
}

}  // namespace
}  // namespace tarn
