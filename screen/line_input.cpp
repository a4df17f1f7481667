#include "screen/line_input.h"

#include <algorithm>

namespace tarn {

bool inLetterGroup(uint8_t ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == ':' || ch == '_' || ch == '-' ||
         ch == ' ';
}

bool inDigitGroup(uint8_t ch) { return ch >= '0' && ch <= '9'; }

bool inSymbolGroup(uint8_t ch) {
  return ch == '/' || ch == '.' || ch == '$' || ch == '?' || ch == '~' || ch == '@' || ch == '>';
}

namespace {

constexpr uint8_t kReturn = 0x0D, kEscape = 0x1B, kBackspace = 0x08, kSpace = 0x20;

// Absolute screen position of a window-relative field position.
struct FieldOrigin {
  int x, y;
};
FieldOrigin fieldOrigin(const TextScreen& s, int x, int y) { return {s.console.x1 + x, s.console.y1 + y}; }

// width blanks, then at most width characters of work from the 1-based position first.
void drawScrolled(TextScreen& s, FieldOrigin at, int width, const std::string& work, int first,
                  uint8_t attribute) {
  writeAt(s, at.x, at.y, attribute, std::string(static_cast<std::size_t>(std::max(width, 0)), ' '));
  const std::size_t from = static_cast<std::size_t>(std::max(first, 1) - 1);
  if (width > 0 && from < work.size()) {
    writeAt(s, at.x, at.y, attribute, std::string_view(work).substr(from, static_cast<std::size_t>(width)));
  }
}

// Deletes the 1-based position pos of text when there is a character there.
void eraseAt(std::string& text, int pos) {
  if (pos >= 1 && static_cast<std::size_t>(pos) <= text.size()) text.erase(static_cast<std::size_t>(pos - 1), 1);
}

// Puts ch before the 1-based position pos (at the end when pos lies beyond it) and cuts to maxLen.
void insertAt(std::string& text, int pos, uint8_t ch, int maxLen) {
  const std::size_t at = std::min(static_cast<std::size_t>(pos - 1), text.size());
  text.insert(at, 1, static_cast<char>(ch));
  if (text.size() > static_cast<std::size_t>(maxLen)) text.resize(static_cast<std::size_t>(maxLen));
}

}  // namespace

void lineInput(Wait& wait, uint8_t x, uint8_t y, uint8_t maxLen, InputGroups groups,
               std::string_view initial, std::string& result, bool& escaped, int cursor) {
  TextScreen& s = *wait.page;
  const FieldOrigin at = fieldOrigin(s, x, y);
  result = std::string(initial.substr(0, maxLen));
  cursor = std::clamp(cursor, 1, std::max(1, std::min(static_cast<int>(result.size()) + 1, static_cast<int>(maxLen))));
  escaped = false;
  auto redraw = [&] {
    std::string shown = result;
    shown.resize(maxLen, ' ');
    writeAt(s, at.x, at.y, kAttrWhite, shown);
  };
  gotoXY(s, x, y);
  writeAt(s, at.x, at.y, kAttrWhite, result);
  gotoXY(s, x + cursor - 1, y);
  for (;;) {
    const KeyCode k = waitKey(wait);
    const uint8_t ch = characterOf(k);
    const int length = static_cast<int>(result.size());
    if (ch == kReturn) return;
    if ((groups.letters && inLetterGroup(ch)) || (groups.digits && inDigitGroup(ch)) ||
        (groups.symbols && inSymbolGroup(ch)) || (ch != 0 && groups.others.find(static_cast<char>(ch)) != std::string_view::npos)) {
      insertAt(result, cursor, ch, maxLen);
      redraw();
      if (cursor < maxLen) ++cursor;
    } else if (ch == kEscape) {
      escaped = true;
      return;
    } else if (ch == kBackspace) {
      if (cursor > 1) {
        eraseAt(result, cursor - 1);
        redraw();
        --cursor;
      }
    } else if (k == key::left) {
      if (cursor > 1) --cursor;
    } else if (k == key::right) {
      if (cursor < maxLen && cursor < length) ++cursor;
    } else if (k == key::del) {
      if (cursor < length) {
        eraseAt(result, cursor);
        redraw();
      } else if (cursor == length) {
        result.back() = ' ';
        redraw();
      }
    }
    gotoXY(s, x + cursor - 1, y);
  }
}

void scrollInput(Wait& wait, std::string& result, uint8_t x, uint8_t y, uint8_t width,
                 uint8_t maxLen, std::string_view initial) {
  TextScreen& s = *wait.page;
  const FieldOrigin at = fieldOrigin(s, x, y);
  std::string work(initial);
  int cursor = 1;  // position in work
  int col = 1;     // position of the cursor in the visible field
  for (;;) {
    gotoXY(s, x + col - 1, y);
    drawScrolled(s, at, width, work, cursor - col + 1, kAttrWhite);
    const KeyCode k = waitKey(wait);
    const uint8_t ch = characterOf(k);
    const int length = static_cast<int>(work.size());
    if (ch == kReturn) {
      result = work;
      return;
    }
    if (inLetterGroup(ch) || inDigitGroup(ch) || inSymbolGroup(ch) || ch == '(' || ch == ')') {
      insertAt(work, cursor, ch, maxLen);
      const int newLength = static_cast<int>(work.size());
      if (cursor < maxLen && cursor <= newLength) {
        ++cursor;
        if (col < width && col <= newLength) ++col;
      }
    } else if (ch == kEscape) {
      result = std::string(initial);
      return;
    } else if (ch == kBackspace) {
      if (cursor > 1) {
        eraseAt(work, cursor - 1);
        --cursor;
        if (col > 1) --col;
      }
    } else if (k == key::ctrlA) {
      cursor = 1;
      col = 1;
    } else if (k == key::ctrlE) {
      if (!work.empty()) {
        cursor = length + 1;
        col = length < width ? length + 1 : width;
      }
    } else if (k == key::ctrlB || k == key::left) {
      if (cursor > 1) {
        --cursor;
        if (col > 1) --col;
      }
    } else if (k == key::ctrlF || k == key::right) {
      if (cursor < maxLen && cursor <= length) {
        ++cursor;
        if (col < width) ++col;
      }
    } else if (k == key::ctrlD || k == key::del) {
      eraseAt(work, cursor);
    }
  }
}

void timeInput(Wait& wait, std::string& result, uint8_t x, uint8_t y, uint8_t width,
               uint8_t maxLen, std::string_view initial, bool reverse) {
  TextScreen& s = *wait.page;
  const FieldOrigin at = fieldOrigin(s, x, y);
  const uint8_t attribute = reverse ? static_cast<uint8_t>(kAttrWhite | kAttrReverse) : kAttrWhite;
  std::string work(initial);
  int cursor = 1;
  int col = 1;
  bool firstKey = true;
  for (;;) {
    gotoXY(s, x + col - 1, y);
    if (!firstKey) drawScrolled(s, at, width, work, cursor - col + 1, attribute);
    firstKey = false;
    const KeyCode k = waitKey(wait);
    const uint8_t ch = characterOf(k);
    if (ch == kReturn || ch == kSpace) {
      result = work;
      return;
    }
    if (inLetterGroup(ch) || inDigitGroup(ch) || inSymbolGroup(ch)) {
      insertAt(work, cursor, ch, maxLen);
      const int newLength = static_cast<int>(work.size());
      if (cursor < maxLen && cursor < newLength) ++cursor;
      if (col < width && col < newLength) ++col;
    } else if (ch == kEscape) {
      result = std::string(initial);
      return;
    } else if (ch == kBackspace) {
      if (cursor > 1) {
        eraseAt(work, cursor - 1);
        --cursor;
        if (col > 1) --col;
      }
    } else if (k == key::left) {
      if (cursor > 1) {
        --cursor;
        if (col > 1) --col;
      }
    } else if (k == key::right) {
      if (cursor < maxLen) {
        ++cursor;
        if (col < width) ++col;
      }
    } else if (k == key::del) {
      eraseAt(work, cursor);
    }
  }
}

}  // namespace tarn
