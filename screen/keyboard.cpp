// The keyboard's operations over a KeyInput device. Keys move from the device into `pending` as
// they are asked for (CAPS applied, host text converted to Shift-JIS bytes), and leave it one at a
// time through readKey.
#include "screen/keyboard.h"

#include "base/runtime_error.h"
#include "base/sjis.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarn {

namespace {

bool isUpper(std::uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool isLower(std::uint8_t c) { return c >= 'a' && c <= 'z'; }

// One key from the device into the waiting keys. True when it changed what the screen shows of the
// keyboard (the program's CAPS state, the host's CAPS LOCK suspected or no longer): the wait then
// draws it at once.
bool accept(Keyboard& keyboard, KeyEvent event) {
  if (event.capsToggle) {
    toggleCaps(keyboard);
    return true;
  }
  if (event.text != 0) {
    // A character of the host's input method: its Shift-JIS bytes, one key each, as a front-end
    // processor delivered them on the PC-98.
    std::string utf8;
    appendUtf8(event.text, utf8);
    const std::string bytes = sjis(utf8);
    if (bytes.empty() || bytes == "?") return false;  // nothing in CP932 for it
    for (char byte : bytes) {
      KeyEvent part;
      part.code = static_cast<std::uint8_t>(byte);
      keyboard.pending.push_back(part);
    }
    return false;
  }
  bool shownChanged = false;
  if (event.letter) {
    const std::uint8_t c = characterOf(event.code);
    if (keyboard.input != nullptr && !keyboard.input->reportsModifiers()) {
      keyboard.upperRun = isUpper(c) ? keyboard.upperRun + 1 : 0;
      const bool suspected = keyboard.upperRun >= 3;
      shownChanged = suspected != keyboard.hostCapsSuspected;
      keyboard.hostCapsSuspected = suspected;
    }
    if (keyboard.caps && (isUpper(c) || isLower(c))) {
      event.code = keyCode(keyNumberOf(event.code), static_cast<std::uint8_t>(c ^ 0x20));
    }
  }
  keyboard.pending.push_back(event);
  return shownChanged;
}

KeyInput& inputOf(Keyboard& keyboard) {
  if (keyboard.input == nullptr) throw std::logic_error("keyboard without an input device");
  return *keyboard.input;
}

}  // namespace

bool fillKeys(Keyboard& keyboard, int timeoutMs, bool orWake) {
  while (keyboard.pending.empty()) {
    KeyInput& input = inputOf(keyboard);
    const std::optional<KeyEvent> event = orWake ? input.nextKeyOrWake(timeoutMs) : input.nextKey(timeoutMs);
    if (!event) return false;
    if (accept(keyboard, *event)) {
      keyboard.shownChanged = true;
      // The wait ends when the keyboard's own state changed, so it is drawn at once.
      if (orWake && keyboard.pending.empty()) return false;
    }
  }
  return true;
}

KeyCode readKey(Keyboard& keyboard) {
  // A device that ends a wait without limit empty-handed has lost the keyboard (a closed input).
  if (!fillKeys(keyboard, 0) && !fillKeys(keyboard, -1)) throwRuntimeError(EIO, "read keyboard");
  const KeyEvent event = keyboard.pending.front();
  keyboard.pending.pop_front();
  keyboard.lastShift = event.shift;
  return event.code;
}

bool keyReady(Keyboard& keyboard) { return fillKeys(keyboard, 0); }

bool shiftHeld(const Keyboard& keyboard) { return keyboard.lastShift; }

bool capsLocked(const Keyboard& keyboard) { return keyboard.caps; }

void toggleCaps(Keyboard& keyboard) { keyboard.caps = !keyboard.caps; }

}  // namespace tarn
