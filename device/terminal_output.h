// The terminal the operator sees: the page on show drawn through ncursesw, top-left, 80 x 25.
//
// The cells of the text screen are the single source of truth; drawScreen compares them with what is
// on the terminal and sends only the cells whose glyph or attribute changed. Every cell goes through the
// glyph map (screen/glyph_map.h), so no byte of cell content reaches the terminal as a control byte or
// escape sequence. Keys are not read here: the keyboard reads the input descriptor itself, and ncurses
// never reads it (no getch, no typeahead check).
//
// Smaller than 80 x 25, the terminal shows a one-line notice until it grows. terminalResized (safe in
// a signal handler: it only sets a flag) makes the next drawScreen take the new size and repaint.
//
// Opening leaves the tty's input raw (device/tty_modes.h), as curses' own program mode too: curses
// turns signals on when it starts, and CTRL C must stay a key from the first moment.
//
// Restoring: restoreTerminalOutput (idempotent) ends ncurses normally. While the output is open, an
// emergency action is registered with the shutdown registry (terminal tier): it writes precomputed reset
// bytes (attributes off, cursor shown, main screen back) with write(2), puts back the tty modes found
// at open with tcsetattr, and is async-signal-safe.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <termios.h>

#include "screen/glyph_map.h"
#include "device/shutdown.h"
#include "screen/text_screen.h"

namespace tarn {

struct TerminalOutput {
  void* screen = nullptr;               // the ncurses SCREEN; null when not open
  std::FILE* out = nullptr;
  std::FILE* in = nullptr;
  int outFd = -1;
  int rows = 0, columns = 0;            // the terminal's size as last taken
  bool tooSmall = false;                // the notice is on show
  bool haveShown = false;               // shownGlyphs/shownAttributes match the terminal
  std::atomic<bool> resizePending{false};
  std::atomic<bool> emergencyDone{false};
  std::array<RowGlyphs, kScreenRows> shownGlyphs{};
  std::array<std::array<std::uint8_t, kScreenColumns>, kScreenRows> shownAttributes{};
  std::array<TextCell, kScreenCells> shownCells{};
  int cursorState = -1;                 // curs_set value last sent
  char resetBytes[160] = {};
  std::size_t resetLength = 0;
  // The tty modes found at open (before curses changed them), put back by the emergency form too.
  termios foundModes{};
  int modesFd = -1;                     // the descriptor they belong to; -1 when not a terminal
  ShutdownRegistration emergency;

  TerminalOutput() = default;
  TerminalOutput(const TerminalOutput&) = delete;  // the shutdown registry holds its address
  TerminalOutput& operator=(const TerminalOutput&) = delete;
  ~TerminalOutput();
};

// Opens ncursesw on the terminal of outFd (output) and inFd (input; never read). Uses $TERM. Takes a
// UTF-8 LC_CTYPE (the user's, or C.UTF-8 when the user's is not UTF-8). Call after the shutdown
// handlers are installed: ncurses then installs no signal handlers of its own. Returns false with a
// message in *error when the terminal cannot be used.
bool openTerminalOutput(TerminalOutput& t, int outFd, int inFd, std::string* error);
// Draws the page on show and the console cursor; only what changed is sent.
void drawScreen(TerminalOutput& t, const TextScreen& s);
// Makes the screen's present hook draw on this terminal.
void attachTerminalOutput(TerminalOutput& t, TextScreen& s);
// The terminal changed size: the next drawScreen takes the new size and repaints. Async-signal-safe.
void terminalResized(TerminalOutput& t);
// Before the program stops (SIGTSTP): the terminal as the shell had it (curses' endwin), the screen
// kept.
void suspendTerminalOutput(TerminalOutput& t);
// After it continued: the next drawScreen takes the size again and repaints every cell.
void resumeTerminalOutput(TerminalOutput& t);
// Ends ncurses and gives the terminal back as it was found; idempotent.
void restoreTerminalOutput(TerminalOutput& t);
// The emergency form (a ShutdownAction; context is the TerminalOutput): write(2) of the reset bytes,
// then the tty modes found at open.
void emergencyRestoreTerminalOutput(void* context);
// The one-line notice shown while the terminal is smaller than 80 x 25.
std::string smallTerminalNotice(int columns, int rows);

}  // namespace tarn
