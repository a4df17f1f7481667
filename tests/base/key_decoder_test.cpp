// The terminal's key bytes to PC-98 KeyCodes: one table of host sequences (legacy, xterm
// modifyOtherKeys, kitty protocol), the lone ESC on both sides of its timeout, and hostile input.
#include "base/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tarn {
namespace {

constexpr KeyCode kCapsToggle = 0xFFFF;  // stands for the CAPS toggle event in the table
constexpr KeyCode kText = 0xFFFE;        // stands for a host text event

struct Case {
  const char* what;
  std::string bytes;
  std::vector<KeyCode> codes;
  int shift = -1;  // SHIFT with the first key: -1 not checked, 0 or 1
};

std::vector<KeyCode> decodeAll(KeyDecoder& decoder, std::vector<KeyEvent>* events = nullptr) {
  std::vector<KeyCode> codes;
  while (const auto event = takeKey(decoder)) {
    codes.push_back(event->capsToggle ? kCapsToggle : event->text != 0 ? kText : event->code);
    if (events != nullptr) events->push_back(*event);
  }
  return codes;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // Plain bytes (letters as the host typed them; the Keyboard applies CAPS).
      {"letter", "a", {0x1D61}, 0},
      {"shifted letter", "B", {0x2D42}, 1},
      {"RETURN", "\r", {0x1C0D}, 0},
      {"TAB", "\t", {0x0F09}},
      {"Backspace sends DEL", "\x7f", {0x0E08}},
      {"CTRL H", "\x08", {0x2208}},
      {"CTRL J (line feed)", "\n", {0x230A}},
      {"CTRL Q", "\x11", {0x1011}},
      {"CTRL C reaches the program", "\x03", {0x2B03}},
      {"CTRL Z", "\x1a", {0x291A}},
      {"CTRL S, V, O", "\x13\x16\x0f", {0x1E13, 0x2C16, 0x180F}},
      {"space", " ", {0x3420}},
      {"digit", "1", {0x0131}},
      {"other characters", "^\\@~;+,._", {0x0C5E, 0x0D5C, 0x1A40, 0x1A7E, 0x263B, 0x262B, 0x302C, 0x312E, 0x335F}},
      {"NUL and CTRL backslash ignored", std::string("\0\x1c", 2), {}},
      // Function keys.
      {"F1 SS3", "\x1bOP", {0x6200}},
      {"F1 VT", "\x1b[11~", {0x6200}},
      {"F1 Linux console", "\x1b[[A", {0x6200}},
      {"F2 SS3", "\x1bOQ", {0x6300}},
      {"F3 (kitty form)", "\x1b[13~", {0x6400}},
      {"F4 CSI", "\x1b[S", {0x6500}},
      {"F5", "\x1b[15~", {0x6600}},
      {"F6", "\x1b[17~", {0x6700}},
      {"F10", "\x1b[21~", {0x6B00}},
      {"Shift+F1", "\x1b[1;2P", {0x8200}, 1},
      {"Shift+F3 SS3 modifier form", "\x1bO2R", {0x8400}, 1},
      {"Shift+F8", "\x1b[19;2~", {0x8900}, 1},
      {"Shift+F9 decodes (the program ignores it)", "\x1b[20;2~", {0x8A00}},
      {"Shift+F10", "\x1b[21;2~", {0x8B00}},
      {"Ctrl+F1", "\x1b[1;5P", {0x9200}},
      {"Ctrl+F6", "\x1b[17;5~", {0x9700}},
      {"Ctrl+F10", "\x1b[21;5~", {0x9B00}},
      {"Alt+F1 has no PC-98 key", "\x1b[1;3P", {}},
      {"F11 is NFER", "\x1b[23~", {0x5100}},
      {"Shift+F11 is SHIFT NFER", "\x1b[23;2~", {0xA100}},
      {"F12 is XFER", "\x1b[24~", {0x3500}},
      {"Shift+F12 is SHIFT RETURN", "\x1b[24;2~", {0x1C0D}, 1},
      {"Ctrl+F12 toggles CAPS", "\x1b[24;5~", {kCapsToggle}},
      // Cursor and editing keys.
      {"Home is HOME CLR", "\x1b[H", {0x3E00}},
      {"Home VT", "\x1b[1~", {0x3E00}},
      {"Home SS3", "\x1bOH", {0x3E00}},
      {"End is HELP", "\x1b[F", {0x3F00}},
      {"End VT", "\x1b[4~", {0x3F00}},
      {"Page Down is ROLL UP", "\x1b[6~", {0x3600}},
      {"Page Up is ROLL DOWN", "\x1b[5~", {0x3700}},
      {"Insert", "\x1b[2~", {0x3800}},
      {"Delete", "\x1b[3~", {0x3900}},
      {"arrows", "\x1b[A\x1bOB\x1b[C\x1b[D", {0x3A00, 0x3D00, 0x3C00, 0x3B00}},
      {"Shift+Up", "\x1b[1;2A", {0x3A00}, 1},
      {"Shift+Tab", "\x1b[Z", {0x0F09}, 1},
      {"keypad Enter SS3", "\x1bOM", {0x1C0D}},
      // Alt is GRPH.
      {"Alt+w is GRPH W", "\x1bw", {0x119D}},
      {"Alt+m is GRPH M", "\x1bm", {0x2F86}},
      {"Alt+Shift+W is GRPH W", "\x1bW", {0x119D}, 1},
      {"Alt+a: GRPH A has no code the program uses", "\x1b" "a", {0x1D00}},
      {"Alt+digit has no PC-98 key", "\x1b" "1", {}},
      // xterm modifyOtherKeys.
      {"mOK Shift+Enter", "\x1b[27;2;13~", {0x1C0D}, 1},
      {"mOK Ctrl+Enter", "\x1b[27;5;13~", {0x1C0D}, 0},
      {"mOK Ctrl+L", "\x1b[27;5;108~", {0x250C}, 0},
      {"mOK Ctrl+Shift+L", "\x1b[27;6;76~", {0x250C}, 1},
      {"mOK Alt+w", "\x1b[27;3;119~", {0x119D}},
      {"mOK Shift+A", "\x1b[27;2;65~", {0x1D41}, 1},
      {"mOK Shift+Tab", "\x1b[27;2;9~", {0x0F09}, 1},
      // CSI u (xterm formatOtherKeys, tmux) and the kitty protocol.
      {"CSI u Shift+Enter", "\x1b[13;2u", {0x1C0D}, 1},
      {"CSI u Ctrl+Shift+L", "\x1b[108;6u", {0x250C}, 1},
      {"CSI u Alt+w", "\x1b[119;3u", {0x119D}},
      {"kitty a", "\x1b[97u", {0x1D61}, 0},
      {"kitty Shift+a", "\x1b[97;2u", {0x1D41}, 1},
      {"kitty Shift+a with shifted key", "\x1b[97:65;2u", {0x1D41}, 1},
      {"kitty Shift+; with shifted key +", "\x1b[59:43;2u", {0x262B}, 1},
      {"kitty Shift+; without it (US layout)", "\x1b[59;2u", {0x273A}, 1},
      {"kitty CAPS LOCK bit does not change a letter", "\x1b[97;65u", {0x1D61}, 0},
      {"kitty ESC", "\x1b[27u", {0x001B}},
      {"kitty Enter, Tab, Backspace", "\x1b[13u\x1b[9u\x1b[127u", {0x1C0D, 0x0F09, 0x0E08}},
      {"kitty keypad Enter and 0", "\x1b[57414u\x1b[57399u", {0x1C0D, 0x0A30}},
      {"kitty keypad Page Down", "\x1b[57422u", {0x3600}},
      {"tilde is SHIFT @", "~", {0x1A7E}},
      {"kitty Shift+@ of a Japanese keyboard is SHIFT @", "\x1b[64:96;2u", {0x1A7E}, 1},
      {"kitty Shift+2 of a US keyboard is @", "\x1b[50:64;2u", {0x1A40}, 1},
      {"kitty modifier and lock keys alone", "\x1b[57441;2u\x1b[57358u", {}},
      {"kitty key release ignored", "\x1b[97;1:3u", {}},
      {"kitty Ctrl+l", "\x1b[108;5u", {0x250C}},
      {"kitty Ctrl+q", "\x1b[113;5u", {0x1011}},
      {"kitty Alt+z", "\x1b[122;3u", {0x2980}},
      {"kitty Shift+F12 with event type", "\x1b[24;2:1~", {0x1C0D}, 1},
      {"kitty F1", "\x1b[P", {0x6200}},
      // Text beyond ASCII.
      {"kanji", "\xe6\x97\xa5", {kText}},
      {"half-width katakana", "\xef\xbd\xb1", {kText}},
      // Probe answers are no keys.
      {"kitty flags answer", "\x1b[?15u", {}},
      {"device attributes answer", "\x1b[?62;22c", {}},
      // Garbage is swallowed whole.
      {"unknown CSI", "\x1b[999;999;999z" "a", {0x1D61}},
      {"SGR mouse report", "\x1b[<0;10;20M" "a", {0x1D61}},
      {"CSI with intermediates", "\x1b[1 q" "a", {0x1D61}},
      {"paste markers", "\x1b[200~\x1b[201~", {}},
      {"8-bit CSI and stray bytes", "\x9b" "A\xff\xfe", {0x1D41}},
      {"C1 control in UTF-8", "\xc2\x9b", {}},
      {"overlong UTF-8", "\xc0\xaf\xe0\x80\xaf", {}},
      {"UTF-8 broken by ASCII", "\xe6\x97(", {0x0828}},
      {"sequence broken by a control byte", "\x1b[1;2\x03", {0x2B03}},
      {"sequence broken by ESC", "\x1b[\x1b[A", {0x3A00}},
      {"over-long sequence skipped to its end", "\x1b[" + std::string(100, '1') + "~a", {0x1D61}},
      {"over-long sequence of a key's parameters dropped whole in one read",
       [] { std::string s = "\x1b["; for (int i = 0; i < 70; ++i) s += "1;"; return s + "1~a"; }(), {0x1D61}},
      {"ESC then a control byte", "\x1b\r", {0x001B, 0x1C0D}},
      {"ESC ESC", "\x1b\x1b[A", {0x001B, 0x3A00}},
      {"huge parameter", "\x1b[99999999999999999999;2~" "a", {0x1D61}},
  };
  return table;
}

