#include "serial/terminal_window.h"

#include <cstring>

#include "screen/keyboard.h"
#include "screen/wait.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {

namespace {

// The inside of the window (1, 3)-(80, 23).
constexpr int kInsideX1 = 2, kInsideY1 = 4, kInsideX2 = 79, kInsideY2 = 22;

void sendKey(SerialLine& line, KeyCode code, TextScreen& screen) {
  if (!line.port) return;
  std::string bytes;
  const std::uint8_t ch = characterOf(code);
  if (ch != 0) bytes.push_back(static_cast<char>(ch));
  else bytes = {'\0', static_cast<char>(keyNumberOf(code))};
  const LineSend sent = sendOnLine(line, bytes);
  if (sent.tell) {
    const std::uint16_t colour = screen.console.textColour;
    if (whereX(screen) != 1) newLine(screen);
    setTextColour(screen, 2 | 4);
    writeLine(screen, sendFailureText(sent.result));
    setTextAttribute(screen, colour);
  }
}

// The line went away while the window is open (the far end closed, an adapter was unplugged): said
// once in the window, and the line is closed here, so nothing more is sent and the entry line's
// notice of the loss is not given again.
void tellLineGone(SerialLine& line, TextScreen& screen) {
  const int error = line.port ? line.port->lineLost() : 0;
  line.port = nullptr;
  const std::uint16_t colour = screen.console.textColour;
  if (whereX(screen) != 1) newLine(screen);
  setTextColour(screen, 2 | 4);
  writeLine(screen, "The serial line went away" + (error ? ": " + std::string(std::strerror(error)) : std::string()));
  writeLine(screen, "It is closed; what is typed is not sent.");
  setTextAttribute(screen, colour);
}

// A count on the bottom frame at column x: a shorter count that replaces a longer one puts the frame
// line back over the rest of the longer one.
void frameLabel(TextScreen& s, int x, const std::string& label, std::size_t& shownWidth) {
  // The bottom frame's line at its right end, beyond every label.
  if (const TextCell* line = cellAt(s, 79, 23)) {
    const TextCell frameLine = *line;
    for (std::size_t i = label.size(); i < shownWidth; ++i)
      putCell(s, x + static_cast<int>(i), 23, frameLine.attribute, static_cast<std::uint8_t>(frameLine.code));
  }
  writeAt(s, x, 23, kAttrRed | kAttrReverse, label);
  shownWidth = label.size();
}

}  // namespace

std::string speedLabel(int baudCode) {
  switch (baudCode) {
    case 0: return " 110";
    case 1: return " 150";
    case 8: return "19200";
    case 9: return "38400";
    default: break;
  }
  static const char* hundreds[] = {" 3", " 6", "12", "24", "48", "96"};
  const int code = baudCode >= 2 && baudCode <= 7 ? baudCode : 4;
  return std::string(hundreds[code - 2]) + "00";
}

std::string overrunText(std::uint64_t lost) {
  return "*** " + std::to_string(lost) + " bytes lost: more arrived than the ring holds ***";
}

std::uint64_t showReceived(SerialLine& line, TextScreen& screen) {
  std::string bytes;
  const std::uint64_t lost = takeReceived(line.ring, line.rxShowPos, bytes);
  if (lost > 0) {
    const std::uint16_t colour = screen.console.textColour;
    if (whereX(screen) != 1) newLine(screen);
    setTextColour(screen, 4);  // red
    setReverse(screen, true);
    writeString(screen, overrunText(lost));
    setTextAttribute(screen, colour);
    newLine(screen);
  }
  std::string shown;
  shown.reserve(bytes.size());
  for (char b : bytes) {
    if (b == '\t') shown.push_back(' ');
    else if (b != '\0') shown.push_back(b);
  }
  writeString(screen, shown);
  return lost;
}

void runTerminal(SerialLine& line, const TerminalView& v) {
  TextScreen& s = *v.wait.page;
  if (!openWindow(s, v.wait.windows, 1, 3, 80, 23, "Terminal", v.titleColour, v.frameColour)) return;
  writeAt(s, 3, 23, v.frameColour, speedLabel(line.baudCode));
  setConsoleWindow(s, kInsideX1, kInsideY1, kInsideX2, kInsideY2);
  clearWindow(s);
  if (line.savedTerminal) {
    restoreArea(s, line.savedTerminal->area);
    setTextAttribute(s, line.savedTerminal->textColour);
    gotoXY(s, line.savedTerminal->cursorX, line.savedTerminal->cursorY);
  }
  if (!line.port) {
    setTextColour(s, 2 | 4);
    writeLine(s, "No serial line is open (COMPORT).");
    setTextColour(s, 7);
  }
  showCursor(s);
  std::size_t lostWidth = 0, droppedWidth = 0;
  std::uint64_t droppedShown = 0;
  const SerialPort* opened = line.port;  // the line as the window found it
  bool leave = false;
  while (!leave) {
    if (opened && (line.port != opened || line.port->lineLost() != 0)) {
      tellLineGone(line, s);
      opened = nullptr;
    }
    while (!leave && keyReady(v.wait)) {
      const KeyCode code = readKey(v.wait);
      if (characterOf(code) == 0x1B) {
        leave = true;
        break;
      }
      sendKey(line, code, s);
      if (characterOf(code) == '+') leave = true;
    }
    // The marked line may scroll away under what follows it: the bottom frame keeps the count.
    if (const std::uint64_t lost = showReceived(line, s))
      frameLabel(s, 10, " " + std::to_string(lost) + " bytes lost ", lostWidth);
    if (line.sendsDropped != droppedShown) {
      droppedShown = line.sendsDropped;
      frameLabel(s, 45, " " + std::to_string(droppedShown) + " sends dropped ", droppedWidth);
    }
    if (!leave) idleKeyReady(v.wait);
  }
  SavedTerminalScreen& saved = line.savedTerminal ? *line.savedTerminal : line.savedTerminal.emplace();
  saveArea(s, saved.area);
  saved.cursorX = whereX(s);
  saved.cursorY = whereY(s);
  saved.textColour = s.console.textColour;
  closeWindow(s, v.wait.windows);
}

}  // namespace tarn
