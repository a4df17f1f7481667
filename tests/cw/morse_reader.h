// Test helpers: a virtual-time run of the keyer and a small Morse reader that turns a key-line
// timeline back into text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cw/keyer.h"

namespace tarn::test {

// One change of the key port: the tick (or microsecond) it happened and the new value.
struct PortChange {
  std::int64_t at = 0;
  std::uint8_t value = 0;
  bool operator==(const PortChange&) const = default;
};

// Ticks the keyer `ticks` times, calling `everyTick(tickIndex)` before each tick, and returns every
// change of the port value with the index of the tick that made it (counted from 0).
inline std::vector<PortChange> runTicks(KeyerState& k, std::int64_t ticks,
                                        const std::function<void(std::int64_t)>& everyTick = {}) {
  std::vector<PortChange> changes;
  std::uint8_t last = k.portValue;
  for (std::int64_t t = 0; t < ticks; ++t) {
    if (everyTick) everyTick(t);
    if (k.portValue != last) {  // a change made from outside the tick (paddle PTT, stop)
      last = k.portValue;
      changes.push_back({t, last});
    }
    tick(k);
    if (k.portValue != last) {
      last = k.portValue;
      changes.push_back({t, last});
    }
  }
  return changes;
}

// Runs until the keyer stops sending (at most `limit` ticks).
inline std::vector<PortChange> runUntilIdle(KeyerState& k, std::int64_t limit = 10'000'000) {
  std::vector<PortChange> changes;
  std::uint8_t last = k.portValue;
  for (std::int64_t t = 0; t < limit && (k.sending || k.waitTicks > 0); ++t) {
    tick(k);
    if (k.portValue != last) {
      last = k.portValue;
      changes.push_back({t, last});
    }
  }
  return changes;
}

// The on/off intervals of one line (mask) of a timeline: durations, starting with the first "on".
inline std::vector<std::int64_t> intervals(const std::vector<PortChange>& changes,
                                           std::uint8_t mask = kKeyLine) {
  std::vector<std::int64_t> out;
  bool on = false;
  std::int64_t since = 0;
  bool started = false;
  for (const auto& c : changes) {
    const bool now = (c.value & mask) != 0;
    if (now == on) continue;
    if (started) out.push_back(c.at - since);
    started = true;
    on = now;
    since = c.at;
  }
  return out;
}

// Reads Morse from a key-line timeline: the shortest mark is a dot; marks of 2 dots or more are
// dashes; gaps under 2 dots join elements, under 5 end a letter, longer ones are a word space.
// A sign it does not know becomes "*".
inline std::string readMorse(const std::vector<PortChange>& changes) {
  static const std::map<std::string, char> signs = {
      {".-", 'A'},     {"-...", 'B'},   {"-.-.", 'C'},   {"-..", 'D'},    {".", 'E'},
      {"..-.", 'F'},   {"--.", 'G'},    {"....", 'H'},   {"..", 'I'},     {".---", 'J'},
      {"-.-", 'K'},    {".-..", 'L'},   {"--", 'M'},     {"-.", 'N'},     {"---", 'O'},
      {".--.", 'P'},   {"--.-", 'Q'},   {".-.", 'R'},    {"...", 'S'},    {"-", 'T'},
      {"..-", 'U'},    {"...-", 'V'},   {".--", 'W'},    {"-..-", 'X'},   {"-.--", 'Y'},
      {"--..", 'Z'},   {"-----", '0'},  {".----", '1'},  {"..---", '2'},  {"...--", '3'},
      {"....-", '4'},  {".....", '5'},  {"-....", '6'},  {"--...", '7'},  {"---..", '8'},
      {"----.", '9'},  {"-..-.", '/'},  {"..--..", '?'}, {".-.-.-", '.'}, {"--..--", ','},
      {"-....-", '-'}, {"-...-", '='},  {".-.-.", 'a'},  {"-.--.", 'k'},  {"...-.-", 's'},
      {"-...-.-", '~'}};
  struct Mark { std::int64_t start, length; };
  std::vector<Mark> marks;
  bool on = false;
  std::int64_t since = 0;
  for (const auto& c : changes) {
    const bool now = (c.value & kKeyLine) != 0;
    if (now == on) continue;
    if (on) marks.push_back({since, c.at - since});
    on = now;
    since = c.at;
  }
  if (marks.empty()) return "";
  std::int64_t dot = marks[0].length;
  for (const auto& m : marks) dot = std::min(dot, m.length);
  std::string text, sign;
  auto flush = [&] {
    if (sign.empty()) return;
    auto it = signs.find(sign);
    text += it == signs.end() ? '*' : it->second;
    sign.clear();
  };
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (i > 0) {
      const std::int64_t gap = marks[i].start - (marks[i - 1].start + marks[i - 1].length);
      if (gap >= 2 * dot) flush();
      if (gap >= 5 * dot) text += ' ';
    }
    sign += marks[i].length >= 2 * dot ? '-' : '.';
  }
  flush();
  return text;
}

// A keyer as the program has it after start-up, with a fixed random seed.
inline KeyerState startedKeyer(int wpm = 35) {
  KeyerState k;
  keyerInit(k, 12345);
  keyerStart(k);
  setSpeed(k, wpm);
  advanceTicks(k, 100);  // the start-up wait of the keyer has passed
  return k;
}

}  // namespace tarn::test
