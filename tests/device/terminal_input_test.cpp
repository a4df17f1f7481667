// The terminal input on a pseudo-terminal, with the test playing the terminal: the probe and the
// mode it turns on, raw mode (CTRL C arrives as a key), the lone ESC in real time, a size change,
// and everything given back on restore, normally and from the shutdown registry.
#include "device/terminal_input.h"

#include "device/wake_signal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace tarn {
namespace {

struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  // What the program sent to the terminal, read until `until` appears or 2 s pass.
  std::string readUntil(const std::string& until) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 50) > 0) {
        char buffer[256];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return got;
  }
  void type(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  termios modes() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
};

// Opens the input while the test answers the probe with `answer` (empty: no answer at all).
void openAnswering(Pty& pty, TerminalInput& input, const std::string& answer, int timeoutMs = 500) {
  bool ok = false;
  std::string error;
  std::thread opener([&] { ok = openTerminalInput(input, pty.slave, pty.slave, {true, timeoutMs}, &error); });
  EXPECT_NE(pty.readUntil("\x1b[c").find("\x1b[?u\x1b[c"), std::string::npos) << "the probe";
  if (!answer.empty()) pty.type(answer);
  opener.join();
  ASSERT_TRUE(ok) << error;
}

TEST(TerminalInput, KittyTerminalGetsFlagsPushedAndPopped) {
  Pty pty;
  const termios before = pty.modes();
  {
    TerminalInput input;
    openAnswering(pty, input, "\x1b[?0u\x1b[?62;22c");
    EXPECT_TRUE(input.kittyPushed());
    EXPECT_TRUE(input.reportsModifiers());
    // The kitty flags, then the keypad's application mode (its Enter is RETURN, not LF).
    EXPECT_NE(pty.readUntil("\x1b=").find("\x1b[>13u\x1b="), std::string::npos);
    const termios raw = pty.modes();
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL));
    pty.type("\x1b[108;6u");
    const auto key = input.nextKey(1000);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->code, key::ctrlL);
    EXPECT_TRUE(key->shift);
    restoreTerminalInput(input);
    EXPECT_NE(pty.readUntil("\x1b>").find("\x1b[<u\x1b>"), std::string::npos) << "flags popped, keypad numeric";
  }
  const termios after = pty.modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(TerminalInput, OtherTerminalsGetModifyOtherKeys) {
  Pty pty;
  TerminalInput input;
  openAnswering(pty, input, "\x1b[?1;2c");
  EXPECT_FALSE(input.kittyPushed());
  EXPECT_TRUE(input.modifyOtherKeysSent());
  EXPECT_FALSE(input.reportsModifiers());
  EXPECT_NE(pty.readUntil("\x1b=").find("\x1b[>4;2m\x1b="), std::string::npos);
  // Raw mode without signals or flow control: these arrive as keys.
  pty.type("\x03\x1a\x11\x13\x16\x0f");
  for (KeyCode expected : {key::ctrlC, key::ctrlZ, key::ctrlQ, key::ctrlS, key::ctrlV, key::ctrlO}) {
    const auto key = input.nextKey(1000);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->code, expected);
  }
  // A lone ESC comes out after its timeout, in real time.
  pty.type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  const auto esc = input.nextKey(1000);
  ASSERT_TRUE(esc);
  EXPECT_EQ(esc->code, key::esc);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
  EXPECT_FALSE(input.nextKey(0)) << "nothing else waiting";
  // Polled without waiting, as keyboard sending polls keyReady, the ESC still comes out.
  pty.type("\x1b");
  std::optional<KeyEvent> polled;
  const auto pollStart = std::chrono::steady_clock::now();
  while (!polled && std::chrono::steady_clock::now() - pollStart < std::chrono::seconds(2)) {
    polled = input.nextKey(0);
  }
  ASSERT_TRUE(polled);
  EXPECT_EQ(polled->code, key::esc);
  restoreTerminalInput(input);
  EXPECT_NE(pty.readUntil("\x1b[>4;0m").find("\x1b[>4;0m"), std::string::npos);
}

TEST(TerminalInput, RawModeComesBackWhenALibraryChangedIt) {
  Pty pty;
  TerminalInput input;
  openAnswering(pty, input, "\x1b[?1;2c");
  // What ncurses' newterm does to the modes: signals (and here line editing) on again.
  termios cooked = pty.modes();
  cooked.c_lflag |= ISIG | ICANON;
  cooked.c_oflag &= ~static_cast<tcflag_t>(ONLCR);  // an output flag the screen chose
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &cooked), 0);
  EXPECT_FALSE(input.nextKey(0));
  const termios now = pty.modes();
  EXPECT_FALSE(now.c_lflag & (ISIG | ICANON));
  EXPECT_FALSE(now.c_oflag & ONLCR) << "output modes stay the screen's";
  pty.type("\x03");
  const auto key = input.nextKey(1000);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->code, key::ctrlC);
}