TEST(KeyDecoder, TableWholeAndByteByByte) {
  for (const Case& c : cases()) {
    for (bool split : {false, true}) {
      KeyDecoder decoder;
      if (split) {
        for (char byte : c.bytes) feed(decoder, std::string_view(&byte, 1));
      } else {
        feed(decoder, c.bytes);
      }
      elapsed(decoder, decoder.escTimeoutMs);
      std::vector<KeyEvent> events;
      EXPECT_EQ(decodeAll(decoder, &events), c.codes) << c.what << (split ? " (byte by byte)" : "");
      if (c.shift >= 0 && !events.empty()) {
        EXPECT_EQ(events[0].shift, c.shift == 1) << c.what;
      }
      EXPECT_TRUE(decoder.pending.empty()) << c.what;
    }
  }
}

TEST(KeyDecoder, TextKeepsItsCodePoint) {
  KeyDecoder decoder;
  feed(decoder, "\xe6\x97\xa5");
  const auto event = takeKey(decoder);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->text, U'\u65E5');
  EXPECT_EQ(event->code, 0);
}

TEST(KeyDecoder, ProbeAnswersAreRecorded) {
  KeyDecoder decoder;
  feed(decoder, "\x1b[?13u");
  EXPECT_EQ(decoder.kittyFlags, 13);
  EXPECT_FALSE(decoder.deviceAttributes);
  feed(decoder, "\x1b[?64;1;2c");
  EXPECT_TRUE(decoder.deviceAttributes);
  KeyDecoder plain;
  feed(plain, "\x1b[?1;2c");
  EXPECT_FALSE(plain.kittyFlags.has_value());
  EXPECT_TRUE(plain.deviceAttributes);
  feed(plain, "\x1b[97;65u");
  EXPECT_TRUE(plain.capsLockReported);
}

