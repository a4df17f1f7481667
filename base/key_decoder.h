// The terminal's key bytes turned into PC-98 keys: a pure parser, fed bytes as they arrive and told
// how much time has passed, with no clock and no file descriptor of its own.
//
// It understands plain bytes (UTF-8 text, C0 controls, DEL as BS), ESC-prefixed Alt keys (Alt+letter
// is GRPH with the letter), the legacy xterm/VT sequences (CSI ... ~, CSI 1;mod X, SS3 X, the Linux
// console's CSI [ X), xterm modifyOtherKeys (CSI 27;mod;code ~ and CSI code;mod u) and the kitty
// keyboard protocol (CSI code[:shifted[:base]][;mods[:event][;text]] u), and the answers to the
// probes of device/terminal_input (CSI ? flags u, CSI ? ... c).
//
// A lone ESC is the ESC key once `escTimeoutMs` (25 ms) has passed without a following byte; an
// unfinished sequence that times out is dropped. Unknown or broken sequences are swallowed whole;
// no input makes it fail, loop or grow without bound (a sequence longer than 64 bytes is dropped and
// the rest of it skipped up to its final byte).
//
// The key map (host key -> PC-98 key): F1..F10 -> f1..f10 (with SHIFT, CTRL); F11 -> NFER,
// Shift+F11 -> SHIFT NFER; F12 -> XFER; Shift+F12 and Shift+Enter -> RETURN with SHIFT held;
// Home -> HOME CLR; End -> HELP; Page Down -> ROLL UP; Page Up -> ROLL DOWN; Insert, Delete -> INS,
// DEL; Alt+letter -> GRPH letter; Ctrl+F12 -> the program's CAPS toggle. Characters map to the PC-98
// key that types them (';' and '+' both on the ';' key, '@' and '~' on the '@' key, so '~' is SHIFT @;
// with the kitty protocol the @ key of a Japanese keyboard with SHIFT is SHIFT @ too). The keypad's
// Enter is RETURN (SS3 M in the keypad's application mode, which the terminal input turns on).
#pragma once

#include "base/key_codes.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

struct KeyDecoder {
  int escTimeoutMs = 25;
  std::string pending;          // bytes of an unfinished sequence or UTF-8 character
  int pendingMs = 0;            // time since the last byte of `pending` arrived
  bool skipping = false;        // dropping the rest of an over-long sequence up to its final byte
  std::deque<KeyEvent> keys;    // decoded keys, oldest first
  // Answers to the probes.
  std::optional<int> kittyFlags;  // CSI ? flags u: the terminal speaks the kitty keyboard protocol
  bool deviceAttributes = false;  // CSI ? ... c: the answer that ends the probe
  bool capsLockReported = false;  // a key carried the CAPS LOCK modifier bit (kitty)
};

// Adds bytes read from the terminal; complete keys go to decoder.keys.
void feed(KeyDecoder& decoder, std::string_view bytes);
// Tells the decoder that `ms` milliseconds passed with no new byte (a lone ESC becomes the ESC key).
void elapsed(KeyDecoder& decoder, int ms);
// Takes the oldest decoded key.
std::optional<KeyEvent> takeKey(KeyDecoder& decoder);
// True when bytes of an unfinished sequence are waiting for more input or for the ESC timeout (also
// while the rest of an over-long sequence is being skipped).
inline bool awaitingMore(const KeyDecoder& decoder) { return !decoder.pending.empty() || decoder.skipping; }
// How long a reader of the terminal may wait for the next byte before it must tell the decoder, with
// elapsed, that the time passed: the rest of the lone-ESC timeout while bytes wait (at least 1 ms),
// otherwise -1 (no limit). Every reader of either program times the lone ESC with it.
inline int msUntilTimeout(const KeyDecoder& decoder) {
  if (!awaitingMore(decoder)) return -1;
  return decoder.pendingMs < decoder.escTimeoutMs ? decoder.escTimeoutMs - decoder.pendingMs : 1;
}

}  // namespace tarn
