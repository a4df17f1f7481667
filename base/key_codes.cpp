#include "base/key_codes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tarn {

KeyCode characterKey(char character) {
  const unsigned char c = static_cast<unsigned char>(character);
  if (letterKeyNumber(character) != 0xFF) return letterKey(character);
  if (c >= '1' && c <= '9') return keyCode(static_cast<std::uint8_t>(c - '0'), c);
  // Each key of the PC-98 keyboard with its plain and shifted characters.
  struct Pair {
    std::uint8_t number;
    char plain, shifted;
  };
  static constexpr Pair pairs[] = {
      {0x01, '1', '!'}, {0x02, '2', '"'}, {0x03, '3', '#'}, {0x04, '4', '$'}, {0x05, '5', '%'},
      {0x06, '6', '&'}, {0x07, '7', '\''}, {0x08, '8', '('}, {0x09, '9', ')'}, {0x0A, '0', 0},
      {keynum::minus, '-', '='}, {keynum::caret, '^', '`'}, {keynum::yen, '\\', '|'},
      {keynum::at, '@', '~'}, {keynum::leftBracket, '[', '{'}, {keynum::semicolon, ';', '+'},
      {keynum::colon, ':', '*'}, {keynum::rightBracket, ']', '}'}, {keynum::comma, ',', '<'},
      {keynum::period, '.', '>'}, {keynum::slash, '/', '?'}, {keynum::underscore, '_', 0},
      {keynum::space, ' ', 0},
  };
  for (const Pair& pair : pairs) {
    if (pair.plain == character || (pair.shifted != 0 && pair.shifted == character)) {
      return keyCode(pair.number, c);
    }
  }
  return 0;
}

namespace {

struct NamedKey {
  KeyCode code;
  std::string name;
};

std::vector<NamedKey> buildNames() {
  std::vector<NamedKey> names = {
      {key::esc, "ESC"},         {key::bs, "BS"},           {key::tab, "TAB"},
      {key::enter, "RETURN"},    {key::space, "SPACE"},     {key::xfer, "XFER"},
      {key::rollUp, "ROLL UP"},  {key::rollDown, "ROLL DOWN"}, {key::ins, "INS"},
      {key::del, "DEL"},         {key::up, "UP"},           {key::left, "LEFT"},
      {key::right, "RIGHT"},     {key::down, "DOWN"},       {key::homeClr, "HOME CLR"},
      {key::help, "HELP"},       {key::nfer, "NFER"},       {key::shiftNfer, "SHIFT NFER"},
  };
  // Appending to a prefix (rather than prefix + text) keeps g++ 12 -O3 free of a false -Wrestrict.
  auto named = [](std::string prefix, const std::string& tail) {
    prefix.append(tail);
    return prefix;
  };
  for (int n = 1; n <= 10; ++n) {
    const std::string number = std::to_string(n);
    names.push_back({functionKey(n), named("f", number)});
    names.push_back({shiftFunctionKey(n), named("SHIFT f", number)});
    names.push_back({ctrlFunctionKey(n), named("CTRL f", number)});
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string text(1, letter);
    names.push_back({ctrlKey(letter), named("CTRL ", text)});
    if (grphCharacter(letter) != 0) names.push_back({grphKey(letter), named("GRPH ", text)});
  }
  return names;
}

const std::vector<NamedKey>& keyNames() {
  static const std::vector<NamedKey> names = buildNames();
  return names;
}

}  // namespace

const char* keyName(KeyCode code) {
  for (const NamedKey& named : keyNames()) {
    if (named.code == code) return named.name.c_str();
  }
  return nullptr;
}

std::string keyLabel(KeyCode code) {
  if (const char* name = keyName(code)) return name;
  const std::uint8_t c = characterOf(code);
  if (c >= 0x21 && c < 0x7F) return std::string(1, static_cast<char>(c));
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(code));
  return text;
}

}  // namespace tarn
