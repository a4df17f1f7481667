// tarn, the contest logger: the program of app/program.h on the real terminal.
//
// Order: --help and --version answered at once; shutdown handlers; the wiring; -G and the
// configuration file (before anything is drawn: its display lines and a missing-file message go to
// the plain terminal); the keyer; the terminal; start-up; the main loop. Every way out gives the
// terminal back: a normal end and ProgramEnd through the devices' destructors, a RuntimeError through
// the shutdown registry (key lines first, then the terminal), then "Runtime error N at WHERE" and
// exit code N.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/program.h"
#include "base/config_line.h"
#include "core/command_line.h"
#include "device/host_clock.h"
#include "screen/glyph_map.h"
#include "base/runtime_error.h"
#include "device/shutdown.h"
#include "device/terminal_input.h"
#include "device/terminal_output.h"

namespace {

// One line on the plain terminal (before or after the screen), cleaned as the screen cleans its cells:
// a path or a file's text cannot act on the terminal.
void printPlainLine(std::FILE* to, const std::string& utf8) {
  std::fprintf(to, "%s\n", tarn::plainTerminalText(utf8).c_str());
  std::fflush(to);
}

void printPlain(const std::string& utf8) { printPlainLine(stdout, utf8); }

// An unnamed failure: key lines off and terminal back (the registry), then the report.
int fatal(const tarn::RuntimeError& e, tarn::TerminalInput& input, tarn::TerminalOutput& output) {
  tarn::runShutdownActions();
  tarn::restoreTerminalOutput(output);
  tarn::restoreTerminalInput(input);
  printPlainLine(stderr, tarn::runtimeErrorText(e));
  return tarn::runtimeExitCode(e);
}

// The controlling terminal opened to draw on, closed after everything that draws on it.
struct ControllingTerminal {
  int fd = -1;
  ControllingTerminal() = default;
  ControllingTerminal(const ControllingTerminal&) = delete;
  ControllingTerminal& operator=(const ControllingTerminal&) = delete;
  ~ControllingTerminal() {
    if (fd >= 0) close(fd);
  }
};

int run(const std::vector<std::string>& args) {
  tarn::RealClock clock;
  tarn::Program p(clock);
  const char* bak = std::getenv("BAK");
  p.t.bakEnvironment = bak ? bak : "";

  tarn::wireProgram(p, printPlain);
  if (!tarn::readSignFile(p, printPlain)) return 1;
  if (!tarn::readProgramConfiguration(p, args, printPlain)) return 1;
  tarn::startProgramKeyer(p, printPlain);

  // The screen goes where the keys come from: standard output when it is a terminal; piped
  // (tarn LOG | tee run.log) the controlling terminal, and the pipe keeps the plain lines.
  ControllingTerminal tty;
  int screenFd = STDOUT_FILENO;
  if (isatty(STDIN_FILENO) && !isatty(STDOUT_FILENO)) {
    tty.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty.fd < 0) {
      printPlainLine(stderr, std::string("tarn: standard output is not a terminal, and the controlling terminal "
                                         "cannot be opened to draw on (/dev/tty: ") +
                                 std::strerror(errno) + ")");
      return 2;
    }
    screenFd = tty.fd;
  }
  tarn::TerminalInput input;
  std::string error;
  if (!tarn::openTerminalInput(input, STDIN_FILENO, screenFd, {}, &error)) {
    printPlainLine(stderr, "tarn: " + error);
    return 2;
  }
  tarn::TerminalOutput output;
  if (!tarn::openTerminalOutput(output, screenFd, STDIN_FILENO, &error)) {
    tarn::restoreTerminalInput(input);
    printPlainLine(stderr, "tarn: " + error);
    return 2;
  }
  tarn::attachTerminalOutput(output, p.screen);
  input.onResize = [&] {
    tarn::terminalResized(output);
    tarn::presentScreen(p.screen);
  };
  // Stopped from outside (kill -TSTP): nothing stays keyed and the shell gets its terminal; once
  // continued the screen comes back whole.
  input.onSuspend = [&] {
    if (p.messages.keyer != nullptr) {
      p.messages.keyer->withKeyer([&p](tarn::KeyerState& k) {
        if (p.messages.voice != nullptr) p.messages.voice->stopIfPlaying();
        tarn::stopSendingNow(k);
      });
    }
    tarn::suspendTerminalOutput(output);
  };
  input.onResume = [&] {
    tarn::resumeTerminalOutput(output);
    tarn::presentScreen(p.screen);
  };
  p.keyboard.input = &input;
  // While an ESC byte may still be a lone ESC, the keyer starts no new element: the stop it may
  // bring then never cuts one short.
  input.onEscapeWaiting = [&p](bool waiting) {
    if (p.messages.keyer) p.messages.keyer->withKeyer([waiting](tarn::KeyerState& k) { tarn::holdElements(k, waiting); });
  };
  // The one wait watches its sources' descriptors (the keyer thread's news, the serial line, the rig)
  // in the terminal's wait for a key; keys typed while the terminal is too small to show the page are
  // not acted on.
  p.t.wait.wakes = &input;
  p.t.wait.pageHidden = [&output] { return output.tooSmall; };

  int code = 0;
  try {
    code = tarn::runLogger(p, args);
  } catch (const std::bad_alloc&) {
    code = fatal(tarn::RuntimeError{12, "memory"}, input, output);
  } catch (const tarn::RuntimeError& e) {
    code = fatal(e, input, output);
  }
  tarn::restoreTerminalOutput(output);
  tarn::restoreTerminalInput(input);
  if (!p.endMessage.empty()) printPlain(p.endMessage);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Asked for help or the version, tarn answers on the plain terminal and touches nothing else.
  if (const tarn::ProgramInfo info = tarn::programInfoAsked(args); info != tarn::ProgramInfo::kNone) {
    std::fputs(std::string(info == tarn::ProgramInfo::kHelp ? tarn::tarnUsage() : tarn::kTarnVersion).c_str(),
               stdout);
    if (info == tarn::ProgramInfo::kVersion) std::fputs("\n", stdout);
    return 0;
  }
  tarn::installShutdownHandlers();
  try {
    try {
      return run(args);
    } catch (const std::bad_alloc&) {
      throw tarn::RuntimeError{12, "memory"};
    }
  } catch (const tarn::RuntimeError& e) {
    tarn::runShutdownActions();
    printPlainLine(stderr, tarn::runtimeErrorText(e));
    return tarn::runtimeExitCode(e);
  }
}
