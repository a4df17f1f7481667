// What the logger writes on the plain terminal before its screen starts: the device notices carry the
// configured paths, and a path holding escape sequences must reach the terminal as visible text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/tmux_harness.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// Runs tarn in `dir` with no terminal (standard input /dev/null): it prints its notices, then stops
// because the keyboard is not a terminal. Everything written to stdout and stderr, and the exit code.
std::string runWithoutTerminal(const std::string& dir, int* exitCode) {
  int out[2];
  if (pipe(out) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execl(e2e::kTarn.c_str(), "tarn", "LOG", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return text;
}

TEST(PlainTerminal, DevicePathsWithEscapeSequencesAreShownNotObeyed) {
  const std::string dir = e2e::makeScratchDir("tarn_plain_");
  // ESC c resets a terminal; ESC [6n makes it answer with a key sequence.
  std::ofstream(fs::path(dir) / "tarn.cfg") << "MYCALL JA1ZZZ\r\nUNDEFMULTI ON\r\n"
                                            << "KEYPORT parport:/nonexistent/port\x1b" "c\r\n"
                                            << "PADDLE serial:/nonexistent/tty\x1b[6n\r\n";
  int code = 0;
  const std::string text = runWithoutTerminal(dir, &code);
  fs::remove_all(dir);
  EXPECT_EQ(code, 2) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_NE(text.find("KEYPORT: cannot open /nonexistent/port\u241bc"), std::string::npos) << text;
  EXPECT_NE(text.find("/nonexistent/tty\u241b[6n"), std::string::npos) << text;
}

}  // namespace
}  // namespace tarn
