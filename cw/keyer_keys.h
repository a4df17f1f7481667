// The keyer's own entry-line keys, paddle capture into the call field, and telling the operator
// about a keyer device that failed while the program runs.
//
// Keys: "y" CTRL Y speed up, "u" CTRL U speed down (the status header shows the new speed), CTRL T
// side tone on/off ("ST" in the header), CTRL R swaps the paddle's dot and dash contacts, CTRL Q
// paddle capture on/off (call field only), "\\" and XFER toggle the PTT line, "x" pulses the trigger
// line for 30 ms (external voice keyer), SHIFT CTRL L sends "QRL?" (CTRL L alone keeps copying the
// last call).
//
// The entry line's key wait (the pendingKey hook) runs the idle task until a key arrives, and
// meanwhile, with paddle capture on in the call field, takes a character decoded from the paddle as
// the key (letters, digits, "/" and "?" typed; the error sign as Backspace, ...-. as CTRL W). Every
// key wait of the program (the keyboard's idle task, and the entry line's wait) takes a device error
// from the keyer thread and shows it once per kind of failure in a notice window (the keyer has
// already stopped sending and dropped the lines). Nothing here ever ends the program.
//
// Nothing is bound while there is no keyer (Tarn::messageState.keyer null).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screen/keyboard.h"

namespace tarn {

struct Tarn;

// The keyer keys' part of Tarn (the keyer itself is reached through Tarn::messageState.keyer).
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
// time that errno comes; true when a notice was shown.
bool reportDeviceError(Tarn& t);

// Adds the rows, the key-wait hook (a pendingKey set before keeps working: it is asked first), the
// speed and side tone the status header shows, and the device-error check to the keyboard's idle
// task (after the idle task set before). Call it once the keyer is set.
void addKeyerCommands(Tarn& t);

}  // namespace tarn
