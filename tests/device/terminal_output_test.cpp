// The renderer on a pseudo-terminal: what reaches the terminal is read back from the master side.
#include "device/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "base/sjis.h"

namespace tarn {
namespace {

// A pty pair whose master side is drained by a thread into `bytes`.
struct Pty {
  int master = -1, slave = -1;
  std::mutex lock;
  std::string bytes;
  std::thread reader;
  std::atomic<bool> stop{false};

  explicit Pty(int columns = 80, int rows = 25) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return;
    reader = std::thread([this] {
      char buf[4096];
      while (!stop) {
        struct pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> g(lock);
        bytes.append(buf, static_cast<std::size_t>(n));
      }
    });
  }
  ~Pty() {
    stop = true;
    if (reader.joinable()) reader.join();
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  void resize(int columns, int rows) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(slave, TIOCSWINSZ, &ws);
  }
  // Everything that arrived once the output has been quiet for a moment; clears the buffer.
  std::string take() {
    std::size_t last = static_cast<std::size_t>(-1);
    for (int i = 0; i < 200; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::lock_guard<std::mutex> g(lock);
      if (bytes.size() == last) break;
      last = bytes.size();
    }
    std::lock_guard<std::mutex> g(lock);
    std::string out;
    out.swap(bytes);
    return out;
  }
};

struct TerminalOutputTest : ::testing::Test {
  void SetUp() override { setenv("TERM", "xterm-256color", 1); }
  // The renderer opened on the slave side of pty.
  static bool openOn(Pty& pty, TerminalOutput& t) {
    std::string error;
    if (pty.master < 0) error = "no pty";
    else if (openTerminalOutput(t, pty.slave, pty.slave, &error)) return true;
    ADD_FAILURE() << error;
    return false;
  }
};

// Checks that every escape sequence in out is one a screen renderer sends (cursor moves, attributes,
// erases, modes, repeat) and that the text between them holds no control character other than the
// cursor-moving CR, LF, BS and TAB, and no C1 character. Returns the printable text, escapes removed.
std::string checkOnlyRendererSequences(const std::string& out) {
  std::string text;
  for (std::size_t i = 0; i < out.size();) {
    auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1B) {
      EXPECT_LT(i + 1, out.size());
      if (i + 1 >= out.size()) break;
      char kind = out[i + 1];
      if (kind == '[') {
        std::size_t j = i + 2;
        while (j < out.size() && out[j] >= 0x30 && out[j] <= 0x3F) ++j;  // parameters
        while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x2F) ++j;  // intermediates
        EXPECT_LT(j, out.size());
        if (j >= out.size()) break;
        EXPECT_NE(std::string("HfmKJhlABCDGdrX@PLMSTbEFtn").find(out[j]), std::string::npos)
            << "unexpected CSI final " << out[j] << " in " << out.substr(i, j - i + 1);
        i = j + 1;
      } else if (kind == '(' || kind == ')') {
        i += 3;  // character set designation
      } else {
        EXPECT_NE(std::string("78=>M").find(kind), std::string::npos) << "unexpected ESC " << kind;
        i += 2;
      }
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      EXPECT_TRUE(b == '\r' || b == '\n' || b == '\b' || b == '\t') << "control byte " << int(b);
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF && i + 1 < out.size()) {  // two-byte UTF-8: never a C1 character
      unsigned cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(out[i + 1]) & 0x3Fu);
      EXPECT_FALSE(cp >= 0x80 && cp <= 0x9F) << "C1 character U+" << std::hex << cp;
    }
    EXPECT_FALSE(b >= 0x80 && b <= 0xBF && (i == 0 || static_cast<unsigned char>(out[i - 1]) < 0x80))
        << "stray byte " << int(b);
    text += out[i];
    ++i;
  }
  return text;
}

