// The operator's keys from the terminal: raw mode, the keyboard protocol modes, the key decoder.
//
// Opening it puts the tty in raw input mode without signals, flow control or literal-next (CTRL C,
// Z, Q, S, V and O reach the program as keys; output processing is left to the screen), asks the
// terminal whether it speaks the kitty keyboard protocol (CSI ? u, then CSI c, whose answer every
// terminal gives) and turns on the best mode it has: kitty flags pushed (disambiguate, alternate keys,
// all keys as escapes: the host's CAPS LOCK then changes nothing), or else xterm modifyOtherKeys 2,
// and the keypad's application mode (its Enter then arrives as RETURN, not as the LF of CTRL J).
// Everything it changed is put back by restoreTerminalInput, and from the shutdown registry on every
// other way out (terminal tier; async-signal-safe: write(2) of precomputed bytes, then tcsetattr).
//
// Open the input before the screen's output and restore it after: the registry then restores the
// tty modes last, to what the shell had. ncurses' newterm turns ISIG back on; the screen's output
// (device/terminal_output) puts raw input back at once. As a safety net against any library that sets
// the tty modes later, every nextKey puts the raw input modes back when they were changed, leaving the
// output modes as the screen set them. The raw input modes themselves are in device/tty_modes.h.
//
// The one wait of the main thread: poll on the terminal, the size-change pipe and every descriptor
// watched through WakeSources (the keyer thread's notices; the serial line and the rig to come),
// bounded only by the lone-ESC timeout while an ESC waits and by the caller's timeout. SIGWINCH
// writes one byte to the pipe (all the handler does); the wait then calls onResize on the main
// thread (the app draws the screen again there). SIGTSTP and SIGCONT write their own bytes: the stop
// itself happens on the main thread, once the key lines are off and the terminal is the shell's. A watched descriptor's handler runs inside the
// wait; nextKeyOrWake then ends empty so the idle task runs, nextKey goes on waiting for a key (and
// the next nextKeyOrWake ends at once, so a wake taken by a key poll is not lost to the idle task).
#pragma once

#include "base/key_decoder.h"
#include "device/shutdown.h"
#include "screen/keyboard.h"
#include "screen/wake_sources.h"

#include <cstdint>
#include <functional>
#include <string>
#include <termios.h>
#include <vector>

namespace tarn {

struct TerminalInputOptions {
  bool probe = true;          // ask for the kitty protocol; off: modifyOtherKeys only
  int probeTimeoutMs = 500;   // how long to wait for the terminal's answer
};

class TerminalInput : public KeyInput, public WakeSources {
 public:
  TerminalInput() = default;
  ~TerminalInput() override;
  TerminalInput(const TerminalInput&) = delete;  // the shutdown registry holds its address
  TerminalInput& operator=(const TerminalInput&) = delete;

  std::optional<KeyEvent> nextKey(int timeoutMs) override;
  std::optional<KeyEvent> nextKeyOrWake(int timeoutMs) override;
  bool reportsModifiers() const override { return kittyPushed_; }

  int watch(int fd, std::function<void()> onReadable) override;
  void unwatch(int id) override;

  // Called on the main thread, from inside a wait, after the terminal changed size.
  std::function<void()> onResize;
  // A stop asked from outside (SIGTSTP), on the main thread inside a wait: onSuspend runs first (the
  // program puts its key lines off and ends its screen), then the input gives the terminal its modes
  // back and the program stops; once continued, raw input and the protocol modes come back and
  // onResume runs (the screen drawn again whole). After a stop no program can catch (SIGSTOP), the
  // continuation puts raw input back and runs onResume as well.
  std::function<void()> onSuspend;
  std::function<void()> onResume;
  // Called on the main thread when an ESC byte starts waiting (true: a lone ESC or the start of a
  // key's sequence, not yet known) and when that wait ends (false).
  std::function<void(bool)> onEscapeWaiting;

  bool kittyPushed() const { return kittyPushed_; }
  bool modifyOtherKeysSent() const { return modifyOtherKeysSent_; }

 private:
  friend bool openTerminalInput(TerminalInput&, int, int, const TerminalInputOptions&, std::string*);
  friend void restoreTerminalInput(TerminalInput&);
  friend void emergencyRestoreTerminalInput(void*);
  struct Watched {
    int id;
    int fd;
    std::function<void()> onReadable;
  };
  // Waits at most waitMs; true when something other than the terminal's bytes ended the wait.
  bool readAvailable(int waitMs);
  std::optional<KeyEvent> wait(int timeoutMs, bool endOnWake);
  void keepRawMode();
  void pushModes();
  void popModes();
  void suspendForStop();

  std::vector<Watched> watched_;
  int nextWatchId_ = 1;
  // A watched descriptor's handler ran inside a wait that does not end on it (nextKey): the next
  // nextKeyOrWake ends at once, so the idle task still sees what the handler took.
  bool wakePending_ = false;

  int inFd_ = -1;
  int outFd_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  bool open_ = false;
  bool kittyPushed_ = false;
  bool modifyOtherKeysSent_ = false;
  termios saved_{};
  char resetBytes_[32] = {};
  int resetLength_ = 0;
  std::int64_t lastByteMs_ = 0;  // when the last byte came (monotonic ms), for the lone ESC
  bool escapeWaiting_ = false;   // what onEscapeWaiting was last told
  void tellEscapeWaiting();
  KeyDecoder decoder_;
  ShutdownRegistration emergency_;
};

// Takes the terminal of inFd (keys) and outFd (the mode sequences). False, with a message in *error,
// when inFd is not a terminal or its modes cannot be set.
bool openTerminalInput(TerminalInput& input, int inFd, int outFd, const TerminalInputOptions& options,
                       std::string* error);
// Pops the protocol modes and gives the tty its modes back; idempotent.
void restoreTerminalInput(TerminalInput& input);
// The emergency form (a ShutdownAction; context is the TerminalInput).
void emergencyRestoreTerminalInput(void* context);

}  // namespace tarn
