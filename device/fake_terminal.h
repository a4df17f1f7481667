// The terminal for tests: the page on show as UTF-8 text and an attribute map, built through the same
// glyph mapping as the real terminal, so a golden screen shows what the operator would see.
//
// Text: 25 lines of 80 columns; a double-width character stands for its two cells; secret cells
// (attribute bit 0 clear) show as blanks, as on the terminal.
// Attribute map: one character per cell: the colour letter k b r m g c y w (black, blue, red, magenta,
// green, cyan, yellow, white), upper case when reversed; "." for a secret cell.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen/text_screen.h"

namespace tarn {

// Row y (1..25) as UTF-8, 80 columns wide (trailing blanks kept).
std::string screenLine(const TextScreen& s, int y);
// The whole page: 25 lines, trailing blanks of each line removed, joined by "\n" (no final newline).
std::string screenText(const TextScreen& s);
// The cells x .. x+count-1 of row y as UTF-8 (a pair cut in half at either end shows its placeholder).
std::string textAt(const TextScreen& s, int x, int y, int count);
// The colour letter of one attribute (see above).
char attributeLetter(std::uint8_t attribute);
// Row y as 80 attribute letters.
std::string attributeLine(const TextScreen& s, int y);
// 25 attribute lines joined by "\n".
std::string attributeMap(const TextScreen& s);
// The raw attribute of the cell (x, y), 0 outside the screen.
std::uint8_t attributeAt(const TextScreen& s, int x, int y);

}  // namespace tarn
