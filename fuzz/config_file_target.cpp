// tarn.cfg as any bytes: the line syntax and the settings read from it. Every setting stays in its
// range and within its capacity whatever the file holds, and the line syntax gives keywords without
// blanks, lower-case letters or comments.
#include "base/config_line.h"
#include "config/config_file.h"
#include "fuzz/fuzz_target.h"

namespace tarn::fuzz {
namespace {

void checkLineSyntax(std::string_view file) {
  for (const std::string& line : splitConfigLines(file)) {
    expect(line.size() <= kConfigLineMax, "a configuration line is cut to 255 bytes");
    expect(line.find_first_of("\r\n") == std::string::npos, "a configuration line holds no line end");
    const auto parsed = parseConfigLine(line);
    if (!parsed) continue;
    expect(parsed->keyword.find_first_of(" \t;") == std::string::npos, "a keyword holds no blank or comment");
    for (char c : parsed->keyword) expect(!(c >= 'a' && c <= 'z'), "a keyword is upper-cased");
    expect(parsed->value.find(';') == std::string::npos, "a value holds no comment");
    if (auto n = rangeInteger(parsed->value, -5, 60)) expect(*n >= -5 && *n <= 60, "a ranged integer is in its range");
  }
}

void checkSettings(const Settings& s) {
  expect(s.myCall.size() <= 32, "MYCALL keeps its capacity");
  expect(s.city.size() <= 255 && s.prov.size() <= 255, "CITY and PROV keep their capacity");
  expect(s.cq2.size() <= 70 && s.cq3.size() <= 70, "CQ2 and CQ3 keep their capacity");
  for (const auto& bank : s.messages)
    for (const auto& m : bank) expect(m.size() <= 100, "a stored message keeps its capacity");
  for (const auto& bank : s.voiceLabels)
    for (const auto& l : bank) expect(l.size() == 7, "a voice label is seven characters");
  for (const auto& l : s.local) expect(l.size() <= 6, "a LOCAL entry keeps its capacity");
  expect(s.wpm >= 1 && s.wpm <= 60 && s.fixWpm >= 1 && s.fixWpm <= 60, "the speeds stay in 1..60");
  expect(s.weight >= 1 && s.weight <= 99, "WEIGHT stays in 1..99");
  expect(s.cqMax >= 1 && s.cqMax <= 255, "CQMAX stays in 1..255");
  expect(s.baud >= 0 && s.baud <= 9, "BAUD stays a speed code");
  expect(s.save >= 1 && s.save <= 255, "SAVE stays in 1..255");
  expect(s.pttDelay >= 1 && s.pttHold >= 1, "the PTT times stay positive");
}

}  // namespace

void configFileTarget(std::string_view input) {
  checkLineSyntax(input);
  Settings s;
  std::size_t shown = 0, speeds = 0;
  ConfigHooks hooks;
  hooks.showLine = [&](const std::string& text) {
    ++shown;
    expect(text.find_first_of("\r\n") == std::string::npos, "a shown line is one line");
  };
  hooks.detectVoiceDriver = [] {};
  hooks.setSpeed = [&](int wpm, int weight) {
    ++speeds;
    expect(wpm >= 1 && wpm <= 60 && weight >= 1 && weight <= 99, "the keyer is given a speed in range");
  };
  readConfiguration(s, input, "", hooks);
  const std::size_t lines = splitConfigLines(input).size();
  // The end-of-file step may set the speed once more.
  expect(shown <= lines && speeds <= lines + 1, "no more hook calls than lines");
  checkSettings(s);
}

}  // namespace tarn::fuzz