TEST(KeyDecoder, LoneEscOnBothSidesOfTheTimeout) {
  KeyDecoder decoder;
  feed(decoder, "\x1b");
  elapsed(decoder, 24);
  EXPECT_TRUE(decodeAll(decoder).empty()) << "24 ms: still a possible sequence";
  EXPECT_TRUE(awaitingMore(decoder));
  elapsed(decoder, 1);
  EXPECT_EQ(decodeAll(decoder), std::vector<KeyCode>{key::esc}) << "25 ms: the ESC key";
  EXPECT_FALSE(awaitingMore(decoder));

  // The rest of a sequence arriving inside the timeout completes it.
  feed(decoder, "\x1b");
  elapsed(decoder, 20);
  feed(decoder, "[");
  elapsed(decoder, 20);  // each byte restarts the wait
  feed(decoder, "A");
  EXPECT_EQ(decodeAll(decoder), std::vector<KeyCode>{key::up});

  // After the timeout the next bytes stand alone: ESC, then the letter.
  feed(decoder, "\x1b");
  elapsed(decoder, 30);
  feed(decoder, "w");
  EXPECT_EQ(decodeAll(decoder), (std::vector<KeyCode>{key::esc, 0x1177}));

  // ESC O alone is Alt+Shift+O.
  feed(decoder, "\x1bO");
  elapsed(decoder, 25);
  EXPECT_EQ(decodeAll(decoder), std::vector<KeyCode>{grphKey('O')});

  // An unfinished sequence that times out is dropped, and what follows is read normally.
  feed(decoder, "\x1b[1;");
  elapsed(decoder, 25);
  feed(decoder, "x");
  EXPECT_EQ(decodeAll(decoder), std::vector<KeyCode>{0x2A78});

  // An over-long sequence cut off by silence: the keys typed after it are not swallowed.
  feed(decoder, "\x1b[" + std::string(100, '1'));
  EXPECT_TRUE(awaitingMore(decoder));
  elapsed(decoder, 25);
  EXPECT_FALSE(awaitingMore(decoder));
  feed(decoder, "5x");
  EXPECT_EQ(decodeAll(decoder), (std::vector<KeyCode>{0x0535, 0x2A78}));
}

TEST(KeyDecoder, RandomBytesNeverCrashOrGrow) {
  std::mt19937 random(12345);
  KeyDecoder decoder;
  std::size_t keys = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const int n = 1 + static_cast<int>(random() % 16);
    for (int i = 0; i < n; ++i) {
      // Mostly the bytes sequences are made of, so the parser goes deep.
      const char alphabet[] = "\x1b[O;:0123456789~u?ABPZ\x7f\r\xe6\x97\xc2";
      bytes += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                 : alphabet[random() % (sizeof alphabet - 1)];
    }
    feed(decoder, bytes);
    if (random() % 3 == 0) elapsed(decoder, static_cast<int>(random() % 40));
    ASSERT_LE(decoder.pending.size(), 66u);
    while (takeKey(decoder)) ++keys;
  }
  elapsed(decoder, 25);
  EXPECT_TRUE(decoder.pending.empty());
  EXPECT_GT(keys, 0u);
}

}  // namespace
}  // namespace tarn
