// Runs a built program in its own tmux server at 80 x 25, types keys into it and reads its screen.
//
// Each TmuxSession starts a private server (tmux -L <unique socket> -f /dev/null) with extended keys
// always on, so Shift+Enter and Ctrl+Shift+L reach the program; the program runs in the given folder
// with LANG=C.UTF-8 and TERM=tmux-256color (or screen-256color where that entry is missing). The
// server is killed when the session object is destroyed, whatever the test did.
//
// Waits are bounded and poll the pane; nothing sleeps a fixed time except sendEscape, which waits for
// the screen to change (or a short settle time) so a lone ESC is not merged with the next key.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarn::e2e {

struct TmuxOptions {
  std::string workingDir{};               // where the program runs; must exist
  std::vector<std::string> environment{}; // extra NAME=VALUE pairs
  int width = 80;
  int height = 25;
  // A shell command run in the pane after the program ends (its output is not captured here), e.g.
  // "stty -a > /tmp/x/stty.txt" to see the terminal state the program left behind.
  std::string afterExit{};
};

class TmuxSession {
 public:
  // Starts `program args...` in a new detached session. Throws std::runtime_error when tmux fails.
  TmuxSession(const std::string& program, const std::vector<std::string>& args,
              const TmuxOptions& options);
  ~TmuxSession();  // kills the server
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Key names as tmux send-keys knows them: "Enter", "S-Enter", "F1", "S-F3", "C-F10", "M-w",
  // "C-q", "PageDown", "Home", "Escape", "a".
  void sendKeys(const std::vector<std::string>& keys);
  void sendKey(const std::string& key) { sendKeys({key}); }
  // Types text literally (send-keys -l).
  void typeText(const std::string& text);
  // Sends Escape alone, then waits until the screen changes or `settle` passes.
  void sendEscape(std::chrono::milliseconds settle = std::chrono::milliseconds(150));

  // The visible screen, one line per row, as capture-pane -p gives it (UTF-8, no attributes).
  std::string capture();
  // Polls until the screen contains `text`; false after `timeout` (the last capture in lastCapture()).
  bool waitForText(const std::string& text,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // Polls until the screen no longer contains `text`.
  bool waitForTextGone(const std::string& text,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // Polls until the screen differs from `before`.
  bool waitForChange(const std::string& before,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // Polls until the screen is exactly `expected` (a window closed and the screen under it drawn back
  // in full); false after `timeout`.
  bool waitForScreen(const std::string& expected,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  const std::string& lastCapture() const { return lastCapture_; }

  // Polls until the program has ended; its exit status (128 + N for a signal), or nullopt on timeout.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // The process id of the program (for sending it signals); 0 when unknown.
  int programPid();
  std::string socket() const { return socket_; }

  // Runs `tmux -L <socket> args...`, returns stdout; exit status in *status when given.
  std::string tmux(const std::vector<std::string>& args, int* status = nullptr);

 private:
  bool pollScreen(const std::function<bool(const std::string&)>& done, std::chrono::milliseconds timeout);
  std::string socket_;
  std::string statusFile_;
  std::string lastCapture_;
  std::string controlDir_;
};

// A fresh empty folder under TMPDIR (or /tmp), removed by the caller when wanted.
std::string makeScratchDir(const std::string& prefix);

// The logger as built (bin/tarn of the build folder).
extern const std::string kTarn;

// The multiplier list of the example station: the example ACAG.DAT beside its tarn.cfg, or an open
// list (UNDEFMULTI ON: no list file, every exchange valid).
enum class StationList { kExample, kOpen };
// Writes the example station (JA1ZZZ in `city`) into the folder `dir`: a tarn.cfg of "MYCALL JA1ZZZ",
// "CITY <city>", UNDEFMULTI ON with an open list, then `more` (configuration lines, each ended by
// CR LF), and with the example list its ACAG.DAT.
void writeExampleStation(const std::string& dir, const std::string& city, StationList list,
                         const std::string& more = "");

}  // namespace tarn::e2e
