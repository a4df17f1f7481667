// The keyer's own entry-line keys, paddle capture into the call field, and telling the operator
// about a keyer device that failed while the program runs.
//
// Keys: "y" CTRL Y speed up, "u" CTRL U speed down (the status header shows the new speed), CTRL T
// side tone on/off ("ST" in the header), CTRL R swaps the paddle's dot and dash contacts, CTRL Q
// paddle capture on/off (call field only), "\\" and XFER toggle the PTT line, "x" pulses the trigger
// line for 30 ms (external voice keyer), SHIFT CTRL L sends "QRL?" (CTRL L alone keeps copying the
// last call).
//
// At every step of the call field's key wait (paddleSource), with paddle capture on, a character
// decoded from the paddle is taken as the key (letters, digits, "/" and "?" typed; the error sign as
// Backspace, ...-. as CTRL W). Every key wait of the program (keyerNoticesSource) takes a device error
// from the keyer thread and tells it once per kind of failure in a background notice, which takes no
// key (the keyer has already stopped sending and dropped the lines). Nothing here ever ends the
// program.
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
#include "screen/wait.h"

namespace tarn {

struct Tarn;

// The keyer keys' state (the keyer itself is reached through MessageModuleState::keyer).
struct KeyerKeysState {
  bool captureOn = false;                // what CTRL Q last set: the key wait then looks for captures
  std::vector<int> errorsShown;          // errnos already told to the operator
};

// The key a captured paddle character stands for: Backspace for 0x08, CTRL W for 0x17, otherwise the
// character as typed (0xAA in the high byte).
KeyCode capturedCharacterKey(char ch);

// The notice text of a keyer device failure with errno `error`.
std::string deviceErrorText(int error);

// Takes a device error from the keyer thread and tells it in a background notice of the wait (it
// takes no key), the first time that errno comes; true when a notice was raised. The wait serves it
// at every step (the keyer notices source of app/program.cpp).
bool reportDeviceError(Tarn& t, MessageModuleState& m, KeyerKeysState& s);

// Adds the rows; nothing when there is no keyer.
void addKeyerCommands(EntryCommands& commands, MessageModuleState& m, KeyerKeysState& s);

// The keyer's sources of the one wait (app/program.cpp lists them): its thread's news, at every wait
// (a device error told once; `descriptor` and `drain` are the keyer thread's wake-up), and the
// paddle's characters, taken into the call field in place of a typed key while capture is on.
WaitSource keyerNoticesSource(Tarn& t, MessageModuleState& m, KeyerKeysState& s, std::function<int()> descriptor,
                              std::function<void()> drain);
WaitSource paddleSource(MessageModuleState& m, KeyerKeysState& s);

}  // namespace tarn
