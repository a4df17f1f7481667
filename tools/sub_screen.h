// The sub-screen: the second text page, filled once per run with the text file the operator
// prepared (a band plan, a list of multipliers) and shown until a key; the main screen comes back as
// it was, since it is never touched. Read only.
//
// The file (the SUB setting, default TARN.SUB, found regardless of case) may be Shift-JIS or UTF-8. Line
// n goes to row n: lines after the 25th and the part of a line past column 80 are not shown, tabs stop
// every 8 columns. A missing file leaves the page empty; a name that is no readable file (a folder, a
// FIFO) gives a page that says why. The file is read at the first call only: changes to it show at the
// next start.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "screen/keyboard.h"
#include "screen/wait.h"
#include "screen/text_screen.h"

namespace tarn {

struct SubScreenState {
  bool filled = false;   // the second page holds the file's text
};

// The sub-screen file as the host gives it.
struct SubScreenFile {
  std::string bytes;     // what the page shows of the content (subScreenPage); empty when it was not read
  std::string problem;   // why a file under the name was not read ("a FIFO, not a file"); "" otherwise
};
using SubScreenReader = std::function<SubScreenFile(const std::string& fileName)>;

// Bytes of a line kept past column 80: the rest of a longer line is never shown (the page cuts the line
// back to an ASCII byte, so no character is cut in half).
inline constexpr std::size_t kSubScreenLineCap = 1024;

// Reads the next bytes of a file into `into` (at most `room`); 0 at its end.
using BlockReader = std::function<std::size_t(char* into, std::size_t room)>;
// What the page can show of a file read a block at a time: its first 25 lines, each kept to
// kSubScreenLineCap + 1 bytes, and nothing read past the 25th line's end, so a file of any size costs no
// more memory than the page shows.
std::string subScreenPage(const BlockReader& read);

// Fills the second page with the text (Shift-JIS or UTF-8 bytes), cleared first.
void fillSubScreen(TextScreen& screen, std::string_view text);
// Shows the second page until a key (filling it from the file at the first call), then the main page.
void showSubScreen(Wait& wait, SubScreenState& state, const std::string& fileName,
                   const SubScreenReader& read);

}  // namespace tarn
