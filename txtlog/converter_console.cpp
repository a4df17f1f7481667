/*
 * Output and input meet in one ConverterConsole: text goes through displayText into the pending
 * buffer c.out and reaches the descriptor at consoleFlush, while openConsole's terminal test picks
 * one of two input paths. In a terminal, RawMode is held while readKeyEvent polls and feeds the
 * key decoder, and fieldKeyOf turns its keys into field actions that drawField shows. Otherwise
 * readInputLine builds lines from buffered bytes. Both answer functions flush before they read, so
 * a question is visible before its answer is awaited. closeConsole must come last, since it writes
 * what is still pending.
 */
#include "txtlog/converter_console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/runtime_error.h"
#include "base/sjis.h"

namespace tarn {

namespace {

// Raw keys for the length of one field or one key; the terminal's mode is put back on every way out.
struct RawMode {
  int fd;
  termios saved{};
  bool active = false;
  explicit RawMode(int f) : fd(f) {
    if (tcgetattr(fd, &saved) != 0) return;
    termios raw = saved;
    // Without ISIG, CTRL C arrives as a key, which fieldKeyOf maps to ESC, instead of raising a
    // signal. Without ICRNL, RETURN stays CR and is not turned into LF.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // If the mode could not be read or set, active stays false and the destructor leaves the
    // terminal alone.
    active = tcsetattr(fd, TCSANOW, &raw) == 0;
  }
  ~RawMode() {
    if (active) tcsetattr(fd, TCSANOW, &saved);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
};

// Async-signal-safe: the modes found at start back, default colour, cursor shown.
void restoreTerminal(void* context) {
  const auto* r = static_cast<const TerminalRestore*>(context);
  ::tcsetattr(r->inFd, TCSANOW, &r->saved);
  static constexpr char kReset[] = "\x1b[0m\x1b[?25h";
  ssize_t ignored = ::write(r->outFd, kReset, sizeof kReset - 1);
  (void)ignored;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take only part of the bytes, so the loop drops what was taken and goes on with the
    // rest.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throwRuntimeError("write console");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// One byte of standard input outside a terminal, or -1 at the end of input.
int readByte(ConverterConsole& c) {
  if (!c.inBuffer.empty()) {
    unsigned char b = static_cast<unsigned char>(c.inBuffer.front());
    c.inBuffer.erase(0, 1);
    return b;
  }
  if (c.inEof) return -1;
  char buf[256];
  ssize_t n;
  do n = ::read(c.inFd, buf, sizeof buf); while (n < 0 && errno == EINTR);
  if (n < 0) throwRuntimeError("read console");
  if (n == 0) {
    c.inEof = true;
    return -1;
  }
  // The buffer is empty here, so assign loses nothing: of n bytes read, the first is returned and
  // n - 1 are kept for later calls.
  c.inBuffer.assign(buf + 1, static_cast<std::size_t>(n - 1));
  return static_cast<unsigned char>(buf[0]);
}

// The next key of the terminal through the key decoder; nothing once the input has ended.
std::optional<KeyEvent> readKeyEvent(ConverterConsole& c) {
  for (;;) {
    // Decoded keys are handed out before any new wait, because one read can bring several keys.
    if (std::optional<KeyEvent> key = takeKey(c.keys)) return key;
    if (c.inEof) {
      elapsed(c.keys, c.keys.escTimeoutMs);  // what was waiting is all there is
      return takeKey(c.keys);
    }
    const int wait = msUntilTimeout(c.keys);
    pollfd p{c.inFd, POLLIN, 0};
    int r;
    do r = ::poll(&p, 1, wait); while (r < 0 && errno == EINTR);
    if (r < 0) throwRuntimeError("poll console");
    if (r == 0) {
      // No byte came within the wait, so the decoder is told the time has passed and can settle a
      // sequence it was holding.
      elapsed(c.keys, wait);
      continue;
    }
    char buf[256];
    ssize_t n;
    do n = ::read(c.inFd, buf, sizeof buf); while (n < 0 && errno == EINTR);
    if (n < 0) throwRuntimeError("read console");
    if (n == 0) c.inEof = true;
    else feed(c.keys, std::string_view(buf, static_cast<std::size_t>(n)));
  }
}

// What a key does in a line field: printable characters, BS, DEL, the cursor keys, RETURN (also
// the LF of the keypad's Enter) and ESC (CTRL C counts as ESC); every other key does nothing.
FieldKey fieldKeyOf(const KeyEvent& e) {
  switch (e.code) {
    case key::enter: case key::ctrlJ: return {FieldKeyKind::kReturn, 0};
    case key::bs: case key::ctrlH: return {FieldKeyKind::kBackspace, 0};
    case key::esc: case key::ctrlC: return {FieldKeyKind::kEscape, 0};
    case key::left: return {FieldKeyKind::kLeft, 0};
    case key::right: return {FieldKeyKind::kRight, 0};
    case key::del: return {FieldKeyKind::kDelete, 0};
    default: break;
  }
  const std::uint8_t ch = characterOf(e.code);
  // Only 0x20 to 0x7E pass as characters; a key that carries e.text is dropped.
  if (e.text == 0 && ch >= 0x20 && ch < 0x7F) return {FieldKeyKind::kChar, static_cast<char>(ch)};
  return {};
}


void drawField(ConverterConsole& c, const LineField& f) {
  // ESC 8 returns to the position consoleLineInput saved with ESC 7. The literal is split because
  // "\x1b8" would be read as one longer hex escape.
  std::string s = "\x1b[?25l\x1b" "8";
  std::string shown = f.text;
  // Padding to the full width wipes what a longer text left: "2004" in a field of 6 is drawn with
  // two blanks after it.
  shown.resize(f.maxLength, ' ');
  s += displayText(shown);
  s += "\x1b" "8";
  // The guard is needed because terminals take a count of 0 in this sequence as 1.
  if (f.cursor > 0) s += "\x1b[" + std::to_string(f.cursor) + "C";
  s += "\x1b[?25h";
  c.out += s;
  consoleFlush(c);
}

// One line of standard input without its line end; nullopt-like false at the end of input.
bool readInputLine(ConverterConsole& c, std::string& line) {
  line.clear();
  for (;;) {
    int b = readByte(c);
    // A last line without LF still counts as a line; only an end with nothing read gives false.
    if (b < 0) return !line.empty();
    if (b == '\n') break;
    line += static_cast<char>(b);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

std::string displayText(std::string_view sjisText) {
  std::string shown;
  shown.reserve(sjisText.size());
  // Replacing before the conversion is harmless to double-byte characters, as Shift-JIS trail
  // bytes start at 0x40 and are never 0x7F.
  for (unsigned char b : sjisText) shown += (b < 0x20 && b != '\n') || b == 0x7F ? '?' : static_cast<char>(b);
  std::string utf8 = sjisToUtf8(shown);
  // C1 controls (U+0080..U+009F) never reach the terminal either.
  std::string safe;
  safe.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    // In UTF-8 these controls are C2 80 to C2 9F. Both bytes become a single "?", while C2 A5, for
    // example, passes unchanged.
    if (b == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      safe += '?';
      ++i;
      continue;
    }
    safe += static_cast<char>(b);
  }
  return safe;
}

ConverterConsole openConsole(int inFd, int outFd) {
  ConverterConsole c;
  c.inFd = inFd;
  c.outFd = outFd;
  c.terminal = isatty(inFd) == 1 && isatty(outFd) == 1;
  if (c.terminal) {
    // On the heap, so the address given to the registration stays valid when the console object is
    // moved.
    c.restore = std::make_unique<TerminalRestore>();
    c.restore->inFd = inFd;
    c.restore->outFd = outFd;
    // Registered only when the modes were read; otherwise the undo action would set the zeroed
    // ones.
    if (tcgetattr(inFd, &c.restore->saved) == 0) {
      c.undo = ShutdownRegistration(ShutdownTier::terminal, restoreTerminal, c.restore.get());
    }
  }
  return c;
}

void closeConsole(ConverterConsole& c) {
  if (c.coloured) c.out += "\x1b[0m";
  c.coloured = false;
  consoleFlush(c);
  // Dropped after the flush, so the undo action stays registered during the last write.
  c.undo.release();
}

void consoleWrite(ConverterConsole& c, std::string_view sjisText) {
  c.out += displayText(sjisText);
  // Text waits here until 65536 bytes have gathered or someone flushes, so a prompt or progress
  // mark needs its own consoleFlush.
  if (c.out.size() >= 1 << 16) consoleFlush(c);
}

void consoleLine(ConverterConsole& c, std::string_view sjisText) {
  consoleWrite(c, sjisText);
  c.out += '\n';
}

void consoleFlush(ConverterConsole& c) {
  std::string pending;
  // Emptied before the write: if that throws, a later flush does not send the same text again.
  pending.swap(c.out);
  writeAll(c.outFd, pending);
}

void consoleColour(ConverterConsole& c, int colour) {
  if (!c.terminal) return;
  switch (colour) {
    case 14: c.out += "\x1b[0;93m"; break;
    case 3: c.out += "\x1b[0;36m"; break;
    case 2: c.out += "\x1b[0;32m"; break;
    default: c.out += "\x1b[0m"; break;  // white: the terminal's own text colour
  }
  c.coloured = true;
}

void consoleClear(ConverterConsole& c) {
  if (c.terminal) c.out += "\x1b[H\x1b[2J";
}

FieldAnswer consoleLineInput(ConverterConsole& c, std::size_t maxLength, unsigned groups, std::string_view offered) {
  LineField f = makeLineField(maxLength, groups, offered);
  bool ended = false;
  if (c.terminal) {
    // Saved after the pending prompt text, so every drawField starts at the place where the field
    // begins.
    c.out += "\x1b" "7";
    consoleFlush(c);
    RawMode raw(c.inFd);
    drawField(c, f);
    while (!f.done) {
      const std::optional<KeyEvent> e = readKeyEvent(c);
      ended = !e;
      // The end of input is passed on as ESC so that the field finishes; readKeyEvent would only
      // keep returning nothing.
      fieldKey(f, e ? fieldKeyOf(*e) : FieldKey{FieldKeyKind::kEscape, 0});
      drawField(c, f);
    }
  } else {
    consoleFlush(c);
    std::string line;
    if (!readInputLine(c, line)) {
      f.escaped = ended = true;
    } else {
      // Each character goes through fieldKey just as a typed one does, so the same field rules
      // apply. An empty line sends no key and leaves the offered text standing.
      for (char ch : line) {
        if (ch == 0x1B) {
          f.escaped = true;
          break;
        }
        fieldKey(f, {FieldKeyKind::kChar, ch});
      }
    }
    // Shows the text the field accepted, which may differ from the line that was read.
    consoleWrite(c, f.text);
  }
  consoleLine(c);
  return {f.text, f.escaped, ended};
}

char consoleAnswerKey(ConverterConsole& c, bool* inputEnded) {
  consoleFlush(c);
  char key = 0;
  if (c.terminal) {
    RawMode raw(c.inFd);
    const std::optional<KeyEvent> e = readKeyEvent(c);
    // 0 also stands for a key without a character, and below for an empty line, so only inputEnded
    // tells the end of input apart.
    key = e && e->text == 0 ? static_cast<char>(characterOf(e->code)) : 0;
    if (inputEnded) *inputEnded = !e;
  } else {
    std::string line;
    const bool got = readInputLine(c, line);
    if (got && !line.empty()) key = line[0];
    if (inputEnded) *inputEnded = !got;
  }
  return key;
}

}  // namespace tarn
