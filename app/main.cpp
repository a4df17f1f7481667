// tarn, the contest logger: builds the one Tarn with the real devices and runs it.
//
// Order: shutdown handlers; -G; the configuration file (before anything is drawn: its display lines and
// a missing-file message go to the plain terminal); the terminal; start-up; the main loop. Every way
// out gives the terminal back: a normal end and ProgramEnd through the devices' destructors, a
// RuntimeError through the shutdown registry (key lines first, then the terminal), then
// "Runtime error N at WHERE" and exit code N.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "config/config_file.h"
#include "core/command_line.h"
#include "core/main_loop.h"
#include "core/rule_hooks.h"
#include "core/startup.h"
#include "core/tarn.h"
#include "cw/keyer_keys.h"
#include "cw/keyer_settings.h"
#include "cw/message_keys.h"
#include "device/clock.h"
#include "device/glyph_map.h"
#include "device/keyer_devices.h"
#include "device/runtime_error.h"
#include "device/shutdown.h"
#include "device/terminal_input.h"
#include "device/terminal_output.h"
#include "screen/sjis.h"
#include "tools/tool_keys.h"

namespace {

// One line on the plain terminal (before or after the screen), cleaned as the screen cleans its cells:
// a path or a file's text cannot act on the terminal.
void printPlainLine(std::FILE* to, const std::string& utf8) {
  std::fprintf(to, "%s\n", tarn::plainTerminalText(utf8).c_str());
  std::fflush(to);
}

// A display line of the configuration file, for the plain terminal.
void printDisplayLine(const std::string& sjisText) {
  printPlainLine(stdout, tarn::sjisToUtf8(sjisText));
  std::this_thread::sleep_for(std::chrono::seconds(4));
}

// The modules of the other subsystems hook themselves in here, before the configuration file is read
// (the keyer starts first): entry commands, hooks, configuration hooks, devices.
void wireModules(tarn::Tarn& t, tarn::KeyerDevices& keyer, tarn::ToolsState& tools) {
  tarn::addCoreEntryCommands(t.entryCommands);
  tarn::installRuleHooks(t);
  tarn::addToolCommands(t, tools);
  // The keyer thread runs once the configuration has named its devices; until then nothing is sent.
  t.messageState.keyer = &keyer;
  tarn::addMessageCommands(t);
  tarn::addKeyerCommands(t);
  // The command line may change what the keyer uses (-L: the CQ loop pause in tenths of a second):
  // the keyer's settings are applied again once it has been read.
  auto loaded = t.hooks.loadDataFiles;
  t.hooks.loadDataFiles = [loaded](tarn::Tarn& tt) {
    if (tt.commandLine.cqRepeatTenths >= 0) tt.settings.loop = tt.commandLine.cqRepeatTenths / 10.0;
    tt.messageState.keyer->withKeyer([&](tarn::KeyerState& k) { tarn::applyKeyerSettings(k, tt.settings); });
    if (loaded) loaded(tt);
  };
}

// The keyer's devices from the settings, the keyer thread started; what could not be opened and
// what the SOUND lines found is shown on the plain terminal, each line for a second.
void startKeyer(tarn::Tarn& t, tarn::KeyerState& keyer, tarn::KeyerDevices& devices) {
  tarn::applyKeyerSettings(keyer, t.settings);
  tarn::startKeyerDevices(devices, keyer, t.settings, tarn::voiceCallbacks(t));
  std::vector<std::string> lines = devices.notices;
  for (const std::string& line : tarn::detectRequestedVoice(t, devices.audio.get())) lines.push_back(line);
  for (const std::string& line : lines) {
    printPlainLine(stdout, tarn::sjisToUtf8(line));
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

// An unnamed failure: key lines off and terminal back (the registry), then the report.
int fatal(const tarn::RuntimeError& e, tarn::TerminalInput& input, tarn::TerminalOutput& output) {
  tarn::runShutdownActions();
  tarn::restoreTerminalOutput(output);
  tarn::restoreTerminalInput(input);
  printPlainLine(stderr, tarn::runtimeErrorText(e));
  return tarn::runtimeExitCode(e);
}

int run(const std::vector<std::string>& args) {
  // The keyer state outlives its thread (devices), and both outlive nothing that uses them.
  tarn::KeyerState keyer;
  tarn::keyerInit(keyer);
  tarn::keyerStart(keyer);
  tarn::KeyerDevices keyerDevices;
  tarn::ToolsState tools;   // the tools keep it for the whole run: it outlives t
  tarn::Tarn t;
  tarn::RealClock clock;
  tarn::TextScreen screen;
  tarn::Keyboard keyboard;
  t.clock = &clock;
  t.screen = &screen;
  t.keyboard = &keyboard;
  const char* bak = std::getenv("BAK");
  t.bakEnvironment = bak ? bak : "";

  // The keyer thread calls into t (the voice player): it stops before t goes.
  struct KeyerStop {
    tarn::KeyerDevices& devices;
    ~KeyerStop() { tarn::stopKeyerDevices(devices); }
  } keyerStop{keyerDevices};

  t.configHooks.showLine = printDisplayLine;
  wireModules(t, keyerDevices, tools);
  tarn::firstCommandLinePass(t.commandLine, args);
  if (!tarn::readConfiguration(t.settings, t.commandLine.configFile, t.bakEnvironment, t.configHooks)) {
    printPlainLine(stdout, tarn::missingConfigMessage(t.commandLine.configFile));
    if (t.hooks.stopDevices) t.hooks.stopDevices(t);
    return 1;
  }
  startKeyer(t, keyer, keyerDevices);
  tarn::useDupeBeepAudio(t, keyerDevices.audio.get());

  tarn::TerminalInput input;
  std::string error;
  if (!tarn::openTerminalInput(input, STDIN_FILENO, STDOUT_FILENO, {}, &error)) {
    printPlainLine(stderr, "tarn: " + error);
    return 2;
  }
  tarn::TerminalOutput output;
  if (!tarn::openTerminalOutput(output, STDOUT_FILENO, STDIN_FILENO, &error)) {
    tarn::restoreTerminalInput(input);
    printPlainLine(stderr, "tarn: " + error);
    return 2;
  }
  tarn::attachTerminalOutput(output, screen);
  input.onResize = [&] {
    tarn::terminalResized(output);
    tarn::presentScreen(screen);
  };
  keyboard.input = &input;
  // The screen reaches the terminal whenever the program is about to wait for a key (only changed
  // cells are sent).
  keyboard.present = [&] { tarn::presentScreen(screen); };

  int code = 0;
  try {
    code = tarn::startLogging(t, args) ? tarn::runMainLoop(t) : 0;
  } catch (const tarn::ProgramEnd& end) {
    code = end.code;
  } catch (const std::bad_alloc&) {
    code = fatal(tarn::RuntimeError{12, "memory"}, input, output);
  } catch (const tarn::RuntimeError& e) {
    code = fatal(e, input, output);
  }
  tarn::restoreTerminalOutput(output);
  tarn::restoreTerminalInput(input);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  tarn::installShutdownHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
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
