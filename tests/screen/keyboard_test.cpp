// The keyboard over a scripted device: the program's CAPS rule and its toggle, the reading
// operations, SHIFT RETURN, host text as Shift-JIS keys.
#include "screen/keyboard.h"

#include "base/runtime_error.h"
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
  // Ctrl+F12 turns CAPS off: now the reverse, as on the PC-98 without CAPS lock.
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
    keys.pushBytes("JA1AB");
    readAll(keyboard);
    EXPECT_EQ(keyboard.hostCapsSuspected, !reported);
    EXPECT_EQ(keyboard.shownChanged, !reported) << "the wait draws the warning at once";
    keys.pushBytes("Bc");
    readAll(keyboard);
    EXPECT_FALSE(keyboard.hostCapsSuspected) << "a plain lower-case letter clears it";
  }
}

TEST(Keyboard, AnExhaustedScriptFailsInsteadOfHanging) {
  ScriptedKeys keys;
  keys.setIdleLimit(100);
  Keyboard keyboard{&keys};
  EXPECT_THROW(readKey(keyboard), ScriptExhausted);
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

// The codes the program tests, each with the host keys that type it (CAPS on, as at start): the
// named constants and what the terminal's bytes decode to must both be these literal codes.
TEST(Keyboard, EveryTestedCodeFromItsHostKey) {
  struct Row {
    KeyCode constant, literal;
    const char* hostBytes;
  };
  const Row rows[] = {
      {key::esc, 0x001B, "\x1b[27u"}, {key::bs, 0x0E08, "\x7f"}, {key::tab, 0x0F09, "\t"},
      {key::enter, 0x1C0D, "\r"},
      {key::xfer, 0x3500, "\x1b[24~"}, {key::rollUp, 0x3600, "\x1b[6~"}, {key::rollDown, 0x3700, "\x1b[5~"},
      {key::ins, 0x3800, "\x1b[2~"}, {key::del, 0x3900, "\x1b[3~"}, {key::up, 0x3A00, "\x1b[A"},
      {key::left, 0x3B00, "\x1b[D"}, {key::right, 0x3C00, "\x1b[C"}, {key::down, 0x3D00, "\x1b[B"},
      {key::homeClr, 0x3E00, "\x1b[H"}, {key::help, 0x3F00, "\x1b[F"}, {key::nfer, 0x5100, "\x1b[23~"},
      {key::shiftNfer, 0xA100, "\x1b[23;2~"},
      {key::f1, 0x6200, "\x1bOP"}, {key::f2, 0x6300, "\x1bOQ"}, {key::f3, 0x6400, "\x1bOR"},
      {key::f4, 0x6500, "\x1bOS"}, {key::f5, 0x6600, "\x1b[15~"}, {key::f6, 0x6700, "\x1b[17~"},
      {key::f7, 0x6800, "\x1b[18~"}, {key::f8, 0x6900, "\x1b[19~"}, {key::f9, 0x6A00, "\x1b[20~"},
      {key::f10, 0x6B00, "\x1b[21~"},
      {key::shiftF1, 0x8200, "\x1b[1;2P"}, {key::shiftF2, 0x8300, "\x1b[1;2Q"}, {key::shiftF3, 0x8400, "\x1b[1;2R"},
      {key::shiftF4, 0x8500, "\x1b[1;2S"}, {key::shiftF5, 0x8600, "\x1b[15;2~"}, {key::shiftF6, 0x8700, "\x1b[17;2~"},
      {key::shiftF7, 0x8800, "\x1b[18;2~"}, {key::shiftF8, 0x8900, "\x1b[19;2~"}, {key::shiftF10, 0x8B00, "\x1b[21;2~"},
      {key::ctrlF1, 0x9200, "\x1b[1;5P"}, {key::ctrlF2, 0x9300, "\x1b[1;5Q"}, {key::ctrlF3, 0x9400, "\x1b[1;5R"},
      {key::ctrlF4, 0x9500, "\x1b[1;5S"}, {key::ctrlF5, 0x9600, "\x1b[15;5~"}, {key::ctrlF6, 0x9700, "\x1b[17;5~"},
      {key::ctrlF10, 0x9B00, "\x1b[21;5~"},
      {key::ctrlQ, 0x1011, "\x11"}, {key::ctrlW, 0x1117, "\x17"}, {key::ctrlE, 0x1205, "\x05"},
      {key::ctrlR, 0x1312, "\x12"}, {key::ctrlT, 0x1414, "\x14"}, {key::ctrlY, 0x1519, "\x19"},
      {key::ctrlU, 0x1615, "\x15"}, {key::ctrlO, 0x180F, "\x0f"}, {key::ctrlP, 0x1910, "\x10"},
      {key::ctrlA, 0x1D01, "\x01"}, {key::ctrlD, 0x1F04, "\x04"}, {key::ctrlF, 0x2006, "\x06"},
      {key::ctrlH, 0x2208, "\x08"}, {key::ctrlJ, 0x230A, "\n"}, {key::ctrlK, 0x240B, "\x0b"},
      {key::ctrlL, 0x250C, "\x0c"}, {key::ctrlZ, 0x291A, "\x1a"}, {key::ctrlC, 0x2B03, "\x03"},
      {key::ctrlV, 0x2C16, "\x16"}, {key::ctrlB, 0x2D02, "\x02"}, {key::ctrlN, 0x2E0E, "\x0e"},
      {key::grphW, 0x119D, "\x1bw"}, {key::grphE, 0x12E4, "\x1b" "e"}, {key::grphT, 0x14EE, "\x1bt"},
      {key::grphU, 0x16F0, "\x1bu"}, {key::grphI, 0x17E8, "\x1bi"}, {key::grphO, 0x18E9, "\x1b[111;3u"},
      {key::grphP, 0x198D, "\x1bp"}, {key::grphS, 0x1E9F, "\x1bs"}, {key::grphG, 0x21EC, "\x1bg"},
      {key::grphH, 0x22ED, "\x1bh"}, {key::grphK, 0x24EB, "\x1bk"}, {key::grphL, 0x258E, "\x1bl"},
      {key::grphZ, 0x2980, "\x1bz"}, {key::grphX, 0x2A81, "\x1bx"}, {key::grphC, 0x2B82, "\x1b" "c"},
      {key::grphB, 0x2D84, "\x1b" "b"}, {key::grphN, 0x2E85, "\x1bn"}, {key::grphM, 0x2F86, "\x1bm"},
      {key::q, 0x1071, "Q"}, {key::w, 0x1177, "W"}, {key::e, 0x1265, "E"}, {key::r, 0x1372, "R"},
      {key::t, 0x1474, "T"}, {key::y, 0x1579, "Y"}, {key::u, 0x1675, "U"}, {key::i, 0x1769, "I"},
      {key::p, 0x1970, "P"}, {key::a, 0x1D61, "A"}, {key::s, 0x1E73, "S"}, {key::d, 0x1F64, "D"},
      {key::f, 0x2066, "F"}, {key::h, 0x2268, "H"}, {key::k, 0x246B, "K"}, {key::l, 0x256C, "L"},
      {key::z, 0x297A, "Z"}, {key::x, 0x2A78, "X"}, {key::c, 0x2B63, "C"}, {key::v, 0x2C76, "V"},
      {key::b, 0x2D62, "B"}, {key::m, 0x2F6D, "M"},
      {key::caret, 0x0C5E, "^"}, {key::backslash, 0x0D5C, "\\"}, {key::at, 0x1A40, "@"},
      {key::tilde, 0x1A7E, "~"}, {key::semicolon, 0x263B, ";"}, {key::plus, 0x262B, "+"},
      {key::comma, 0x302C, ","}, {key::period, 0x312E, "."}, {key::underscore, 0x335F, "_"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.constant, row.literal) << std::hex << row.literal;
    ScriptedKeys keys;
    Keyboard keyboard{&keys};
    keys.pushBytes(row.hostBytes);
    EXPECT_EQ(readAll(keyboard), std::vector<KeyCode>{row.literal}) << std::hex << row.literal;
  }
  // With CAPS not locked, B is the band command and SHIFT B the upper-case letter of a call sign.
  ScriptedKeys keys;
  Keyboard keyboard{&keys};
  toggleCaps(keyboard);
  keys.pushBytes("bB");
  EXPECT_EQ(readAll(keyboard), (std::vector<KeyCode>{0x2D62, 0x2D42}));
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
