// The serial line plugged into the logger: what the wait serves while the operator thinks (received
// lines, the notice of a line that went away), the remote commands the entry line's fields serve
// between their polls for a key, the -CL clock, and GRPH T.
//
// app/ opens the device (COMPORT, BAUD or -RS), sets SerialLine::port and registers the line with the
// wait; without an open line the clock still runs, the remote commands never come and GRPH T says
// that no line is open.
#pragma once

#include <cstdint>
#include <string>

#include "core/logger_parts.h"
#include "serial/serial_line.h"

namespace tarn {

struct Tarn;
struct TextScreen;
struct EntryCommands;
struct LocalDateTime;

struct SerialLinkState {
  std::string deviceName;     // COMPORT as opened
  bool lossTold = false;      // the line went away and the operator was told
};

// The speed code the line runs at: -RS when given, else BAUD.
int serialBaudCode(const Tarn& t);
// The current band's QSOs, points and multipliers ("?SC"); zero on a band without a table entry.
BandFigures bandFigures(const Tarn& t);

// The clock of -CL: hh:mm:ss at row 1, columns 71..78, in the status colour.
void drawTerminalClock(TextScreen& screen, const LocalDateTime& now);
// The clock of -CL, drawn only with the switch.
void drawSwitchedClock(TextScreen& screen, const Tarn& t);
// Milliseconds until just after the clock's next second.
int msToNextSecond(const LocalDateTime& now);

// A notice of the line: a background notice of the wait (it takes no key).
void serialNotice(Tarn& t, const std::string& text);
// The notices of the line.
std::string openFailureText(const std::string& device, const std::string& reason);
std::string lineLostText(const std::string& device, int error);

// At every step of the wait: received bytes into lines, and once the notice of a line that went away
// (the line is then closed: port null).
void serialIdle(SerialLine& line, SerialLinkState& state, Tarn& t);
// Serves the first remote command: a reply sent with lineEnd, or "!TM"'s message left for the wait's
// overlay pass to draw on row 24 (drawRemoteMessage); it draws nothing itself. A reply the line does
// not take is told once (until a reply gets through again).
void handleRemoteCommand(SerialLine& line, Tarn& t);
// GRPH T in both fields of the entry line.
void addSerialCommands(EntryCommands& commands, SerialLine& line);

}  // namespace tarn
