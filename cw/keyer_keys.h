// The keyer's own entry-line keys, paddle capture into the call field, and telling the operator
// about a keyer device that failed while the program runs.
//
// Keys: "y" CTRL Y speed up, "u" CTRL U speed down (the status header shows the new speed), CTRL T
// side tone on/off ("ST" in the header), CTRL R swaps the paddle's dot and dash contacts, CTRL Q
// paddle capture on/off (call field only), "\\" and XFER toggle the PTT line, "x" pulses the trigger
// line for 30 ms (external voice keyer), SHIFT CTRL L sends "QRL?" (CTRL L alone keeps copying the
// last call).
//
// At every poll of the entry line's key wait (Sending::pendingKey), with paddle capture on in the
// call field, a character decoded from the paddle is taken as the key (letters, digits, "/" and "?" typed; the error sign as Backspace, ...-. as CTRL W). Every
// key wait of the program (the keyboard's idle task, and the entry line's wait) takes a device error
// from the keyer thread and shows it once per kind of failure in a notice window (the keyer has
// already stopped sending and dropped the lines). Nothing here ever ends the program.
//
// Nothing is bound while there is no keyer (MessageModuleState::keyer null).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/entry_line.h"
#include "cw/message_keys.h"
#include "screen/keyboard.h"

namespace tarn {

struct Tarn;

// The keyer keys' state (the keyer itself is reached through MessageModuleState::keyer).
struct KeyerKeysState {
  bool captureOn = false;                // what CTRL Q last set: the key wait then looks for captures
  std::vector<int> errorsShown;          // errnos already told to the operator
  bool noticeOpen = false;               // the device-error notice shows (its own key wait)
};

// The key a captured paddle character stands for: Backspace for 0x08, CTRL W for 0x17, otherwise the
// character as typed (0xAA in the high byte).
KeyCode capturedCharacterKey(char ch);

// The notice text of a keyer device failure with errno `error`.
std::string deviceErrorText(int error);

// Takes a device error from the keyer thread and shows it in a notice window until a key, the first
// time that errno comes; true when a notice was shown. Every key wait runs it (the keyboard's idle
// task and the entry line's wait).
bool reportDeviceError(Tarn& t, MessageModuleState& m, KeyerKeysState& s);

// Adds the rows; nothing when there is no keyer.
void addKeyerCommands(EntryCommands& commands, MessageModuleState& m, KeyerKeysState& s);

// One poll of the entry line's key wait: a captured paddle character (capture on, call field), after
// telling a device error; nullopt when there is none now.
std::optional<KeyCode> paddleKey(Tarn& t, MessageModuleState& m, KeyerKeysState& s, EntryField field);

}  // namespace tarn
