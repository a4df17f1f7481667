// The CW functions menu and its dialogs, the fixed speed toggle and keyboard sending.
//
// Keyboard sending turns send-buffer bank 0 into a type-ahead ring of 160 character slots: the
// operator types into slot typeWriteSlot while the keyer plays the slots before it; the first
// position of the slot not yet typed holds the hold code, so the keyer waits there. The keyer
// wraps from slot 160 to slot 1. typeShowSlot runs behind the keyer and recolours each character
// once it has been sent. The ring is full when the slot after typeWriteSlot is typeShowSlot.
//
// The ring's keying is the keyer's (cw/keyer.h: startTyping, typeIntoSlot, untypeSlot, cancelTyping,
// restartTypingAt, endTyping); this side keeps what the window shows and which slot is typed next.
// Every command goes through KeyerControl, which holds the keyer thread off while it runs (the
// real-time driver's lock; DirectKeyer in tests); what a command draws is drawn once the keyer is let
// go, never while it is held.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cw/keyer.h"
#include "cw/keyer_control.h"
#include "cw/messages.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "screen/wait.h"
#include "screen/windows.h"

namespace tarn {

struct QsoRecord;

inline constexpr int kTypeAheadSlots = kBankCharacters;  // 160
inline constexpr int kTypingColumns = 39;
inline constexpr int kTypingLines = 5;
inline constexpr std::uint8_t kTypedAttribute = kAttrYellow;
inline constexpr std::uint8_t kSentAttribute = kAttrCyan;

// What keyboard sending remembers of each slot: where its character was drawn and which it was.
struct TypedChar {
  int column = 1;        // 1..39
  int absoluteLine = 1;  // counts every line typed
  std::uint8_t character = 0;
};

struct TypeAheadRing {
  int typeWriteSlot = 1;                    // 1..160
  int typeShowSlot = 1;                     // 1..160
  int column = 1;                           // 1..39
  int line = 1;                             // 1..5
  int absoluteLine = 1;
  int scrolled = 0;                         // lines scrolled out of the window
  std::array<TypedChar, kTypeAheadSlots + 1> typedCharLog{};  // index 1..160
  bool paused = false;
  // A paddle break-in takes bank 0 from the ring: what is typed meanwhile waits in `pending`, and
  // the ring starts again at typeWriteSlot once the paddle has finished.
  std::uint32_t breakIns = 0;               // the keyer's break-in count the ring last saw
  bool brokenIn = false;
  std::vector<TypedChar> pending;
};

struct CwSettingsState {
  std::uint8_t savedWpm = 0;   // the working speed while FIXWPM is in force; 0 when it is not
  int fixWpm = 20;             // FIXWPM
  TypeAheadRing ring;
};

// Everything the CW functions work on besides their own state.
struct CwPanel {
  Wait& wait;  // the page, the window stack and the keyboard
  KeyerControl& keyer;
  MessageBank& messages;
  MacroContext macros;                     // for F1..F8 in keyboard sending
  std::function<void()> redrawSpeed;       // the speed in the status line
  std::function<void()> redrawLabels;      // after a message was edited
  // The station's one-transmitter interlock before Tune keys: "" lets it, else what the operator is
  // told (a background notice) and nothing is keyed. Empty: nothing holds the transmitter.
  std::function<std::string()> transmitRefusal{};
};

// The seven lines of the CW functions menu as they read now.
std::array<std::string, 7> cwMenuLines(const KeyerState& k, const CutNumbers& cut);

// The side-tone indicator of the status line: "ST" at row 3, column 44, or two blanks.
void drawSideToneIndicator(TextScreen& screen, bool on);

// CW functions menu (GRPH C): the bar moves with the arrows (no wrap), RETURN runs the line's
// dialog, ESC leaves.
void cwFunctionsMenu(CwSettingsState& st, CwPanel& p);

// The dialogs of the menu, one per line (also reachable one by one for the tests).
void speedDialog(CwPanel& p);
void loopIntervalDialog(CwPanel& p);
void toneDialog(CwPanel& p);
void cutNumberDialog(CwPanel& p);
void weightDialog(CwPanel& p);
// Tune: the key line on until any key, then every line off; under PTT control PTT goes up first and
// the key waits its lead time.
void tuneDialog(CwPanel& p);

// fixed speed toggle ("."): FIXWPM and back to the working speed.
void fixedSpeedToggle(CwSettingsState& st, KeyerState& k);

// keyboard sending ("i", GRPH K) for the QSO on the entry line. Returns when the operator leaves:
// ESC drops what is not yet sent, SHIFT RETURN and ";" leave it sending; either way the keyer then
// becomes idle, every line off (after what is typed and, under PTT control, the PTT hold).
void keyboardSending(CwSettingsState& st, CwPanel& p, const QsoRecord& qso);

// The pieces of keyboard sending, on the ring and the keyer state alone; the window drawing is
// left to the caller through RingDraw (either member may be empty).
struct RingDraw {
  // The character at the typing window's (column, line) in the attribute (a blank erases).
  std::function<void(int column, int line, std::uint8_t ch, std::uint8_t attribute)> put;
  // The window's text moves up one line.
  std::function<void()> scroll;
};
// Whether keyboard sending takes this character code: letters, digits, ? / space , . = - and
// half-width katakana; the command letters c p r y u t are not characters.
bool isKeyboardSendingCharacter(std::uint8_t ch);
// The ring reset: bank 0 all end codes, slot 1 on hold, the keyer waiting there with sending on
// (under PTT control PTT up).
void resetRing(TypeAheadRing& ring, KeyerState& k);
// Types one character into the ring; false when it has no sign, the ring is full, or its codes
// would take the keyer elsewhere (loop, jump and hold codes never go into the ring).
bool typeIntoRing(TypeAheadRing& ring, KeyerState& k, std::uint8_t ch, const RingDraw& draw);
// Follows the keyer: after a paddle break-in, once the paddle has finished (and unless paused), the
// ring starts again at typeWriteSlot with what was typed meanwhile.
void followKeyer(TypeAheadRing& ring, KeyerState& k);
// The keyer's progress: recolours every slot sent since the last call.
void showProgress(TypeAheadRing& ring, const KeyerState& k, const RingDraw& draw);
// Backspace: undoes the last typed character when the keyer has not started it.
bool undoLastTyped(TypeAheadRing& ring, KeyerState& k, const RingDraw& draw);
// Pause ("p"): the character being sent is finished, then every line off. Resume ("r"): sending
// goes on, with PTT's lead time under PTT control.
void pauseRing(TypeAheadRing& ring, KeyerState& k);
void resumeRing(TypeAheadRing& ring, KeyerState& k);
// Cancel ("c"): everything typed and not yet sent is dropped; the next character goes at once.
void cancelTyped(TypeAheadRing& ring, KeyerState& k);
// Leaving keyboard sending: with keepSending what is typed goes out, then the keyer becomes idle
// (under PTT control after the PTT hold); otherwise (ESC, or a paused ring) it stops now.
void leaveRing(TypeAheadRing& ring, KeyerState& k, bool keepSending);
// RETURN: a line break (a "{" marker at column 1), then column 1 of the next line.
void ringNewLine(TypeAheadRing& ring, KeyerState& k, const RingDraw& draw);

}  // namespace tarn
