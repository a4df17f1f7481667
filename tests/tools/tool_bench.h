// A screen, a window stack and a scripted keyboard for the operator tools' tests, with the screen
// taken at every key wait and compared with golden screens in tests/tools/golden.
//
// A golden file holds the 25 text lines of the screen (trailing blanks removed), a line "--", and the
// 25 lines of the attribute map (device/fake_terminal.h). Run a test with TARN_UPDATE_GOLDEN=1 to
// write the files it compares against; look at them before committing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/fake_terminal.h"
#include "device/scripted_keys.h"
#include "screen/keyboard.h"
#include "screen/sjis.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {

inline std::string goldenScreen(const TextScreen& s) { return screenText(s) + "\n--\n" + attributeMap(s); }

// Compares a screen taken with goldenScreen with tests/tools/golden/<name>.txt.
inline void expectGolden(const std::string& screen, const std::string& name) {
  const std::string path = std::string(TARN_GOLDEN_DIR) + "/" + name + ".txt";
  if (const char* update = std::getenv("TARN_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << screen << "\n";
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no golden screen " << path << " (TARN_UPDATE_GOLDEN=1 writes it)";
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(screen + "\n", content.str()) << "screen differs from " << path;
}

struct ToolBench {
  TextScreen screen;
  WindowStack windows;
  ScriptedKeys keys;
  Keyboard keyboard;
  std::vector<std::string> waits;   // goldenScreen at every key wait

  ToolBench() {
    keyboard.input = &keys;
    keyboard.idle = [this] { waits.push_back(goldenScreen(screen)); };
    // The main screen under the tools: dotted rows in cyan with a Japanese word on row 12, so that
    // a cell a tool fails to give back shows.
    for (int y = 1; y <= kScreenRows; ++y)
      for (int x = 1; x <= kScreenColumns; ++x) putCell(screen, x, y, kAttrCyan, (x + y) % 5 == 0 ? ':' : '.');
    writeText(screen, 2, 12, 6, sjis("本日は晴天なり"));
  }
};

}  // namespace tarn
