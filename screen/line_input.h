// The three one-line field editors: lineInput (log name, memo, scratch sheet, time window, CW
// settings), scrollInput (a long text shown through a narrower field: the CW messages) and timeInput
// (the time field of the entry line).
//
// Positions are window-relative, 1-based, inside the current console window; the field is drawn with
// direct cell writes at the console window's origin plus the position, white (0xE1). Keys come from
// waitKey. Only the characters of the editor's groups can be typed: katakana, double-byte characters
// and control bytes never enter a field.
//   letter group  A..Z a..z : _ - space
//   digit group   0..9
//   symbol group  / . $ ? ~ @ >
#pragma once

#include "screen/keyboard.h"
#include "screen/wait.h"
#include "screen/text_screen.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

bool inLetterGroup(uint8_t ch);
bool inDigitGroup(uint8_t ch);
bool inSymbolGroup(uint8_t ch);

// Which character groups a lineInput field accepts.
struct InputGroups {
  bool letters = true;
  bool digits = true;
  bool symbols = true;
  std::string_view others = {};  // characters taken besides the groups (the scratch line's ",")
};

// Edits a field of at most maxLen characters at (x, y), starting from initial (cut to maxLen) with the
// cursor on its character `cursor` (1: the first; the text's length + 1: after it, where typing goes
// on). Typing inserts at the cursor (the last character falls off a full
// field); BS deletes before the cursor, DEL at it (on the last character it becomes a space); <- and ->
// move, -> stopping on the last character. RETURN ends; ESC ends at once with escaped set. Either way
// result holds what was typed: callers that must discard it test escaped.
void lineInput(Wait& wait, uint8_t x, uint8_t y, uint8_t maxLen,
               InputGroups groups, std::string_view initial, std::string& result, bool& escaped, int cursor = 1);

// Edits a text of up to maxLen characters through a field of width cells at (x, y) that scrolls with
// the cursor. The three groups and "(" ")" can be typed. Keys: RETURN accepts (result := the text),
// ESC cancels (result := initial), BS, DEL or CTRL D delete, <- or CTRL B and -> or CTRL F move, CTRL A
// goes to the start, CTRL E after the end.
void scrollInput(Wait& wait, std::string& result, uint8_t x, uint8_t y,
                 uint8_t width, uint8_t maxLen, std::string_view initial);

// The entry line's time field: like scrollInput, but nothing is drawn before the first key, space is
// not a character but accepts like RETURN, "(" ")" and the control letters do nothing, -> may pass the
// end of the text, and typing over a full field replaces from the cursor on (the last character drops
// off). The field is drawn white, or white reverse (0xE5) when reverse is set (edit mode).
void timeInput(Wait& wait, std::string& result, uint8_t x, uint8_t y,
               uint8_t width, uint8_t maxLen, std::string_view initial, bool reverse = false);

}  // namespace tarn
