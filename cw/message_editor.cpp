#include "cw/message_editor.h"

#include <string>

#include "screen/line_input.h"
#include "base/sjis.h"

namespace tarn {

namespace {

constexpr std::uint8_t kFrameColour = 5;   // cyan
constexpr std::uint8_t kTitleColour = 6;   // yellow

// Absolute screen position of the window-relative (x, y) of the console window.
int absX(const TextScreen& s, int x) { return s.console.x1 + x; }
int absY(const TextScreen& s, int y) { return s.console.y1 + y; }

}  // namespace

void drawLabels(TextScreen& screen, const MessageBank& bank, bool phoneWithVoice) {
  for (int k = 1; k <= kMessagesPerBank; ++k) {
    int x = 8 * (k - 1) + 1;
    for (int i = 0; i < 7; ++i) putCell(screen, x + i, 25, kLabelAttribute, ' ');
    // A label may hold Shift-JIS: never cut a double-byte character in half.
    std::string label = truncateText(labelText(bank, phoneWithVoice, k), kVoiceLabelChars);
    writeText(screen, x, 25, 3 | kTextReverse, label);
    putCell(screen, 8 * k, 25, kLabelSeparatorAttribute, ' ');
  }
  writeAt(screen, 65, 25, kLabelAttribute, " Multi ");
  putCell(screen, 72, 25, kLabelSeparatorAttribute, ' ');
  writeAt(screen, 73, 25, kLabelAttribute, "Partial");
}

void editMessage(Wait& wait, MessageBank& bank, int n) {
  TextScreen& screen = *wait.page;
  WindowStack& windows = wait.windows;
  if (n < 1 || n > kMessagesPerBank) return;
  int b = bank.currentBank == 2 ? 2 : 1;
  std::string title = "Message #" + std::to_string(n) + (b == 1 ? "a" : "b");
  if (!openWindow(screen, windows, 3, 4, 78, 6, title, kTitleColour, kFrameColour)) return;
  clearWindow(screen);  // a window opens over whatever was there
  // The editor takes a whole counted string; what is stored is cut to the message capacity.
  std::string result;
  scrollInput(wait, result, 1, 1, 73, kMessageEditorCapacity, messageText(bank, b, n));
  setMessage(bank, b, n, result);
  closeWindow(screen, windows);
}

void chooseAndEditMessage(Wait& wait, MessageBank& bank,
                          const std::function<void()>& edited) {
  TextScreen& screen = *wait.page;
  WindowStack& windows = wait.windows;
  if (!openWindow(screen, windows, 47, 8, 65, 18, "Set message", kTitleColour, kFrameColour)) return;
  clearWindow(screen);
  int bar = 1;
  auto drawLine = [&](int line, bool highlighted) {
    std::string text = "Message  #" + std::to_string(line);
    writeAt(screen, absX(screen, 2), absY(screen, line), highlighted ? kAttrWhite | kAttrReverse : kAttrWhite,
            text);
  };
  auto drawAll = [&] {
    for (int line = 1; line <= kMessagesPerBank; ++line) drawLine(line, line == bar);
    writeAt(screen, absX(screen, 2), absY(screen, 9), kAttrWhite, "Hit ESC to exit");
  };
  drawAll();
  for (;;) {
    KeyCode key = waitKey(wait);
    if (characterOf(key) == 0x1B) break;
    if (key == key::up || key == key::down) {
      drawLine(bar, false);
      bar = key == key::up ? (bar == 1 ? kMessagesPerBank : bar - 1) : (bar == kMessagesPerBank ? 1 : bar + 1);
      drawLine(bar, true);
    } else if (characterOf(key) == 0x0D) {
      editMessage(wait, bank, bar);
      if (edited) edited();
      drawAll();
    }
  }
  closeWindow(screen, windows);
}

}  // namespace tarn
