// The command help against the entry line's key table as the program wires it (app/): every key a help line
// names is bound to a command that does what the line says, except the keys of features not built
// yet, which stand in one list below and must not be bound (the list goes stale, and this test fails,
// the moment one of them is bound).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/edit_mode.h"
#include "core/entry_line.h"
#include "device/host_clock.h"
#include "base/sjis.h"
#include "tools/help_viewer.h"

namespace tarn {
namespace {

// What the command of each key the help names must do: a piece of its name in the key table.
const std::map<std::string, std::string> kMeaning = {
    {"Ctrl A", "start"},          {"Ctrl E", "end"},          {"Ctrl C", "to the end"},
    {"Ctrl D", "under the cursor"}, {"Ctrl F", "right"},      {"Ctrl B", "left"},
    {"Ctrl W", "field"},          {"Ctrl K", "clear the QSO"}, {"Ctrl J", "J mode"},
    {"b", "band up"},             {"p", "power"},             {"r", "readability"},
    {"s", "strength"},            {"t", "time stamp"},        {"v", "time dialog"},
    {"Ctrl O", "earlier"},        {"Ctrl P", "later"},        {"Ctrl F1", "band down"},
    {"Ctrl F2", "band up"},       {"Grph N", "memo"},         {"Ctrl F3", "serial down"},
    {"Ctrl F4", "serial up"},     {"Ctrl F5", "points down"}, {"Ctrl F6", "points up"},
    {"y", "speed up"},            {"u", "speed down"},        {"z", "CQ loop"},
    {"i", "keyboard sending"},    {"Grph K", "keyboard sending"}, {"Ctrl T", "side tone"},
    {"Grph C", "CW functions"},   {"F1..F8", "message"},      {"Shift F1..F8", "edit message"},
    {"Ctrl R", "paddle"},         {"Ctrl Q", "paddle capture"}, {"F10", "partial check"},
    {"Shift F10", "partial check, all bands"}, {"Ctrl F10", "super check"}, {"NFER", "super check"},
    {"^", "super check"},         {"Shift NFER", "super check"}, {"_", "sub-screen"},
    {"h", "help"},                {"HELP", "help"},           {"Grph H", "help"},
    {"DEL", "delete a QSO"},      {"INS", "insert a QSO"},    {"Grph B", "backup"},
    {"Grph L", "memory"},         {"Grph O", "operator"},     {"Grph S", "scratch"},
    {"Grph T", "terminal"},       {"Grph X", "exit"},         {"Grph Z", "multiplier status"},
    {"Grph G", "graph"},          {"Grph A", "station window"}, {"Grph Q", "talk"},
    {"TAB", "station's log"},
};

// The help keys whose features are not built yet: none.
const std::set<std::string> kNotBoundYet = {};
// The help keys of edit mode: looked up in its own key table (on the entry line DEL and INS are the
// editing keys, which help does not describe).
const std::set<std::string> kEditModeKeys = {"DEL", "INS", "TAB"};

std::vector<KeyCode> keysOf(const std::string& name) {
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'a' && c <= 'z') return {letterKey(c)};
    if (c == '^') return {key::caret};
    if (c == '_') return {key::underscore};
  }
  auto range = [](KeyCode (*key)(int)) {
    std::vector<KeyCode> out;
    for (int n = 1; n <= 8; ++n) out.push_back(key(n));
    return out;
  };
  if (name == "F1..F8") return range(functionKey);
  if (name == "Shift F1..F8") return range(shiftFunctionKey);
  if (name == "F10") return {key::f10};
  if (name == "Shift F10") return {key::shiftF10};
  if (name == "Shift NFER") return {key::shiftNfer};
  if (name == "NFER") return {key::nfer};
  if (name == "HELP") return {key::help};
  if (name == "DEL") return {key::del};
  if (name == "INS") return {key::ins};
  if (name == "TAB") return {key::tab};
  if (name.rfind("Ctrl F", 0) == 0 && name.size() > 6) return {ctrlFunctionKey(std::stoi(name.substr(6)))};
  if (name.rfind("Ctrl ", 0) == 0 && name.size() == 6) return {ctrlKey(name[5])};
  if (name.rfind("Grph ", 0) == 0 && name.size() == 6) return {grphKey(name[5])};
  return {};
}

std::string trimmed(std::string s) {
  for (std::string::size_type at; (at = s.find("　")) != std::string::npos;) s.replace(at, 3, " ");
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The key names of every help line: "Ctrl A", "r" and "s" of "r, s"; a line without its ":" is the
// first half of the next ("Shift " before "F1..F8", "h,HELP," before "Grph H").
std::vector<std::string> helpKeyNames() {
  std::vector<std::string> names;
  std::string pending;
  for (const HelpPage& page : helpText()) {
    for (const std::string& sjisLine : page) {
      const std::string line = sjisToUtf8(sjisLine);
      if (trimmed(line).empty() || line.rfind("●", 0) == 0) continue;
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) {
        pending = trimmed(line);
        continue;
      }
      std::string keys = trimmed(line.substr(0, colon));
      if (pending == "Shift") {
        keys = "Shift " + keys;
      } else if (!pending.empty()) {
        keys = pending + (pending.back() == ',' ? "" : ",") + keys;
      }
      pending.clear();
      for (std::size_t start = 0;;) {
        const std::size_t comma = keys.find(',', start);
        const std::string name = trimmed(keys.substr(start, comma - start));
        if (!name.empty()) names.push_back(name);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
  }
  return names;
}

// True when the key's command (either field) has the meaning in its name.
bool boundTo(const EntryCommands& table, KeyCode key, const std::string& meaning) {
  const EntryCommand* row = findEntryCommand(table, key);
  return row != nullptr && (row->call || row->exchange) && std::string(row->name).find(meaning) != std::string::npos;
}

TEST(HelpKeys, EveryKeyTheHelpNamesDoesWhatItSays) {
  FakeClock clock;
  Program p(clock);
  wireProgram(p, [](const std::string&) {});
  const Tarn& t = p.t;

  const std::vector<std::string> names = helpKeyNames();
  ASSERT_EQ(names.size(), 58u);   // what the three pages name, each alias and F-key range once
  std::set<std::string> seen;
  for (const std::string& name : names) {
    seen.insert(name);
    ASSERT_TRUE(kMeaning.count(name)) << "help names a key this test does not know: " << name;
    const std::vector<KeyCode> keys = keysOf(name);
    ASSERT_FALSE(keys.empty()) << name;
    for (KeyCode key : keys) {
      const EditModeKey* editRow = findEditModeKey(key);
      const bool bound = kEditModeKeys.count(name)
                             ? editRow != nullptr && std::string(editRow->name).find(kMeaning.at(name)) != std::string::npos
                             : boundTo(t.entryCommands, key, kMeaning.at(name));
      if (kNotBoundYet.count(name)) {
        EXPECT_FALSE(bound) << name << " is bound now: take it off the list of keys not bound yet";
      } else {
        EXPECT_TRUE(bound) << "help names " << name << " (" << kMeaning.at(name) << "), the key table "
                           << (findEntryCommand(t.entryCommands, key) ? "binds it to something else"
                                                                      : "does not bind it");
      }
    }
  }
  for (const std::string& name : kNotBoundYet) EXPECT_TRUE(seen.count(name)) << name << " is not in the help";
  for (const auto& [name, meaning] : kMeaning) EXPECT_TRUE(seen.count(name)) << name << " is not in the help";
}

}  // namespace
}  // namespace tarn
