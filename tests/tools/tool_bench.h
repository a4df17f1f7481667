// A screen, a window stack and a scripted keyboard for the operator tools' tests, with the screen
// taken at every key wait and compared with golden screens in tests/tools/golden.
//
// Golden screens: tests/golden_screen.h.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../golden_screen.h"
#include "device/fake_terminal.h"
#include "device/scripted_keys.h"
#include "screen/keyboard.h"
#include "base/sjis.h"
#include "screen/text_screen.h"
#include "screen/windows.h"
#include "../wait_steps.h"

namespace tarn {

struct ToolBench {
  TextScreen screen;
  Wait wait{&screen, &keyboard};
  ScriptedKeys keys;
  Keyboard keyboard;
  std::vector<std::string> waits;   // goldenScreen at every key wait

  ToolBench() {
    keyboard.input = &keys;
    onEveryStep(wait, [this] { waits.push_back(goldenScreen(screen)); });
    // The main screen under the tools: dotted rows in cyan with a Japanese word on row 12, so that
    // a cell a tool fails to give back shows.
    for (int y = 1; y <= kScreenRows; ++y)
      for (int x = 1; x <= kScreenColumns; ++x) putCell(screen, x, y, kAttrCyan, (x + y) % 5 == 0 ? ':' : '.');
    writeText(screen, 2, 12, 6, sjis("本日は晴天なり"));
  }
};

}  // namespace tarn
