// The line input of the converter's prompts: a field of a maximum length at the cursor that takes
// only the allowed character groups, with BS, DEL, the cursor keys, RETURN and ESC.
//
// The field is a pure state machine fed with keys; the console feeds it from the terminal (raw keys)
// or from one line of standard input (each byte a character key, then RETURN).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarn {

enum FieldGroup : unsigned {
  kFieldLetters = 1,  // a..z, A..Z
  kFieldDigits = 2,   // 0..9
  kFieldSymbols = 4,  // blank $ . / : ? \ _ and -
  kFieldAll = 7,
};

enum class FieldKeyKind { kChar, kBackspace, kLeft, kRight, kDelete, kReturn, kEscape, kNone };

struct FieldKey {
  FieldKeyKind kind = FieldKeyKind::kNone;
  char ch = 0;  // for kChar
};

struct LineField {
  std::size_t maxLength = 0;
  unsigned groups = kFieldAll;
  std::string text;
  std::size_t cursor = 0;  // 0-based, at most maxLength - 1 once the field is full
  bool done = false;
  bool escaped = false;
  bool offered = false;    // the text is an offered answer: the first character typed replaces it
};

// An empty field, or one holding an offered answer (cut to the maximum) with the cursor after it:
// RETURN takes it, a character typed first starts a new answer, the editing keys change it.
LineField makeLineField(std::size_t maxLength, unsigned groups, std::string_view offered = {});
bool fieldAllows(unsigned groups, char c);
// Applies one key; sets done (and escaped for ESC) when the field ends.
void fieldKey(LineField& f, FieldKey key);

}  // namespace tarn
