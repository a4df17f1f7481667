// Golden screens: the 80 x 25 page as the operator sees it, compared with a checked-in file.
//
// A golden file holds the 25 text lines of the screen (trailing blanks removed), a line "--", and the
// 25 lines of the attribute map (device/fake_terminal.h). The test target names its folder with
// TARN_GOLDEN_DIR. Run a test with TARN_UPDATE_GOLDEN=1 to write the files it compares against; look
// at them before committing. A screen taken with its cursor ends in one more line, "--" and
// "cursor X Y" (absolute column and row) or "cursor hidden".
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "device/fake_terminal.h"
#include "screen/text_screen.h"

namespace tarn {

inline std::string goldenScreen(const TextScreen& s) { return screenText(s) + "\n--\n" + attributeMap(s); }

// The same with the cursor's place.
inline std::string goldenScreenWithCursor(const TextScreen& s) {
  const ConsoleState& c = s.console;
  if (!c.cursorVisible) return goldenScreen(s) + "\n--\ncursor hidden";
  return goldenScreen(s) + "\n--\ncursor " + std::to_string(c.x1 + c.cursorX) + " " + std::to_string(c.y1 + c.cursorY);
}

// Row y (1..25) of a screen taken as text (screenText, goldenScreen), as its text line holds it.
inline std::string rowOfScreen(const std::string& screen, int y) {
  std::size_t start = 0;
  for (int i = 1; i < y && start != std::string::npos; ++i) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  return screen.substr(start, screen.find('\n', start) - start);
}

// Compares a screen taken with goldenScreen with TARN_GOLDEN_DIR/<name>.txt.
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

}  // namespace tarn
