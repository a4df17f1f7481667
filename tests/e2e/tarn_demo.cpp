// A small stand-in program for the end-to-end tests until the logger's own screens run: a framed
// window with Japanese text that shows the name of every key pressed; ESC ends it with exit code 0.
// It opens the terminal exactly as the logger does: keys first, then the screen, both restored on
// every way out.
#include "base/runtime_error.h"
#include "device/shutdown.h"
#include "device/terminal_input.h"
#include "device/terminal_output.h"
#include "screen/keyboard.h"
#include "base/sjis.h"
#include "screen/text_screen.h"
#include "screen/wait.h"
#include "screen/windows.h"

#include <cstdio>
#include <string>

namespace tarn {
namespace {

int runDemo() {
  installShutdownHandlers();
  TerminalInput input;
  std::string error;
  if (!openTerminalInput(input, 0, 1, TerminalInputOptions{}, &error)) {
    std::fprintf(stderr, "tarn_demo: %s\n", error.c_str());
    return 2;
  }
  TerminalOutput output;
  if (!openTerminalOutput(output, 1, 0, &error)) {
    restoreTerminalInput(input);
    std::fprintf(stderr, "tarn_demo: %s\n", error.c_str());
    return 2;
  }
  TextScreen screen;
  attachTerminalOutput(output, screen);
  input.onResize = [&] {
    terminalResized(output);
    drawScreen(output, screen);
  };
  Keyboard keyboard{&input};
  Wait wait{&screen, &keyboard};

  writeAt(screen, 1, 1, kAttrCyan, "tarn key demo");
  writeAt(screen, 1, 2, kAttrWhite,
          input.kittyPushed() ? "keys: kitty protocol" : "keys: legacy / modifyOtherKeys");
  openWindow(screen, wait.windows, 6, 4, 75, 20, "Keys", 6, 6);
  gotoXY(screen, 2, 1);
  writeString(screen, sjis("日本語の窓です。キーを押してください。"));
  gotoXY(screen, 2, 2);
  writeString(screen, sjis("ESC で終わります。"));
  const int firstKeyLine = 4;
  int line = firstKeyLine;
  for (;;) {
    const KeyCode code = waitKey(wait);
    if (keyboard.hostCapsSuspected)
      writeAt(screen, 1, 25, kAttrRed, "Host CAPS LOCK looks on: turn it off (Ctrl+F12 is the CAPS key)");
    if (code == key::esc) break;
    std::string text = "KEY " + keyLabel(code);
    if (shiftHeld(keyboard)) text += " +SHIFT";
    char hex[16];
    std::snprintf(hex, sizeof hex, " %04X", code);
    text += hex;
    text += capsLocked(keyboard) ? "  CAPS" : "  caps";
    if (line > consoleHeight(screen)) {
      gotoXY(screen, 1, firstKeyLine);
      deleteLine(screen);
      line = consoleHeight(screen);
    }
    gotoXY(screen, 2, line);
    writeString(screen, text);
    ++line;
  }
  closeWindow(screen, wait.windows);
  restoreTerminalOutput(output);
  restoreTerminalInput(input);
  return 0;
}

}  // namespace
}  // namespace tarn

int main() {
  try {
    return tarn::runDemo();
  } catch (const tarn::RuntimeError& error) {
    tarn::runShutdownActions();
    std::fprintf(stderr, "%s\n", tarn::runtimeErrorText(error).c_str());
    return tarn::runtimeExitCode(error);
  }
}
