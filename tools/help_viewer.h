// The command help: three pages of 21 lines naming the entry line's keys, paged with ROLL UP and
// ROLL DOWN (round from the last page to the first and back). The page last shown is the one shown
// first at the next call. Read only.
#pragma once

#include <array>
#include <string>

#include "screen/keyboard.h"
#include "screen/wait.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {

inline constexpr int kHelpPages = 3;
inline constexpr int kHelpLines = 21;
inline constexpr std::size_t kHelpLineBytes = 45;

using HelpPage = std::array<std::string, kHelpLines>;
// The help text, Shift-JIS; page n (1..3) is element n - 1.
const std::array<HelpPage, kHelpPages>& helpText();

struct HelpState {
  int page = 1;   // 1..3
};

// The page after ROLL UP (next) or ROLL DOWN (previous); any other key leaves it.
int turnHelpPage(int page, KeyCode key);
// Draws page n into the open help window, with its number on the frame.
void drawHelpPage(TextScreen& screen, int page);
// The help window: pages until ESC. From edit mode reverse video is on again afterwards.
void showHelp(Wait& wait, HelpState& state, bool editMode);

}  // namespace tarn
