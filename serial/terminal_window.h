// The terminal window (GRPH T): the whole screen between the status rows talks to whatever is on the
// serial line. Typed keys are sent as they come (a key without a character as a zero byte and its key
// number; RETURN sends CR, nothing adds a line end); ESC leaves without being sent, "+" leaves after
// being sent. Everything received since the window last showed it is written into the window through
// the console (TAB as a blank, a zero byte not at all, every other byte a cell, so a received escape
// sequence shows as its characters and never reaches the operator's terminal). Bytes lost to an
// overrun (more than the ring holds arrived while the window was closed) are shown as a marked line
// with their count, and the count stays on the bottom frame while the window is open. The window's contents, cursor and colour are kept when it closes and put back
// when it opens again.
#pragma once

#include <cstdint>
#include <string>

#include "serial/serial_line.h"

namespace tarn {

struct TextScreen;
struct Wait;

// The speed on the bottom frame: " 300" .. "9600" as the speed in hundreds and "00"; " 110", " 150",
// "19200", "38400" for the others.
std::string speedLabel(int baudCode);
// The marked line of an overrun.
std::string overrunText(std::uint64_t lost);

struct TerminalView {
  Wait& wait;  // the page, the window stack and the keyboard
  std::uint8_t titleColour;
  std::uint8_t frameColour;
};

// Writes what arrived since rxShowPos into the console window (the terminal's inside); the bytes
// lost to an overrun before them (their marked line is written first).
std::uint64_t showReceived(SerialLine& line, TextScreen& screen);
// The terminal window until ESC or "+".
void runTerminal(SerialLine& line, const TerminalView& view);

}  // namespace tarn
