// TXTLOG: turns a tarn log into the text listing for the contest's summary sheet.
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/config_line.h"
#include "base/runtime_error.h"
#include "device/shutdown.h"
#include "txtlog/converter_console.h"
#include "txtlog/converter_run.h"
#include "txtlog/run_settings.h"

int main(int argc, char** argv) {
  // The program's own path takes no part in the switches: a folder name such as build-x must not
  // switch anything on.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Asked for help or the version, TXTLOG answers and touches nothing else.
  if (const tarn::ProgramInfo info = tarn::programInfoAsked(args); info != tarn::ProgramInfo::kNone) {
    std::fputs(std::string(info == tarn::ProgramInfo::kHelp ? tarn::txtlogUsage() : tarn::kTxtlogVersion).c_str(),
               stdout);
    if (info == tarn::ProgramInfo::kVersion) std::fputs("\n", stdout);
    return 0;
  }
  // A signal while a prompt has the terminal in raw mode puts the terminal's modes back first.
  tarn::installShutdownHandlers();
  tarn::ConverterConsole console = tarn::openConsole(0, 1);
  int code = 0;
  std::string failure;
  try {
    code = tarn::runConverter(args, console);
  } catch (const tarn::RuntimeError& e) {
    code = tarn::runtimeExitCode(e);
    failure = tarn::runtimeErrorText(e);
  } catch (const std::bad_alloc&) {
    const tarn::RuntimeError e{ENOMEM, "heap"};
    code = tarn::runtimeExitCode(e);
    failure = tarn::runtimeErrorText(e);
  }
  try {
    if (!failure.empty()) {
      tarn::consoleLine(console);
      tarn::consoleLine(console, failure);
    }
    tarn::closeConsole(console);
  } catch (const tarn::RuntimeError&) {
    std::fputs((failure + "\n").c_str(), stderr);
  }
  return code;
}
