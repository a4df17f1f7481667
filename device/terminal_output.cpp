// The ncursesw renderer of the page on show. ncurses keeps its own picture of the terminal and sends
// the differences; on top of that the renderer hands it only the cells whose glyph or attribute changed,
// which keeps a one-key update to a few dozen bytes and a few microseconds.
#include "device/terminal_output.h"

#include "device/tty_modes.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <cstring>


namespace tarn {

namespace {

SCREEN* screenOf(TerminalOutput& t) { return static_cast<SCREEN*>(t.screen); }

// ncursesw writes UTF-8 only under a UTF-8 LC_CTYPE.
void takeUtf8Locale() {
  setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");
}

void takeSize(TerminalOutput& t) {
  struct winsize ws {};
  if (ioctl(t.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    t.rows = ws.ws_row;
    t.columns = ws.ws_col;
    return;
  }
  const char* lines = std::getenv("LINES");
  const char* cols = std::getenv("COLUMNS");
  t.rows = lines ? std::atoi(lines) : kScreenRows;
  t.columns = cols ? std::atoi(cols) : kScreenColumns;
  if (t.rows <= 0) t.rows = kScreenRows;
  if (t.columns <= 0) t.columns = kScreenColumns;
}

void appendCapability(TerminalOutput& t, const char* name) {
  char* cap = tigetstr(const_cast<char*>(name));
  if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return;
  std::size_t n = std::strlen(cap);
  if (t.resetLength + n > sizeof t.resetBytes) return;
  std::memcpy(t.resetBytes + t.resetLength, cap, n);
  t.resetLength += n;
}

// ncurses leaves a signal alone when the program already handles it; for the ones still at their
// default it would install its own (which call exit). Ignoring them for the length of newterm keeps
// signals wholly with the shutdown registry.
struct QuietSignals {
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGTSTP, SIGWINCH, SIGQUIT};
  struct sigaction saved[sizeof kSignals / sizeof kSignals[0]] {};
  bool changed[sizeof kSignals / sizeof kSignals[0]] = {};
  QuietSignals() {
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
      sigaction(kSignals[i], nullptr, &saved[i]);
      if (!(saved[i].sa_flags & SA_SIGINFO) && saved[i].sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(kSignals[i], &ignore, nullptr);
        changed[i] = true;
      }
    }
  }
  ~QuietSignals() {
    for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
      if (changed[i]) sigaction(kSignals[i], &saved[i], nullptr);
  }
};

// raw(), noecho() and nonl() for curses, then the full raw input of the key reader on each terminal
// descriptor, kept as curses' program mode.
void keepRawInput(SCREEN* sp, std::initializer_list<int> fds) {
  SCREEN* previous = set_term(sp);
  raw();
  noecho();
  nonl();
  for (int fd : fds) {
    termios modes{};
    if (fd < 0 || !isatty(fd) || tcgetattr(fd, &modes) != 0 || hasRawInput(modes)) continue;
    makeRawInput(modes);
    tcsetattr(fd, TCSANOW, &modes);
  }
  def_prog_mode();
  if (previous != nullptr && previous != sp) set_term(previous);
}

short colourPair(std::uint8_t attribute) {
  // Attribute bits 5 blue, 6 red, 7 green to the curses colour number (red 1, green 2, blue 4).
  int c = ((attribute & 0x20) ? COLOR_BLUE : 0) | ((attribute & 0x40) ? COLOR_RED : 0) |
          ((attribute & 0x80) ? COLOR_GREEN : 0);
  return static_cast<short>(c + 1);
}

attr_t cursesAttributes(std::uint8_t attribute) {
  attr_t a = A_NORMAL;
  if (attribute & kAttrReverse) a |= A_REVERSE;
  if (attribute & kAttrUnderline) a |= A_UNDERLINE;
  if (attribute & kAttrBlink) a |= A_BLINK;
  return a;
}

void putGlyph(int y, int x, char32_t cp, std::uint8_t attribute) {
  wchar_t text[2] = {static_cast<wchar_t>(cp), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, cursesAttributes(attribute), has_colors() ? colourPair(attribute) : 0, nullptr);
  mvadd_wch(y, x, &cell);
}

void drawNotice(TerminalOutput& t) {
  erase();
  std::string notice = smallTerminalNotice(t.columns, t.rows);
  mvaddnstr(0, 0, notice.c_str(), t.columns);
  if (t.cursorState != 0) curs_set(0);
  t.cursorState = 0;
  refresh();
}

void drawCursor(TerminalOutput& t, const TextScreen& s) {
  const ConsoleState& c = s.console;
  int x = c.x1 + c.cursorX - 1, y = c.y1 + c.cursorY - 1;
  bool visible = c.cursorVisible && x >= 0 && x < kScreenColumns && y >= 0 && y < kScreenRows;
  if (visible) move(y, x);
  int state = visible ? 1 : 0;
  if (state != t.cursorState) curs_set(state);
  t.cursorState = state;
  leaveok(stdscr, visible ? FALSE : TRUE);
}

}  // namespace

