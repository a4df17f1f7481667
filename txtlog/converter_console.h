// The converter's console: what it writes for the operator and the answers it reads.
//
// In a terminal (standard input and output both terminals) the banner has its colours, the prompts
// are edited as line fields in raw mode and the overwrite question takes one key; the keys are read
// through the logger's key decoder (the same sequences, UTF-8 and lone-ESC timeout). Otherwise nothing
// but plain text is written, and every prompt and the overwrite answer is one line of standard input.
// Text goes out as UTF-8; the program's own text is Shift-JIS and is converted here, and control
// bytes of any text (a typed file name, say) are shown as "?", so no escape sequence reaches the
// terminal except the console's own.
#pragma once

#include <termios.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/key_decoder.h"
#include "device/shutdown.h"
#include "txtlog/field_input.h"

namespace tarn {

// The terminal's modes as the program found them, put back by the undo registry when a signal ends
// the program while a field has the terminal in raw mode or a colour is set.
struct TerminalRestore {
  int inFd = 0;
  int outFd = 1;
  termios saved{};
};

struct ConverterConsole {
  int inFd = 0;
  int outFd = 1;
  bool terminal = false;
  bool coloured = false;   // a colour was set and must be reset at the end
  std::string out;         // pending output, UTF-8
  std::string inBuffer;    // bytes read from standard input but not yet used (outside a terminal)
  KeyDecoder keys;         // in a terminal: its bytes decoded into keys, as the logger decodes them
  bool inEof = false;
  std::unique_ptr<TerminalRestore> restore;  // in a terminal: what the undo action puts back
  ShutdownRegistration undo;                 // released by closeConsole
};

// A console on the two descriptors; terminal when both are terminals. In a terminal the modes found
// are registered with the undo registry (installShutdownHandlers makes signals run it).
ConverterConsole openConsole(int inFd, int outFd);
// Resets the colour, writes what is pending and drops the undo registration.
void closeConsole(ConverterConsole& c);

// Shift-JIS text, shown as UTF-8 with control bytes (other than the line end) as "?".
void consoleWrite(ConverterConsole& c, std::string_view sjisText);
// The text and a line end.
void consoleLine(ConverterConsole& c, std::string_view sjisText = {});
void consoleFlush(ConverterConsole& c);
// Text colours of the console (14 yellow, 3 cyan, 2 green, 7 white: the terminal's own colour);
// nothing outside a terminal.
void consoleColour(ConverterConsole& c, int colour);
void consoleClear(ConverterConsole& c);

struct FieldAnswer {
  std::string text;
  bool escaped = false;
  bool inputEnded = false;  // the input ended before an answer came (escaped is set too)
};

// A line field at the cursor; outside a terminal one line of input (end of input counts as ESC, and
// inputEnded tells it from a typed one). An offered answer stands in the field (makeLineField);
// outside a terminal an empty line takes it.
FieldAnswer consoleLineInput(ConverterConsole& c, std::size_t maxLength, unsigned groups,
                             std::string_view offered = {});
// One key in a terminal, else the first character of one line of input; 0 at the end of input, which
// *inputEnded then tells.
char consoleAnswerKey(ConverterConsole& c, bool* inputEnded = nullptr);

// The UTF-8 form in which a Shift-JIS text is shown: controls other than LF become "?".
std::string displayText(std::string_view sjisText);

}  // namespace tarn
