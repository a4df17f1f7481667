// The keyboard: every key the operator presses reaches the program as one KeyCode (base/key_codes.h).
//
// Keys come from a KeyInput device (the terminal through device/terminal_input.h, or a scripted
// queue in tests, device/scripted_keys.h). The Keyboard holds what the PC-98 kept in its BIOS: the
// keys read from the device but not yet taken, the shift state of the last key, and the program's own
// CAPS state (on at start: letters typed plainly are upper case, with SHIFT lower case, the commands).
// While it waits for a key it runs the idle task (the serial link's remote commands, the clock):
// once before each wait, and again whenever the wait ends without a key.
#pragma once

#include "base/key_codes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  std::function<void()> idle{};    // the idle task, run while the program waits for a key
  std::function<void()> present{};  // draws the screen; called before every wait for a key
  // When the idle task must run next for each thing that is due at a moment (a clock's next second):
  // milliseconds from now, negative for nothing due. Nothing else bounds the wait for a key.
  std::vector<std::function<int()>> idleDeadlines{};
  std::deque<KeyEvent> pending{};  // keys taken from the device, not yet read (CAPS applied)
  bool lastShift = false;          // SHIFT with the last key read
  bool hostCapsSuspected = false;  // the host's CAPS LOCK looks on (letters keep arriving upper case)
  // Called when hostCapsSuspected becomes true, from inside the key read (it may draw, never wait).
  std::function<void()> hostCapsWarning{};
  int upperRun = 0;                // consecutive upper-case letters without reported modifiers
};

// Takes the next key, waiting for one without running the idle task.
KeyCode readKey(Keyboard& keyboard);
// True when a key is waiting; the key stays waiting. Does not wait.
bool keyReady(Keyboard& keyboard);
// One idle call, then keyReady; without a key waiting it waits until a key comes, a wake source
// fires or the nearest of the idleDeadlines passes (no fixed slice), and says whether a key came.
bool idleKeyReady(Keyboard& keyboard);
// Runs the idle task until a key is ready, then reads it: the normal way to read a key.
KeyCode waitKey(Keyboard& keyboard);
// waitKey; true when the key's character code is ESC. The key read is stored in *key when given.
bool waitAnyKey(Keyboard& keyboard, KeyCode* key = nullptr);
// True when an ESC is among the keys waiting (what the device has, taken without waiting); the ESC
// stays waiting, so the caller that breaks out of its wait reads it next.
bool escHeld(Keyboard& keyboard);
// True when SHIFT was held with the last key read.
bool shiftHeld(const Keyboard& keyboard);
// The program's CAPS state (what CAPS lock was on the PC-98 keyboard).
bool capsLocked(const Keyboard& keyboard);
void toggleCaps(Keyboard& keyboard);

}  // namespace tarn
