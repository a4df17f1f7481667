// The terminal window: what it sends, what it shows of the ring, and what it keeps between openings.
#include "serial/terminal_window.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "device/fake_terminal.h"
#include "recording_port.h"
#include "device/scripted_keys.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "screen/windows.h"
#include "screen/wait.h"

namespace tarn {
namespace {


struct TerminalRig {
  TextScreen screen;
  Wait wait{&screen, &keyboard};
  ScriptedKeys keys;
  Keyboard keyboard;
  RecordingPort port;
  SerialLine line;
  TerminalRig() {
    keyboard.input = &keys;
    serialStart(line, false);
    line.port = &port;
  }
  void receive(const std::string& bytes) {
    receiveBytes(line.ring, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  // Opens the terminal and types the keys; at its first wait for a key after them the screen is taken
  // and ESC leaves. The screen as the operator saw it.
  std::string look(std::initializer_list<KeyCode> typed = {}) {
    keys.push(typed);
    std::string shown;
    screen.present = [&](const TextScreen& s) {
      if (!shown.empty()) return;
      shown = screenText(s);
      keys.push(key::esc);
    };
    runTerminal(line, TerminalView{wait, 0xA1, 0xA1});
    screen.present = nullptr;
    return shown;
  }
};

// Row y of a screen text, trailing blanks removed.
std::string rowOf(const std::string& screen, int y) {
  std::size_t at = 0;
  for (int i = 1; i < y; ++i) {
    at = screen.find('\n', at);
    if (at == std::string::npos) return {};
    ++at;
  }
  return screen.substr(at, screen.find('\n', at) - at);
}

// The inside of the window on row y, trailing blanks removed.
std::string inside(const std::string& screen, int y) {
  std::string row = rowOf(screen, y);
  const std::string bar = "\u2502";
  if (row.compare(0, bar.size(), bar) == 0) row.erase(0, bar.size());
  if (row.size() >= bar.size() && row.compare(row.size() - bar.size(), bar.size(), bar) == 0)
    row.erase(row.size() - bar.size());
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

TEST(TerminalWindow, ShowsInOrderWhatArrivedWhileClosedAndSendsTypedBytes) {
  TerminalRig r;
  r.receive(std::string("first line\r\nsecond\tline\0!\r\n", 27));
  r.receive("third");
  const std::string shown = r.look({characterKey('A'), key::enter, key::f1});
  EXPECT_NE(rowOf(shown, 3).find("Terminal"), std::string::npos) << shown;
  EXPECT_EQ(inside(shown, 4), "first line");
  // TAB as a blank, the zero byte not at all.
  EXPECT_EQ(inside(shown, 5), "second line!");
  EXPECT_EQ(inside(shown, 6), "third");
  // The bottom frame shows the speed (1200 by default) from column 3.
  EXPECT_EQ(rowOf(shown, 23).substr(6, 4), "1200");  // after the corner and one rule, 3 bytes each
  // ESC leaves without being sent; RETURN sends CR, f1 a zero byte and its key number.
  EXPECT_EQ(r.port.sent, std::string("A\r\0\x62", 4));
  // The window closed without a trace.
  EXPECT_EQ(r.wait.windows.top, nullptr);
  EXPECT_EQ(rowOf(screenText(r.screen), 4), "");
}

TEST(TerminalWindow, ContentsComeBackAndNewBytesFollowThem) {
  TerminalRig r;
  r.receive("hello\r\n");
  r.look();
  r.receive("world");
  const std::string shown = r.look();
  EXPECT_EQ(inside(shown, 4), "hello");
  EXPECT_EQ(inside(shown, 5), "world");
  // Nothing arrived: the same contents again, cursor after "world".
  r.receive("!");
  EXPECT_EQ(inside(r.look(), 5), "world!");
}

TEST(TerminalWindow, PlusIsSentAndEndsTheWindow) {
  TerminalRig r;
  r.keys.push({characterKey('Q'), key::plus, characterKey('Z')});
  runTerminal(r.line, TerminalView{r.wait, 0xA1, 0xA1});
  EXPECT_EQ(r.port.sent, "Q+");
  EXPECT_EQ(r.keys.remaining(), 1u);
}

TEST(TerminalWindow, AnOverrunIsShownAsSuchBeforeTheBytesKept) {
  TerminalRig r;
  std::string burst(kReceiveRingSize + 50, '.');
  burst.replace(burst.size() - 4, 4, "LAST");
  r.receive(burst);
  const std::string shown = r.look();
  // The marked line scrolled away under the 10,241 bytes kept; the frame keeps the count.
  EXPECT_NE(rowOf(shown, 23).find(" 50 bytes lost "), std::string::npos) << shown;
  EXPECT_NE(inside(shown, 22).find("LAST"), std::string::npos) << shown;
}

TEST(TerminalWindow, AShorterLostCountLeavesNothingOfTheLongerOne) {
  TerminalRig alone;
  alone.receive(std::string(kReceiveRingSize + 50, '.'));
  const std::string expected = rowOf(alone.look(), 23);
  ASSERT_NE(expected.find(" 50 bytes lost "), std::string::npos) << expected;

  TerminalRig r;
  r.receive(std::string(kReceiveRingSize + 1050, '.'));
  int presents = 0;
  std::string first, second;
  r.screen.present = [&](const TextScreen& s) {
    if (++presents == 1) {
      first = screenText(s);
      r.receive(std::string(kReceiveRingSize + 50, '.'));
    } else if (second.empty()) {
      second = screenText(s);
      r.keys.push(key::esc);
    }
  };
  runTerminal(r.line, TerminalView{r.wait, 0xA1, 0xA1});
  EXPECT_NE(rowOf(first, 23).find(" 1050 bytes lost "), std::string::npos) << first;
  EXPECT_EQ(rowOf(second, 23), expected);
}

TEST(TerminalWindow, ALineThatTakesNothingDropsTheKeysAtOnceAndCountsThem) {
  TerminalRig r;
  r.port.result = SendResult::kTimedOut;
  r.port.takes = false;
  const std::string shown = r.look({characterKey('A'), characterKey('B'), characterKey('C')});
  EXPECT_EQ(r.port.sends, 1) << "only the first key waited on the line";
  EXPECT_EQ(r.line.sendsDropped, 2u);
  EXPECT_NE(rowOf(shown, 23).find(" 2 sends dropped "), std::string::npos) << shown;
  // Each sentence of the notice whole on its own row.
  EXPECT_NE(shown.find("the reply was not sent whole."), std::string::npos) << shown;
  EXPECT_NE(shown.find("what is sent to it is dropped."), std::string::npos) << shown;
  // The line takes bytes again: the next key goes out.
  r.port.result = SendResult::kSent;
  r.port.takes = true;
  r.look({characterKey('D')});
  EXPECT_EQ(r.port.sent, "D");
  EXPECT_FALSE(r.line.stuck);
}

TEST(TerminalWindow, EscapeSequencesReceivedAreDrawnAsCharacters) {
  TerminalRig r;
  r.receive("\x1b[2J\x1b]0;title\x07\x1b" "c");
  EXPECT_EQ(inside(r.look(), 4), "\u241b[2J\u241b]0;title\u241bc");
}

TEST(TerminalWindow, ASendThatFailsIsToldOnceInTheWindow) {
  TerminalRig r;
  r.port.result = SendResult::kTimedOut;
  const std::string shown = r.look({characterKey('A'), characterKey('B')});
  const std::string text = sendFailureText(SendResult::kTimedOut).substr(0, 40);
  ASSERT_NE(shown.find(text), std::string::npos) << shown;
  EXPECT_EQ(shown.find(text, shown.find(text) + 1), std::string::npos);
  EXPECT_EQ(r.port.sent, "");
}

// The far end closes while the window is open: the window says so once, as it happens, sends nothing
// more, and the line is closed for the rest of the program (its wait and its notice included).
TEST(TerminalWindow, ALineThatGoesAwayWhileOpenIsToldInTheWindowOnce) {
  TerminalRig r;
  int presents = 0;
  std::string shown;
  r.screen.present = [&](const TextScreen& s) {
    ++presents;
    if (presents == 1) {
      r.keys.push(characterKey('A'));
    } else if (presents == 2) {
      r.port.lost = EIO;
      r.keys.push({characterKey('B'), characterKey('C')});
    } else if (shown.empty()) {
      shown = screenText(s);
      r.keys.push(key::esc);
    }
  };
  runTerminal(r.line, TerminalView{r.wait, 0xA1, 0xA1});
  r.screen.present = nullptr;
  EXPECT_EQ(r.port.sent, "A");
  EXPECT_EQ(r.line.port, nullptr);
  const std::string told = "The serial line went away: " + std::string(std::strerror(EIO));
  ASSERT_NE(shown.find(told), std::string::npos) << shown;
  EXPECT_EQ(shown.find(told, shown.find(told) + 1), std::string::npos) << shown;
  EXPECT_NE(shown.find("It is closed; what is typed is not sent."), std::string::npos) << shown;
  // Opened again, it says that no line is open, and the loss is not told again.
  const std::string again = r.look({characterKey('D')});
  EXPECT_NE(again.find("No serial line is open"), std::string::npos) << again;
  EXPECT_EQ(again.find(told, again.find(told) + 1), std::string::npos) << again;
}

TEST(TerminalWindow, WithoutALineItSaysSo) {
  TerminalRig r;
  r.line.port = nullptr;
  EXPECT_NE(r.look({characterKey('A')}).find("No serial line is open"), std::string::npos);
}

TEST(TerminalWindow, SpeedLabels) {
  const char* labels[] = {" 110", " 150", " 300", " 600", "1200", "2400", "4800", "9600", "19200", "38400"};
  for (int code = 0; code < 10; ++code) EXPECT_EQ(speedLabel(code), labels[code]) << code;
}

}  // namespace
}  // namespace tarn