std::string smallTerminalNotice(int columns, int rows) {
  // Short, so that most of it shows even on a narrow terminal.
  return "tarn needs 80 x 25 (now " + std::to_string(columns) + " x " + std::to_string(rows) + ")";
}

TerminalOutput::~TerminalOutput() { restoreTerminalOutput(*this); }

// Until curses has once come back from endwin it takes its screen for one that a low-level program
// drives, and sends its output to the terminal after every cursor move of an update: a page went out
// in some eighty writes instead of two. So curses leaves once at once, before anything is shown, with
// its output (what leaving sends, and the start it had buffered) going nowhere and the terminal's modes
// left as they are, and comes back with an empty update that sends the start again; from then on an
// update goes out as one buffer. Before the colours are started, so coming back resets no palette.
void comeBackOnce(TerminalOutput& t, int outFd) {
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0) return;
  const bool away = dup2(nowhere, t.outFd) == t.outFd;
  close(nowhere);
  if (!away) return;
  endwin();
  if (dup2(outFd, t.outFd) != t.outFd) return;  // cannot happen: outFd is open and t.outFd was its copy
  refresh();
  clearok(curscr, TRUE);  // the first page clears the terminal in its own colours, as it did
}

bool openTerminalOutput(TerminalOutput& t, int outFd, int inFd, std::string* error) {
  if (t.screen != nullptr) return true;
  takeUtf8Locale();
  int outCopy = dup(outFd), inCopy = dup(inFd);
  t.out = outCopy >= 0 ? fdopen(outCopy, "w") : nullptr;
  t.in = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
  if (t.out == nullptr || t.in == nullptr) {
    if (t.out) std::fclose(t.out); else if (outCopy >= 0) close(outCopy);
    if (t.in) std::fclose(t.in); else if (inCopy >= 0) close(inCopy);
    t.out = t.in = nullptr;
    if (error) *error = "cannot open the terminal";
    return false;
  }
  t.outFd = outCopy;
  t.modesFd = -1;
  for (int fd : {inCopy, outCopy}) {
    if (t.modesFd < 0 && isatty(fd) && tcgetattr(fd, &t.foundModes) == 0) t.modesFd = fd;
  }
  SCREEN* sp;
  {
    QuietSignals quiet;
    sp = newterm(nullptr, t.out, t.in);
    // newterm leaves the tty in cbreak mode, signals on: CTRL C would end the program until the key
    // reader next put raw input back. Raw input at once, and as curses' own program mode, so nothing
    // curses does later (a redraw after endwin, a resize) turns signals on again.
    if (sp != nullptr) keepRawInput(sp, {fileno(t.in), outCopy});
  }
  if (sp == nullptr) {
    std::fclose(t.out);
    std::fclose(t.in);
    t.out = t.in = nullptr;
    t.outFd = -1;
    t.modesFd = -1;
    const char* term = std::getenv("TERM");
    if (error) *error = std::string("cannot drive the terminal type ") + (term ? term : "(TERM not set)");
    return false;
  }
  t.screen = sp;
  set_term(sp);
  comeBackOnce(t, outFd);
  typeahead(-1);            // never look at the input: the keyboard owns it
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  idlok(stdscr, FALSE);
  if (has_colors()) {
    start_color();
    for (short c = 0; c < 8; ++c) init_pair(static_cast<short>(c + 1), c, COLOR_BLACK);
  }
  t.resetLength = 0;
  appendCapability(t, "sgr0");
  appendCapability(t, "cnorm");
  appendCapability(t, "rmcup");
  t.emergencyDone = false;
  t.emergency = ShutdownRegistration(ShutdownTier::terminal, &emergencyRestoreTerminalOutput, &t);
  takeSize(t);
  resize_term(t.rows, t.columns);
  t.haveShown = false;
  t.tooSmall = false;
  t.cursorState = -1;
  return true;
}

