// The pop-up menu, simple notice windows and the one-line invalid-number notice.
//
// A menu is a green framed window listing up to 12 entries; the current entry is shown in reverse. Each
// menu id (1..10) remembers the entry last chosen from it, for the whole run; ids 1, 2 and 3 are the
// "Main", "Band" and "Mode" menus.
#pragma once

#include "screen/keyboard.h"
#include "screen/wait.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarn {

inline constexpr int kMenuIds = 10;       // menu ids 1..10
inline constexpr int kMenuEntries = 12;   // at most this many entries
inline constexpr int kMenuEntryLength = 20;  // bytes of an entry shown

// The remembered selection of every menu id (index = id - 1), 1 at start-up.
struct MenuSelections {
  std::array<uint16_t, kMenuIds> remembered{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

// The title of a menu id: "Main", "Band", "Mode", empty for the others.
std::string_view menuTitle(uint16_t id);

// Shows the menu with the frame's top-left corner at the absolute (x, y), the remembered entry of id
// highlighted; up and down arrows move (wrapping round), RETURN chooses, ESC cancels. The entries
// taken are those before the first empty one, at most 12, each cut to 20 bytes. Returns the 1-based
// entry chosen, 0 when cancelled (or when there are no entries); a choice becomes the id's remembered
// selection. The double-byte output mode is on while the menu shows and given back after; reverse video
// is switched on again afterwards when reverseAfter is set (edit mode).
uint16_t menuSelect(Wait& wait, MenuSelections& selections,
                    uint16_t id, std::span<const std::string> entries, uint8_t x, uint8_t y,
                    bool reverseAfter = false);

// A simple notice: hides the cursor, opens the window (absolute frame rectangle), clears it, writes
// message through the console (CR LF starts a new line), waits for any key, closes the window and shows
// the cursor again. True when the key was ESC.
bool noticeWindow(Wait& wait, uint8_t x1, uint8_t y1,
                  uint8_t x2, uint8_t y2, std::string_view title, std::string_view message,
                  uint8_t titleColour, uint8_t frameColour);

// "Invalid number" in yellow on row 24 until a key is pressed; the row is given back exactly.
void invalidNumberNotice(Wait& wait);

}  // namespace tarn