TEST_F(TerminalOutputTest, HostileCellsReachTheTerminalOnlyAsGlyphs) {
  Pty pty;
  TerminalOutput t;
  ASSERT_TRUE(openOn(pty, t));
  TextScreen s;
  const char* hostile[] = {
      "\x1b[2J\x1b[31mred",        // CSI: clear screen, colour
      "\x1b]0;pwned\x07",          // OSC: window title
      "\x1b]52;c;Y2xpcA==\x1b\\",  // OSC 52: clipboard, ST-terminated
      "\x1bP+q544e\x1b\\",         // DCS
      "\x9b" "6n\x9d" "0;x\x07",   // 8-bit CSI and OSC
      "\x85\x84\x8d\x90\x9c",      // C1 controls
      "AB\x08\x08XY\x7f",          // BS and DEL
      "\xe2\x80\xae\xe2\x80\x8b",  // RLO and zero width space as UTF-8 bytes
      "\x1b" "c",                  // full reset
      "\x0e\x0f\x05\x00\x18\x1a",  // shift out/in, ENQ, NUL, CAN, SUB
  };
  int y = 1;
  for (const char* h : hostile) {
    writeAt(s, 1, y, 0xE1, h);
    writeText(s, 40, y++, 7, h);
  }
  putCell(s, 1, 20, 0xE1, 0x00);
  writeText(s, 1, 21, 7, "\x88\x1b[m");  // a lead byte before ESC
  drawScreen(t, s);
  std::string out = pty.take();
  ASSERT_FALSE(out.empty());
  std::string text = checkOnlyRendererSequences(out);
  EXPECT_NE(text.find("␛]0;pwned␇"), std::string::npos);
  EXPECT_NE(text.find("AB␈␈XY␡"), std::string::npos);
  restoreTerminalOutput(t);
  checkOnlyRendererSequences(pty.take());
}

TEST_F(TerminalOutputTest, AnyCellContentWhateverItsCodeReachesTheTerminalOnlyAsGlyphs) {
  // Cells are plain data any module may fill: random 16-bit codes, matched and broken pairs of any
  // JIS code, and every attribute, drawn again and again, give only the renderer's own sequences.
  Pty pty;
  TerminalOutput t;
  ASSERT_TRUE(openOn(pty, t));
  TextScreen s;
  std::mt19937 random(2026);
  for (int round = 0; round < 6; ++round) {
    TextPage& page = activeCells(s);
    for (std::size_t i = 0; i < page.size(); ++i) {
      const auto code = static_cast<std::uint16_t>(random());
      switch (random() % 3) {
        case 0: page[i].code = code; break;
        case 1: page[i].code = code & 0xFF; break;
        default:
          page[i].code = leftHalfCode(code);
          if (i + 1 < page.size()) page[++i].code = rightHalfCode(code);
      }
      page[i].attribute = static_cast<std::uint8_t>(random());
    }
    s.console.cursorVisible = round % 2 == 0;
    drawScreen(t, s);
    checkOnlyRendererSequences(pty.take());
    ASSERT_FALSE(::testing::Test::HasFailure()) << "round " << round;
  }
  restoreTerminalOutput(t);
}

TEST_F(TerminalOutputTest, RepaintsOnlyWhatChanged) {
  Pty pty;
  TerminalOutput t;
  ASSERT_TRUE(openOn(pty, t));
  TextScreen s;
  for (int y = 1; y <= 25; ++y) writeText(s, 1, y, 7, sjis("日本語のテキスト、コンテスト交信記録。"));
  drawScreen(t, s);
  std::string full = pty.take();
  EXPECT_NE(full.find("日本語のテキスト"), std::string::npos);
  drawScreen(t, s);
  EXPECT_EQ(pty.take(), "");  // nothing changed, nothing sent
  putCell(s, 40, 12, 0xC1, 'Q');
  drawScreen(t, s);
  std::string one = pty.take();
  EXPECT_NE(one.find('Q'), std::string::npos);
  EXPECT_LE(one.size(), 64u);
  // Overwriting the right half of a pair turns its left half into the placeholder.
  putCell(s, 2, 1, 0xE1, 'Z');
  drawScreen(t, s);
  std::string broken = pty.take();
  EXPECT_NE(broken.find("␦Z"), std::string::npos);
}

TEST_F(TerminalOutputTest, SmallTerminalShowsANoticeUntilItGrows) {
  Pty pty(60, 20);
  TerminalOutput t;
  ASSERT_TRUE(openOn(pty, t));
  TextScreen s;
  writeAt(s, 1, 1, 0xE1, "MAINSCREEN");
  drawScreen(t, s);
  std::string small = pty.take();
  EXPECT_NE(small.find("80 x 25"), std::string::npos);
  EXPECT_EQ(small.find("MAINSCREEN"), std::string::npos);
  pty.resize(100, 30);
  terminalResized(t);
  drawScreen(t, s);
  EXPECT_NE(pty.take().find("MAINSCREEN"), std::string::npos);
}