TEST(TerminalInput, NoAnswerMeansNoKittyAndKeysTypedDuringTheProbeSurvive) {
  Pty pty;
  TerminalInput input;
  const auto start = std::chrono::steady_clock::now();
  openAnswering(pty, input, "", 150);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
  EXPECT_FALSE(input.kittyPushed());
  Pty other;
  TerminalInput early;
  openAnswering(other, early, "x\x1b[?1;2c");
  const auto key = early.nextKey(0);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->code, letterKey('x'));
}

TEST(TerminalInput, SizeChangeCallsTheResizeHookWhileWaiting) {
  Pty pty;
  TerminalInput input;
  openAnswering(pty, input, "\x1b[?1;2c");
  int resizes = 0;
  input.onResize = [&] {
    ++resizes;
    pty.type("r");
  };
  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGWINCH);
  });
  const auto key = input.nextKey(3000);
  signaller.join();
  ASSERT_TRUE(key);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(key->code, letterKey('r'));
}

// The ESC hook: told when an ESC byte starts waiting and when the wait ends, whether the ESC came
// out alone after its timeout or began a key's sequence; a plain key tells nothing.
TEST(TerminalInput, EscapeWaitingIsToldWhileAnEscMayStillBeAlone) {
  Pty pty;
  TerminalInput input;
  openAnswering(pty, input, "\x1b[?1;2c");
  std::vector<bool> told;
  input.onEscapeWaiting = [&](bool waiting) { told.push_back(waiting); };
  pty.type("a");
  ASSERT_TRUE(input.nextKey(1000));
  EXPECT_TRUE(told.empty());
  pty.type("\x1b");
  const auto esc = input.nextKey(1000);
  ASSERT_TRUE(esc);
  EXPECT_EQ(esc->code, key::esc);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  // The rest of a key's sequence comes once the ESC is seen waiting: typed any sooner, a busy
  // machine may hand the whole sequence over in one read, and then no ESC ever waits.
  told.clear();
  input.onEscapeWaiting = [&](bool waiting) {
    told.push_back(waiting);
    if (waiting) pty.type("[A");
  };
  pty.type("\x1b");
  const auto up = input.nextKey(1000);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->code, key::up);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

// The one wait: a watched descriptor raised from another thread (as the keyer thread raises its
// notice) runs its handler inside the wait; the idle loop's wait then ends empty, a plain key wait
// goes on until the key. Without any wake the idle wait has no limit, and a lone ESC still comes
// out after its timeout.
TEST(TerminalInput, WatchedDescriptorsEndTheIdleWait) {
  Pty pty;
  TerminalInput input;
  openAnswering(pty, input, "\x1b[?1;2c");
  WakeSignal keyerNotice;
  int handled = 0;
  const int id = input.watch(keyerNotice.fd(), [&] {
    ++handled;
    keyerNotice.drain();
  });
  std::thread keyer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    keyerNotice.raise();
  });
  EXPECT_FALSE(input.nextKeyOrWake(-1)) << "woken, no key";
  keyer.join();
  EXPECT_EQ(handled, 1);

  std::thread both([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    keyerNotice.raise();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pty.type("k");
  });
  const auto key = input.nextKey(-1);
  both.join();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->code, letterKey('k'));
  EXPECT_EQ(handled, 2) << "the handler ran inside the key wait too";
  // The wake the key wait took still ends the next idle wait, at once: the idle task sees its news.
  auto endsAtOnce = [&] {
    const auto start = std::chrono::steady_clock::now();
    const bool key = input.nextKeyOrWake(2000).has_value();
    return !key && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1000);
  };
  EXPECT_TRUE(endsAtOnce());
  // A wake taken by a poll that does not wait (a key check) is kept the same way.
  keyerNotice.raise();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(input.nextKey(0));
  EXPECT_EQ(handled, 3);
  EXPECT_TRUE(endsAtOnce());

  pty.type("\x1b");
  const auto esc = input.nextKeyOrWake(-1);
  ASSERT_TRUE(esc);
  EXPECT_EQ(esc->code, key::esc);

  input.unwatch(id);
  keyerNotice.raise();
  EXPECT_FALSE(input.nextKeyOrWake(50));
  EXPECT_EQ(handled, 3) << "unwatched";
}

TEST(TerminalInput, ShutdownRegistryRestoresTheTerminal) {
  Pty pty;
  const termios before = pty.modes();
  TerminalInput input;
  openAnswering(pty, input, "\x1b[?0u\x1b[?62c");
  pty.readUntil("\x1b[>13u");
  runShutdownActions();  // what a signal handler does
  EXPECT_NE(pty.readUntil("\x1b[<u").find("\x1b[<u"), std::string::npos);
  EXPECT_EQ(pty.modes().c_lflag, before.c_lflag);
  restoreTerminalInput(input);
}

TEST(TerminalInput, RefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TerminalInput input;
  std::string error;
  EXPECT_FALSE(openTerminalInput(input, fds[0], fds[1], {}, &error));
  EXPECT_FALSE(error.empty());
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace tarn
