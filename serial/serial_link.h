// The serial line plugged into the logger: the idle task's work while the operator thinks (received
// lines, the activity indicator, the -CL clock, the notice of a line that went away), the remote
// commands the entry line serves between its polls for a key, and GRPH T.
//
// app/ opens the device (COMPORT, BAUD or -RS) and sets SerialLine::port; without an open line the
// idle task still runs the clock, the remote commands never come and GRPH T says that no line is open.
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
  bool noticeOpen = false;    // a notice of the line is on the screen (its key wait runs the idle task)
  bool lossTold = false;      // the line went away and the operator was told
};

// The speed code the line runs at: -RS when given, else BAUD.
int serialBaudCode(const Tarn& t);
// The current band's QSOs, points and multipliers ("?SC"); zero on a band without a table entry.
BandFigures bandFigures(const Tarn& t);

// The clock of -CL: hh:mm:ss at row 1, columns 71..78, in the status colour.
void drawTerminalClock(TextScreen& screen, const LocalDateTime& now);
// Milliseconds until just after the clock's next second.
int msToNextSecond(const LocalDateTime& now);

// A notice of the line in a window, closed by a key (not while another of its notices is open).
void serialNotice(SerialLinkState& state, Tarn& t, const std::string& text);
// The notices of the line.
std::string openFailureText(const std::string& device, const std::string& reason);
std::string lineLostText(const std::string& device, int error);

// Idle task: received bytes into lines, the activity indicator, the clock with -CL, and once the notice
// of a line that went away (the line is then closed: port null).
void serialIdle(SerialLine& line, SerialLinkState& state, Tarn& t);
// Serves the first remote command: a reply sent with lineEnd, or "!TM" on row 24. A reply the line
// does not take is told once (until a reply gets through again).
void handleRemoteCommand(SerialLine& line, SerialLinkState& state, Tarn& t);
// GRPH T in both fields of the entry line.
void addSerialCommands(EntryCommands& commands, SerialLine& line);

// What the entry line asks between its polls for a key.
class SerialRemoteCommands : public RemoteCommands {
 public:
  SerialRemoteCommands(SerialLine& line, SerialLinkState& state, Tarn& t) : line_(line), state_(state), t_(t) {}
  bool pending() override { return remoteCommandPending(line_); }
  void handleOne() override { handleRemoteCommand(line_, state_, t_); }

 private:
  SerialLine& line_;
  SerialLinkState& state_;
  Tarn& t_;
};

}  // namespace tarn