TEST_F(TerminalOutputTest, RestoreIsIdempotentAndTheEmergencyFormWritesResetBytes) {
  Pty pty;
  ASSERT_GE(pty.master, 0);
  {
    TerminalOutput t;
    ASSERT_TRUE(openOn(pty, t));
    TextScreen s;
    drawScreen(t, s);
    pty.take();
    ASSERT_GT(t.resetLength, 0u);
    emergencyRestoreTerminalOutput(&t);
    emergencyRestoreTerminalOutput(&t);  // once only
    std::string reset = pty.take();
    EXPECT_EQ(reset, std::string(t.resetBytes, t.resetLength));
    EXPECT_NE(reset.find("\x1b[?1049l"), std::string::npos);  // main screen back
    EXPECT_NE(reset.find("\x1b[?25h"), std::string::npos);    // cursor shown
    writeAt(s, 1, 1, 0xE1, "AFTER");
    drawScreen(t, s);                    // after the emergency reset nothing more is drawn
    EXPECT_EQ(pty.take().find("AFTER"), std::string::npos);
  }
  TerminalOutput t;
  ASSERT_TRUE(openOn(pty, t));
  restoreTerminalOutput(t);
  restoreTerminalOutput(t);
  EXPECT_NE(pty.take().find("\x1b[?1049l"), std::string::npos);
}

TEST_F(TerminalOutputTest, NcursesInstallsNoSignalHandlers) {
  Pty pty;
  struct sigaction before[3] {}, after[3] {};
  int signals[3] = {SIGINT, SIGTERM, SIGWINCH};
  for (int i = 0; i < 3; ++i) sigaction(signals[i], nullptr, &before[i]);
  TerminalOutput t;
  ASSERT_TRUE(openOn(pty, t));
  for (int i = 0; i < 3; ++i) {
    sigaction(signals[i], nullptr, &after[i]);
    EXPECT_EQ(after[i].sa_handler, before[i].sa_handler) << signals[i];
  }
}

TEST_F(TerminalOutputTest, OpeningLeavesRawInputSoCtrlCIsAKey) {
  // curses' newterm puts the tty in cbreak mode with signals on; the screen must hand it back raw
  // before the first key is read, or CTRL C typed during start-up ends the program.
  Pty pty;
  ASSERT_GE(pty.master, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  ASSERT_TRUE(before.c_lflag & ISIG) << "a fresh pty starts cooked";
  TerminalOutput t;
  ASSERT_TRUE(openOn(pty, t));
  termios now{};
  ASSERT_EQ(tcgetattr(pty.slave, &now), 0);
  EXPECT_FALSE(now.c_lflag & (ISIG | ICANON | IEXTEN | ECHO));
  EXPECT_FALSE(now.c_iflag & (IXON | IXOFF | ICRNL));
  pty.take();
  // CTRL C, Z, S and Q arrive as bytes, not as signals or flow control (Q last, so that a terminal
  // stopped by S would run again).
  ASSERT_EQ(write(pty.master, "\x03\x1a\x13\x11", 4), 4);
  std::string got;
  for (int i = 0; i < 100 && got.size() < 4; ++i) {
    struct pollfd p{pty.slave, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buf[8];
    const ssize_t n = read(pty.slave, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, "\x03\x1a\x13\x11");
  restoreTerminalOutput(t);
  ASSERT_EQ(tcgetattr(pty.slave, &now), 0);
  EXPECT_EQ(now.c_lflag & (ISIG | ICANON), before.c_lflag & (ISIG | ICANON)) << "the modes as found";
  // The emergency form (a signal, a crash) gives the modes back as well.
  TerminalOutput again;
  ASSERT_TRUE(openOn(pty, again));
  emergencyRestoreTerminalOutput(&again);
  ASSERT_EQ(tcgetattr(pty.slave, &now), 0);
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  restoreTerminalOutput(again);
}

TEST_F(TerminalOutputTest, UnknownTerminalTypeIsAnError) {
  Pty pty;
  ASSERT_GE(pty.master, 0);
  setenv("TERM", "no-such-terminal-type", 1);
  TerminalOutput t;
  std::string error;
  EXPECT_FALSE(openTerminalOutput(t, pty.slave, pty.slave, &error));
  EXPECT_NE(error.find("no-such-terminal-type"), std::string::npos);
}

}  // namespace
}  // namespace tarn
