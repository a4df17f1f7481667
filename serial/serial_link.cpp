#include "serial/serial_link.h"

#include <cstring>

#include "core/clock.h"
#include "core/entry_line.h"
#include "core/tarn.h"
#include "rules/status_display.h"
#include "screen/menu.h"
#include "serial/terminal_window.h"

namespace tarn {

void serialNotice(Tarn& t, const std::string& text) { raiseNotice(t.wait, "Serial line", text); }

int serialBaudCode(const Tarn& t) {
  const int fromSwitch = t.commandLine.terminalBaud > 0 ? baudCodeOf(t.commandLine.terminalBaud) : -1;
  if (fromSwitch >= 0) return fromSwitch;
  return t.settings.baud >= 0 && t.settings.baud <= 9 ? t.settings.baud : 4;
}

BandFigures bandFigures(const Tarn& t) {
  BandFigures f;
  f.band = bandIndex(t.logging.currentBand);
  if (bandInTable(t.logging.currentBand)) {
    f.qsos = t.statistics.qsoCount[f.band];
    f.points = t.statistics.pointsTotal[f.band];
    f.multipliers = static_cast<long>(t.multipliers.bandMultCount[f.band]);
  }
  return f;
}

void drawTerminalClock(TextScreen& screen, const LocalDateTime& now) {
  auto two = [](int v) {
    v = v < 0 ? 0 : v % 100;
    return std::string{static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
  };
  writeAt(screen, 71, 1, kAttrTitle, two(now.hour) + ":" + two(now.minute) + ":" + two(now.second));
}

void drawSwitchedClock(TextScreen& screen, const Tarn& t) {
  if (t.commandLine.terminalClock && t.clock) drawTerminalClock(screen, t.clock->localNow());
}

int msToNextSecond(const LocalDateTime& now) {
  const int hundredths = now.hundredths >= 0 && now.hundredths <= 99 ? now.hundredths : 0;
  // The clock reads hundredths: a wait of exactly the rest of the second can end just before it
  // turns and draw the same second again; a few milliseconds more land after it.
  return (100 - hundredths) * 10 + 5;
}

std::string openFailureText(const std::string& device, const std::string& reason) {
  return "COMPORT " + device + " cannot be opened: " + reason + "\r\ntarn runs without the serial line.";
}

std::string lineLostText(const std::string& device, int error) {
  return "The serial line " + device + " went away: " + std::strerror(error) +
         "\r\nIt is closed; tarn runs without it.";
}

void serialIdle(SerialLine& line, SerialLinkState& state, Tarn& t) {
  assembleLines(line);
  if (line.port && !state.lossTold) {
    if (const int error = line.port->lineLost()) {
      state.lossTold = true;
      line.port = nullptr;
      serialNotice(t, lineLostText(state.deviceName, error));
    }
  }
}

void handleRemoteCommand(SerialLine& line, Tarn& t) {
  const std::optional<std::string> command = takeRemoteCommand(line);
  if (!command) return;
  if (const std::optional<std::string> message = remoteMessage(*command)) {
    line.remoteMessageDue = *message;  // the wait's overlay pass draws it
    return;
  }
  const std::string reply = remoteReply(*command, bandFigures(t), line.lineEnd);
  if (reply.empty() || !line.port) return;
  const LineSend sent = sendOnLine(line, reply);
  if (sent.tell && sent.result == SendResult::kTimedOut) serialNotice(t, sendFailureText(sent.result));
}

void addSerialCommands(EntryCommands& commands, SerialLine& line) {
  SerialLine* l = &line;
  addEntryCommand(commands, {key::grphT, "serial terminal",
                             [l](EntryContext& c) {
                               Tarn& t = c.tarn;
                               runTerminal(*l, TerminalView{t.wait, frameColour(t),
                                                            frameColour(t)});
                               return EntryResult::kContinue;
                             },
                             sameInBothFields});
}

}  // namespace tarn
