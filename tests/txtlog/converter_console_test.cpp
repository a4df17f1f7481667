// The converter's console in a terminal (a pseudo-terminal the test types into): its line fields and
// its answer key read the keys through the logger's key decoder.
#include "txtlog/converter_console.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace tarn {
namespace {

struct Pty {
  int master = -1;
  int slave = -1;
  // Raw from the start: bytes typed before the console takes the terminal must not meet the line
  // discipline (CTRL C would be eaten as a signal, a line without its end held back).
  Pty() {
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

TEST(ConverterConsole, LineFieldKeysAsTheLoggerDecodesThem) {
  struct Row {
    const char* what;
    std::string typed;
    std::string text;
    bool escaped;
  };
  const Row rows[] = {
      {"characters and RETURN", "LOG1\r", "LOG1", false},
      {"BS, DEL and the cursor keys", "LOGX1\x1b[D\x7f\r", "LOG1", false},
      {"the keypad's Enter as LF", "AB\n", "AB", false},
      {"function keys, Alt keys and text beyond ASCII do nothing", "A\x1b[15~\x1bw\xc3\xa9\x1b[97;3uB\r", "AB", false},
      {"kitty and modifyOtherKeys sequences of characters", "\x1b[97u\x1b[27;2;66~\r", "aB", false},
      {"a lone ESC ends the field", "AB\x1b", "AB", true},
      {"CTRL C counts as ESC", "AB\x03", "AB", true},
  };
  for (const Row& r : rows) {
    Pty pty;
    ConverterConsole c = openConsole(pty.slave, pty.slave);
    ASSERT_TRUE(c.terminal);
    pty.type(r.typed);
    const FieldAnswer answer = consoleLineInput(c, 8, kFieldAll);
    EXPECT_EQ(answer.text, r.text) << r.what;
    EXPECT_EQ(answer.escaped, r.escaped) << r.what;
    closeConsole(c);
  }
}

TEST(ConverterConsole, AnswerKeyIsOneDecodedKey) {
  Pty pty;
  ConverterConsole c = openConsole(pty.slave, pty.slave);
  pty.type("y");
  EXPECT_EQ(consoleAnswerKey(c), 'y');
  pty.type("\x1b[A");  // a cursor key: no character, not ESC either
  EXPECT_EQ(consoleAnswerKey(c), 0);
  pty.type("\x1b");
  EXPECT_EQ(consoleAnswerKey(c), '\x1b');
  closeConsole(c);
}

}  // namespace
}  // namespace tarn