void terminalResized(TerminalOutput& t) { t.resizePending.store(true, std::memory_order_relaxed); }

void attachTerminalOutput(TerminalOutput& t, TextScreen& s) {
  s.present = [&t](const TextScreen& screen) { drawScreen(t, screen); };
}

void drawScreen(TerminalOutput& t, const TextScreen& s) {
  if (t.screen == nullptr || t.emergencyDone) return;
  set_term(screenOf(t));
  if (t.resizePending.exchange(false, std::memory_order_relaxed)) {
    takeSize(t);
    resize_term(t.rows, t.columns);
    clearok(curscr, TRUE);
    t.haveShown = false;
  }
  if (t.rows < kScreenRows || t.columns < kScreenColumns) {
    if (!t.tooSmall || !t.haveShown) drawNotice(t);
    t.tooSmall = true;
    t.haveShown = true;
    return;
  }
  if (t.tooSmall) {
    t.tooSmall = false;
    t.haveShown = false;
    erase();
  }
  const TextPage& page = activeCells(s);
  RowGlyphs glyphs;
  for (int y = 0; y < kScreenRows; ++y) {
    const TextCell* row = &page[static_cast<std::size_t>(y * kScreenColumns)];
    TextCell* shownRow = &t.shownCells[static_cast<std::size_t>(y * kScreenColumns)];
    if (t.haveShown && std::memcmp(static_cast<const void*>(row), static_cast<const void*>(shownRow),
                                   sizeof(TextCell) * kScreenColumns) == 0)
      continue;
    std::copy(row, row + kScreenColumns, shownRow);
    rowGlyphs(row, glyphs);
    RowGlyphs& shown = t.shownGlyphs[static_cast<std::size_t>(y)];
    auto& shownAttr = t.shownAttributes[static_cast<std::size_t>(y)];
    for (int x = 0; x < kScreenColumns; ++x) {
      const Glyph& g = glyphs[x];
      // A covered right half takes the attribute of its left half.
      std::uint8_t attribute = g.width == 0 ? row[x - 1].attribute : row[x].attribute;
      if (t.haveShown && shown[x] == g && shownAttr[x] == attribute) continue;
      shown[x] = g;
      shownAttr[x] = attribute;
      if (g.width == 0) continue;
      bool secret = (attribute & kAttrVisible) == 0;
      if (secret) {
        putGlyph(y, x, U' ', attribute);
        if (g.width == 2) putGlyph(y, x + 1, U' ', attribute);
      } else {
        putGlyph(y, x, g.codePoint, attribute);
      }
    }
  }
  t.haveShown = true;
  drawCursor(t, s);
  wnoutrefresh(stdscr);
  doupdate();
}

void suspendTerminalOutput(TerminalOutput& t) {
  if (t.screen == nullptr || t.emergencyDone) return;
  set_term(screenOf(t));
  attrset(A_NORMAL);
  endwin();
}

void resumeTerminalOutput(TerminalOutput& t) {
  if (t.screen == nullptr || t.emergencyDone) return;
  // The next drawScreen takes the size again (it may have changed while stopped) and sends every
  // cell; curses puts its program mode back with it.
  t.resizePending.store(true, std::memory_order_relaxed);
  t.haveShown = false;
  t.cursorState = -1;
}

void restoreTerminalOutput(TerminalOutput& t) {
  if (t.screen == nullptr) return;
  SCREEN* sp = screenOf(t);
  set_term(sp);
  if (!t.emergencyDone) {
    attrset(A_NORMAL);
    endwin();
  }
  delscreen(sp);
  t.screen = nullptr;
  std::fclose(t.out);
  std::fclose(t.in);
  t.out = t.in = nullptr;
  t.outFd = -1;
  t.modesFd = -1;
  t.emergency.release();
}

void emergencyRestoreTerminalOutput(void* context) {
  auto* t = static_cast<TerminalOutput*>(context);
  if (t->emergencyDone.exchange(true)) return;
  std::size_t done = 0;
  while (done < t->resetLength) {
    ssize_t n = write(t->outFd, t->resetBytes + done, t->resetLength - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (t->modesFd >= 0) tcsetattr(t->modesFd, TCSANOW, &t->foundModes);
}

}  // namespace tarn
