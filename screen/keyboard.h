// The keyboard: every key the operator presses reaches the program as one KeyCode (base/key_codes.h).
//
// Keys come from a KeyInput device (the terminal through device/terminal_input.h, or a scripted
// queue in tests, device/scripted_keys.h). The Keyboard holds what the PC-98 kept in its BIOS: the
// keys read from the device but not yet taken, the shift state of the last key, and the program's own
// CAPS state (on at start: letters typed plainly are upper case, with SHIFT lower case, the commands).
// The program waits for keys through the one wait of the main thread (screen/wait.h), which serves
// everything else the main thread does while the operator thinks; the reads here do not wait, except
// readKey, which blocks on the device alone.
#pragma once

#include "base/key_codes.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace tarn {

// Where keys come from: the terminal, or a script in tests.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // The next key, waiting at most timeoutMs for it (0: do not wait; negative: without limit).
  virtual std::optional<KeyEvent> nextKey(int timeoutMs) = 0;
  // The wait of the idle loop: as nextKey, but it also ends, empty, when something else the main
  // thread serves wakes it (screen/wake_sources.h: the keyer thread's notice, a size change). A
  // device without such sources just waits.
  virtual std::optional<KeyEvent> nextKeyOrWake(int timeoutMs) { return nextKey(timeoutMs); }
  // True when the host reports modifiers with every key (kitty flags or modifyOtherKeys), so the
  // host's CAPS LOCK cannot change what a key gives.
  virtual bool reportsModifiers() const = 0;
};

struct Keyboard {
  KeyInput* input = nullptr;       // the device; not owned
  bool caps = true;                // the program's own CAPS state
  std::deque<KeyEvent> pending{};  // keys taken from the device, not yet read (CAPS applied)
  bool lastShift = false;          // SHIFT with the last key read
  bool hostCapsSuspected = false;  // the host's CAPS LOCK looks on (letters keep arriving upper case)
  int upperRun = 0;                // consecutive upper-case letters without reported modifiers
  // What the screen shows of the keyboard (the CAPS state, the host CAPS warning) changed since the
  // wait last drew it; the wait clears it when it draws.
  bool shownChanged = false;
};

// Moves keys from the device until one is waiting, waiting at most timeoutMs for the first (0: only
// what the device has; negative: without limit); with orWake the wait also ends, empty, when a wake
// source fires or what the screen shows of the keyboard changed. True when a key is waiting.
bool fillKeys(Keyboard& keyboard, int timeoutMs, bool orWake = false);
// Takes the next key, blocking on the device alone when none is waiting.
KeyCode readKey(Keyboard& keyboard);
// True when a key is waiting; the key stays waiting. Does not wait.
bool keyReady(Keyboard& keyboard);
// True when SHIFT was held with the last key read.
bool shiftHeld(const Keyboard& keyboard);
// The program's CAPS state (what CAPS lock was on the PC-98 keyboard).
bool capsLocked(const Keyboard& keyboard);
void toggleCaps(Keyboard& keyboard);

}  // namespace tarn
