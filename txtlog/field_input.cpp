#include "txtlog/field_input.h"

#include <algorithm>
#include <string_view>

namespace tarn {

LineField makeLineField(std::size_t maxLength, unsigned groups, std::string_view offered) {
  LineField f;
  f.maxLength = maxLength;
  f.groups = groups;
  if (!offered.empty() && maxLength > 0) {
    f.text = std::string(offered.substr(0, maxLength));
    f.cursor = std::min(f.text.size(), maxLength - 1);
    f.offered = true;
  }
  return f;
}

bool fieldAllows(unsigned groups, char c) {
  static constexpr std::string_view kSymbols = " $./:?\\_-";
  if ((groups & kFieldLetters) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return true;
  if ((groups & kFieldDigits) && c >= '0' && c <= '9') return true;
  return (groups & kFieldSymbols) && c != 0 && kSymbols.find(c) != std::string_view::npos;
}

void fieldKey(LineField& f, FieldKey key) {
  // A character the field takes starts a new answer; an editing key keeps the offered one to change.
  if (f.offered && key.kind == FieldKeyKind::kChar && fieldAllows(f.groups, key.ch)) {
    f.text.clear();
    f.cursor = 0;
    f.offered = false;
  } else if (f.offered && key.kind != FieldKeyKind::kChar && key.kind != FieldKeyKind::kNone) {
    f.offered = false;
  }
  switch (key.kind) {
    case FieldKeyKind::kChar:
      if (!fieldAllows(f.groups, key.ch) || f.maxLength == 0) return;
      f.text.insert(f.cursor, 1, key.ch);
      if (f.text.size() > f.maxLength) f.text.resize(f.maxLength);
      if (f.cursor < f.maxLength - 1) ++f.cursor;
      return;
    case FieldKeyKind::kBackspace:
      if (f.cursor > 0 && f.cursor <= f.text.size()) {
        f.text.erase(f.cursor - 1, 1);
        --f.cursor;
      }
      return;
    case FieldKeyKind::kLeft:
      if (f.cursor > 0) --f.cursor;
      return;
    case FieldKeyKind::kRight:
      if (f.cursor + 1 < f.maxLength && f.cursor < f.text.size()) ++f.cursor;
      return;
    case FieldKeyKind::kDelete:
      if (f.cursor < f.text.size()) {
        if (f.cursor + 1 == f.text.size()) {
          f.text[f.cursor] = ' ';
        } else {
          f.text.erase(f.cursor, 1);
        }
      }
      return;
    case FieldKeyKind::kReturn:
      f.done = true;
      return;
    case FieldKeyKind::kEscape:
      f.done = true;
      f.escaped = true;
      return;
    case FieldKeyKind::kNone:
      return;
  }
}

}  // namespace tarn
