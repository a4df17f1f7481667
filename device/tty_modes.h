// The raw input modes of the operator's terminal, shared by the key reader (which sets them) and the
// screen (whose curses library would otherwise turn signals back on): no signals, no flow control, no
// literal-next, no line editing, no echo, 8-bit bytes. Output flags are not touched here.
#pragma once

#include <termios.h>

namespace tarn {

inline constexpr tcflag_t kCookedInputFlags = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                              IXON | IXOFF | IXANY | INPCK;
inline constexpr tcflag_t kCookedLocalFlags = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

// The modes with raw input (CTRL C, Z, Q, S, V and O become plain bytes).
inline void makeRawInput(termios& modes) {
  modes.c_iflag &= ~kCookedInputFlags;
  modes.c_lflag &= ~kCookedLocalFlags;
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
}

// True when the modes already read raw input.
inline bool hasRawInput(const termios& modes) {
  return (modes.c_iflag & kCookedInputFlags) == 0 && (modes.c_lflag & kCookedLocalFlags) == 0 &&
         (modes.c_cflag & (CSIZE | PARENB)) == CS8 && modes.c_cc[VMIN] == 1 && modes.c_cc[VTIME] == 0;
}

}  // namespace tarn
