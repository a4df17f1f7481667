// The key codes of the PC-98 keyboard: every key the operator presses is one 16-bit KeyCode, the
// key number of the physical key in the high byte and the character code the key produces in the
// current shift state in the low byte (0 for keys without a character); KeyEvent is one key as an
// input device delivers it. Pure: shared by the logger's keyboard and the key decoder.
#pragma once

#include <cstdint>
#include <string>

namespace tarn {

using KeyCode = std::uint16_t;

constexpr KeyCode keyCode(std::uint8_t keyNumber, std::uint8_t character) {
  return static_cast<KeyCode>(keyNumber << 8 | character);
}
constexpr std::uint8_t keyNumberOf(KeyCode code) { return static_cast<std::uint8_t>(code >> 8); }
constexpr std::uint8_t characterOf(KeyCode code) { return static_cast<std::uint8_t>(code & 0xFF); }

// Key numbers of the PC-98 keyboard.
namespace keynum {
inline constexpr std::uint8_t esc = 0x00, digit1 = 0x01, digit0 = 0x0A, minus = 0x0B, caret = 0x0C,
                              yen = 0x0D, bs = 0x0E, tab = 0x0F, at = 0x1A, leftBracket = 0x1B,
                              enter = 0x1C, semicolon = 0x26, colon = 0x27, rightBracket = 0x28,
                              comma = 0x30, period = 0x31, slash = 0x32, underscore = 0x33,
                              space = 0x34, xfer = 0x35, rollUp = 0x36, rollDown = 0x37, ins = 0x38,
                              del = 0x39, up = 0x3A, left = 0x3B, right = 0x3C, down = 0x3D,
                              homeClr = 0x3E, help = 0x3F, nfer = 0x51, f1 = 0x62, shiftF1 = 0x82,
                              ctrlF1 = 0x92, shiftNfer = 0xA1;
}  // namespace keynum

// The key number of a letter key ('A'..'Z' or 'a'..'z'); 0xFF for anything else.
constexpr std::uint8_t letterKeyNumber(char letter) {
  constexpr std::uint8_t numbers[26] = {0x1D, 0x2D, 0x2B, 0x1F, 0x12, 0x20, 0x21, 0x22, 0x17,
                                        0x23, 0x24, 0x25, 0x2F, 0x2E, 0x18, 0x19, 0x10, 0x13,
                                        0x1E, 0x14, 0x16, 0x2C, 0x11, 0x2A, 0x15, 0x29};
  if (letter >= 'A' && letter <= 'Z') return numbers[letter - 'A'];
  if (letter >= 'a' && letter <= 'z') return numbers[letter - 'a'];
  return 0xFF;
}

// A letter key giving its character as written: letterKey('q') is the command q (0x1071),
// letterKey('Q') the upper-case letter of a call sign (0x1051).
constexpr KeyCode letterKey(char letter) {
  return keyCode(letterKeyNumber(letter), static_cast<std::uint8_t>(letter));
}
// CTRL with a letter: the control character letter - 0x40.
constexpr KeyCode ctrlKey(char letter) {
  return keyCode(letterKeyNumber(letter), static_cast<std::uint8_t>((letter & 0x1F)));
}
// f1..f10 (n = 1..10), plain, with SHIFT and with CTRL.
constexpr KeyCode functionKey(int n) { return keyCode(static_cast<std::uint8_t>(keynum::f1 + n - 1), 0); }
constexpr KeyCode shiftFunctionKey(int n) {
  return keyCode(static_cast<std::uint8_t>(keynum::shiftF1 + n - 1), 0);
}
constexpr KeyCode ctrlFunctionKey(int n) {
  return keyCode(static_cast<std::uint8_t>(keynum::ctrlF1 + n - 1), 0);
}

// The GRPH character code of a letter, 0 for letters the program does not use with GRPH.
constexpr std::uint8_t grphCharacter(char letter) {
  switch (letter & ~0x20) {
    case 'B': return 0x84; case 'C': return 0x82; case 'E': return 0xE4; case 'G': return 0xEC;
    case 'H': return 0xED; case 'I': return 0xE8; case 'K': return 0xEB; case 'L': return 0x8E;
    case 'M': return 0x86; case 'N': return 0x85; case 'O': return 0xE9; case 'P': return 0x8D;
    case 'S': return 0x9F; case 'T': return 0xEE; case 'U': return 0xF0; case 'W': return 0x9D;
    case 'X': return 0x81; case 'Z': return 0x80; default: return 0;
  }
}
// GRPH with a letter (key number of the letter, the GRPH character code).
constexpr KeyCode grphKey(char letter) {
  return keyCode(letterKeyNumber(letter), grphCharacter(letter));
}

// The named keys the program tests.
namespace key {
// Control keys.
inline constexpr KeyCode esc = 0x001B, bs = 0x0E08, tab = 0x0F09, enter = 0x1C0D;
// SHIFT RETURN gives the same code as RETURN; only shiftHeld tells them apart.
inline constexpr KeyCode shiftEnter = enter;
inline constexpr KeyCode space = 0x3420;
// Keys without a character.
inline constexpr KeyCode xfer = 0x3500, rollUp = 0x3600, rollDown = 0x3700, ins = 0x3800,
                         del = 0x3900, up = 0x3A00, left = 0x3B00, right = 0x3C00, down = 0x3D00,
                         homeClr = 0x3E00, help = 0x3F00, nfer = 0x5100, shiftNfer = 0xA100;
// Function keys.
inline constexpr KeyCode f1 = functionKey(1), f2 = functionKey(2), f3 = functionKey(3),
                         f4 = functionKey(4), f5 = functionKey(5), f6 = functionKey(6),
                         f7 = functionKey(7), f8 = functionKey(8), f9 = functionKey(9),
                         f10 = functionKey(10);
inline constexpr KeyCode shiftF1 = shiftFunctionKey(1), shiftF2 = shiftFunctionKey(2),
                         shiftF3 = shiftFunctionKey(3), shiftF4 = shiftFunctionKey(4),
                         shiftF5 = shiftFunctionKey(5), shiftF6 = shiftFunctionKey(6),
                         shiftF7 = shiftFunctionKey(7), shiftF8 = shiftFunctionKey(8),
                         shiftF9 = shiftFunctionKey(9), shiftF10 = shiftFunctionKey(10);
inline constexpr KeyCode ctrlF1 = ctrlFunctionKey(1), ctrlF2 = ctrlFunctionKey(2),
                         ctrlF3 = ctrlFunctionKey(3), ctrlF4 = ctrlFunctionKey(4),
                         ctrlF5 = ctrlFunctionKey(5), ctrlF6 = ctrlFunctionKey(6),
                         ctrlF7 = ctrlFunctionKey(7), ctrlF8 = ctrlFunctionKey(8),
                         ctrlF9 = ctrlFunctionKey(9), ctrlF10 = ctrlFunctionKey(10);
// CTRL letters.
inline constexpr KeyCode ctrlA = ctrlKey('A'), ctrlB = ctrlKey('B'), ctrlC = ctrlKey('C'),
                         ctrlD = ctrlKey('D'), ctrlE = ctrlKey('E'), ctrlF = ctrlKey('F'),
                         ctrlG = ctrlKey('G'), ctrlH = ctrlKey('H'), ctrlI = ctrlKey('I'),
                         ctrlJ = ctrlKey('J'), ctrlK = ctrlKey('K'), ctrlL = ctrlKey('L'),
                         ctrlM = ctrlKey('M'), ctrlN = ctrlKey('N'), ctrlO = ctrlKey('O'),
                         ctrlP = ctrlKey('P'), ctrlQ = ctrlKey('Q'), ctrlR = ctrlKey('R'),
                         ctrlS = ctrlKey('S'), ctrlT = ctrlKey('T'), ctrlU = ctrlKey('U'),
                         ctrlV = ctrlKey('V'), ctrlW = ctrlKey('W'), ctrlX = ctrlKey('X'),
                         ctrlY = ctrlKey('Y'), ctrlZ = ctrlKey('Z');
// GRPH letters.
inline constexpr KeyCode grphA = grphKey('A'), grphQ = grphKey('Q'), grphB = grphKey('B'), grphC = grphKey('C'), grphE = grphKey('E'),
                         grphG = grphKey('G'), grphH = grphKey('H'), grphI = grphKey('I'),
                         grphK = grphKey('K'), grphL = grphKey('L'), grphM = grphKey('M'),
                         grphN = grphKey('N'), grphO = grphKey('O'), grphP = grphKey('P'),
                         grphS = grphKey('S'), grphT = grphKey('T'), grphU = grphKey('U'),
                         grphW = grphKey('W'), grphX = grphKey('X'), grphZ = grphKey('Z');
// Lower-case letters (the one-letter commands, typed with SHIFT while CAPS is on).
inline constexpr KeyCode a = letterKey('a'), b = letterKey('b'), c = letterKey('c'),
                         d = letterKey('d'), e = letterKey('e'), f = letterKey('f'),
                         g = letterKey('g'), h = letterKey('h'), i = letterKey('i'),
                         j = letterKey('j'), k = letterKey('k'), l = letterKey('l'),
                         m = letterKey('m'), n = letterKey('n'), o = letterKey('o'),
                         p = letterKey('p'), q = letterKey('q'), r = letterKey('r'),
                         s = letterKey('s'), t = letterKey('t'), u = letterKey('u'),
                         v = letterKey('v'), w = letterKey('w'), x = letterKey('x'),
                         y = letterKey('y'), z = letterKey('z');
// Other characters.
inline constexpr KeyCode caret = 0x0C5E, backslash = 0x0D5C, at = 0x1A40, tilde = 0x1A7E,
                         semicolon = 0x263B, plus = 0x262B, comma = 0x302C, period = 0x312E,
                         underscore = 0x335F;
}  // namespace key

// The key code of a printable ASCII character as the PC-98 key that types it gives it (letters keep
// their case as given); 0 for characters no key produces.
KeyCode characterKey(char character);

// The printable name of a key for displays and tests: "CTRL Q", "GRPH W", "SHIFT f10", "ROLL UP", "q", "A".
const char* keyName(KeyCode code);  // for named keys; nullptr otherwise
// keyLabel: the name when there is one, else the character, else "0x1234".
std::string keyLabel(KeyCode code);

// One key as a KeyInput device delivers it.
struct KeyEvent {
  KeyCode code = 0;
  bool shift = false;   // SHIFT was held with the key (as far as the terminal reports it)
  bool ctrl = false;
  bool alt = false;
  // A letter key whose case follows the program's CAPS state: the code holds the letter as the host
  // typed it with CAPS off (plain lower, SHIFT upper) and the Keyboard inverts it while CAPS is on.
  bool letter = false;
  // A character beyond ASCII typed on the host (an input method's kana or kanji), code 0.
  char32_t text = 0;
  // The CAPS toggle key of the host (Ctrl+F12): changes the program's CAPS state, never a KeyCode.
  bool capsToggle = false;
};

}  // namespace tarn
