// The stand-in program in a real terminal (tmux, 80 x 25): a framed window with Japanese text read
// back from the screen, host keys arriving as PC-98 keys, and the terminal given back after ESC and
// after SIGTERM.
#include "tests/e2e/tmux_harness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

namespace tarn::e2e {
namespace {

const std::string kDemo = std::string(TARN_BIN_DIR) + "/tarn_demo";

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DemoE2E, FramedJapaneseWindowAndKeys) {
  const std::string dir = makeScratchDir("tarn-demo-");
  TmuxSession tmux(kDemo, {}, {dir});
  ASSERT_TRUE(tmux.waitForText("日本語の窓です。キーを押してください。")) << tmux.lastCapture();
  const std::string screen = tmux.capture();
  EXPECT_NE(screen.find("╭"), std::string::npos) << screen;
  EXPECT_NE(screen.find("╯"), std::string::npos) << screen;
  EXPECT_NE(screen.find("│ ESC で終わります。"), std::string::npos) << screen;

  // With the program's CAPS on, a plain letter is upper case and a shifted one the command.
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"a", "KEY A 1D41"},
      {"A", "KEY a +SHIFT 1D61"},
      {"S-Enter", "KEY RETURN +SHIFT 1C0D"},
      {"Enter", "KEY RETURN 1C0D"},
      {"C-S-l", "KEY CTRL L +SHIFT 250C"},
      {"C-q", "KEY CTRL Q 1011"},
      // No signal, flow control or literal-next: these reach the program as keys.
      {"C-c", "KEY CTRL C 2B03"},
      {"C-z", "KEY CTRL Z 291A"},
      {"C-s", "KEY CTRL S 1E13"},
      {"C-v", "KEY CTRL V 2C16"},
      {"C-o", "KEY CTRL O 180F"},
      {"M-w", "KEY GRPH W 119D"},
      {"F11", "KEY NFER 5100"},
      {"S-F11", "KEY SHIFT NFER +SHIFT A100"},
      {"F12", "KEY XFER 3500"},
      {"S-F3", "KEY SHIFT f3 +SHIFT 8400"},
      {"C-F10", "KEY CTRL f10 9B00"},
      {"NPage", "KEY ROLL UP 3600"},
      {"End", "KEY HELP 3F00"},
      {"C-F12", ""},  // the CAPS toggle gives no key
      {"b", "KEY b 2D62  caps"},
  };
  for (const auto& [key, shown] : keys) {
    tmux.sendKey(key);
    if (!shown.empty()) {
      EXPECT_TRUE(tmux.waitForText(shown)) << key << "\n" << tmux.lastCapture();
    }
  }
  // Text of the host's input method arrives as Shift-JIS bytes (日 is 93 FA).
  tmux.typeText("日");
  EXPECT_TRUE(tmux.waitForText("KEY 0x00FA 00FA")) << tmux.lastCapture();
  tmux.sendEscape();
  const auto status = tmux.waitForExit();
  ASSERT_TRUE(status.has_value()) << tmux.lastCapture();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(tmux.tmux({"display-message", "-p", "-t", "main", "#{alternate_on}"}), "0\n")
      << "the main screen is back";
}

TEST(DemoE2E, TerminalRestoredAfterSigterm) {
  const std::string dir = makeScratchDir("tarn-demo-");
  TmuxOptions options{dir};
  options.afterExit = "stty -g > after.txt";
  TmuxSession tmux("/bin/sh", {"-c", "stty -g > before.txt; " + kDemo}, options);
  ASSERT_TRUE(tmux.waitForText("日本語の窓です")) << tmux.lastCapture();
  const int pid = tmux.programPid();
  ASSERT_GT(pid, 0);
  // The shell runs the demo as its child.
  std::string demoPid = readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  const int target = demoPid.empty() ? pid : std::stoi(demoPid);
  ASSERT_EQ(kill(target, SIGTERM), 0);
  const auto status = tmux.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 128 + SIGTERM);
  for (int i = 0; i < 100 && readFile(dir + "/after.txt").empty(); ++i) {
    tmux.waitForChange(tmux.capture(), std::chrono::milliseconds(20));
  }
  const std::string before = readFile(dir + "/before.txt");
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(readFile(dir + "/after.txt"), before) << "the tty modes are the shell's again";
  EXPECT_EQ(tmux.tmux({"display-message", "-p", "-t", "main", "#{alternate_on}"}), "0\n");
}

}  // namespace
}  // namespace tarn::e2e
