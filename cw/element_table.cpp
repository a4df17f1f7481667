#include "cw/element_table.h"

#include <cstdio>
#include <sstream>
#include <utility>

#include "base/sjis.h"

namespace tarn {
namespace {

constexpr MorseSign kSigns[] = {
    {'A', ".-"},     {'B', "-..."},   {'C', "-.-."},   {'D', "-.."},    {'E', "."},
    {'F', "..-."},   {'G', "--."},    {'H', "...."},   {'I', ".."},     {'J', ".---"},
    {'K', "-.-"},    {'L', ".-.."},   {'M', "--"},     {'N', "-."},     {'O', "---"},
    {'P', ".--."},   {'Q', "--.-"},   {'R', ".-."},    {'S', "..."},    {'T', "-"},
    {'U', "..-"},    {'V', "...-"},   {'W', ".--"},    {'X', "-..-"},   {'Y', "-.--"},
    {'Z', "--.."},   {'0', "-----"},  {'1', ".----"},  {'2', "..---"},  {'3', "...--"},
    {'4', "....-"},  {'5', "....."},  {'6', "-...."},  {'7', "--..."},  {'8', "---.."},
    {'9', "----."},  {'/', "-..-."},  {'?', "..--.."}, {'.', ".-.-.-"}, {',', "--..--"},
    {'-', "-....-"}, {'=', "-...-"},
    // Procedure signs under lower-case letters.
    {'a', ".-.-."},  {'k', "-.--."},  {'s', "...-.-"}, {'~', "-...-.-"},
};

void setSign(ElementTable& t, char c, std::string_view sign) {
  ElementSlot slot;
  slot.fill(kEndOfMessage);
  int pos = 0;
  for (char e : sign) {
    if (pos > 0) slot[pos++] = kElementSpace;
    slot[pos++] = (e == '.') ? kDot : kDash;
  }
  slot[pos++] = kLetterSpace;
  slot[pos] = kEndOfCharacter;
  t.entries[static_cast<unsigned char>(c)] = slot;
}

void setCodes(ElementTable& t, char c, std::initializer_list<ElementCode> codes) {
  ElementSlot slot;
  slot.fill(kEndOfMessage);
  int pos = 0;
  for (ElementCode code : codes) slot[pos++] = code;
  t.entries[static_cast<unsigned char>(c)] = slot;
}

void setAll(ElementTable& t, char c, ElementCode code) {
  t.entries[static_cast<unsigned char>(c)].fill(code);
}

constexpr unsigned char kHalfWidthMiddleDot = 0xA5;
constexpr std::size_t kMaxPattern = 7;  // 2 * 7 + 1 = 15 positions fit one slot

}  // namespace

std::span<const MorseSign> morseSigns() { return kSigns; }

ElementTable buildElementTable() {
  ElementTable t;
  for (auto& e : t.entries) e.fill(kEndOfMessage);
  for (const MorseSign& s : kSigns) setSign(t, s.character, s.elements);
  setCodes(t, ' ', {kElementSpace, kLetterSpace, kEndOfCharacter});
  setCodes(t, '_', {kElementSpace, kEndOfCharacter});
  setCodes(t, 'p', {kDot, kElementSpace, kEndOfCharacter});
  setCodes(t, 'q', {kDash, kElementSpace, kEndOfCharacter});
  setCodes(t, '(', {kPttOn, kPttDelay, kEndOfCharacter});
  setCodes(t, ')', {kPttOff, kEndOfCharacter});
  setCodes(t, ']', {kTriggerOn, kTriggerOff, kEndOfCharacter});
  setCodes(t, '@', {kCqLoopWait, kLoopCountVaried});
  setCodes(t, '|', {kVoiceLoopWait, kLoopCount});
  setCodes(t, '<', {kVoiceStart, kVoiceSettle, kVoiceWait, kCqLoopWait, kLoopCount});
  setCodes(t, '#', {kHold});
  setAll(t, '%', kSkipToAfterCall);
  setAll(t, '{', kNoOperation);
  return t;
}

std::vector<CodeFileProblem> applyCodeText(ElementTable& table, const std::string& bytes) {
  std::vector<CodeFileProblem> problems;
  std::istringstream in(bytes);
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (auto semi = line.find(';'); semi != std::string::npos) line.erase(semi);
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    if (tab == 0) {
      problems.push_back({lineNumber, "no character before the TAB"});
      continue;
    }
    std::string pattern = line.substr(tab + 1);
    while (!pattern.empty() && (pattern.back() == '\r' || pattern.back() == ' ' ||
                                pattern.back() == '\t'))
      pattern.pop_back();
    if (pattern.size() > 14) pattern.resize(14);
    if (pattern.size() > kMaxPattern) {
      problems.push_back({lineNumber, "pattern longer than 7 elements"});
      continue;
    }
    ElementSlot& slot = table.entries[static_cast<unsigned char>(line[0])];
    for (std::size_t i = 1; i <= pattern.size(); ++i) {
      const auto ch = static_cast<unsigned char>(pattern[i - 1]);
      if (ch == kHalfWidthMiddleDot || ch == '-') {
        slot[2 * i - 2] = (ch == '-') ? kDash : kDot;  // position 2i - 1
        slot[2 * i - 1] = kElementSpace;               // position 2i
      }
    }
    if (!pattern.empty()) {
      slot[2 * pattern.size() - 1] = kLetterSpace;   // position 2 * length
      slot[2 * pattern.size()] = kEndOfCharacter;    // position 2 * length + 1
    }
  }
  return problems;
}

std::vector<CodeFileProblem> applyCodeFile(ElementTable& table, std::string_view fileBytes) {
  return applyCodeText(table, textToSjis(fileBytes));
}

}  // namespace tarn
