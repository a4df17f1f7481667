#include "config/config_file.h"

#include "base/config_line.h"
#include "base/sjis.h"

namespace tarn {
namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

void setConfigDefaults(Settings& s, std::string_view bakEnvironment) {
  s = Settings();
  s.bak = std::string(bakEnvironment);
  if (!s.bak.empty() && s.bak.back() != '/') s.bak += '/';
}

void applyConfigLine(Settings& s, std::string_view text, const ConfigHooks& hooks) {
  text = wholeCharacters(text, kConfigLineMax);
  auto line = parseConfigLine(text);
  if (!line) return;
  const std::string& k = line->keyword;
  if (k.empty()) return;
  if (k[0] == '!') {
    // The display line: everything after the "!", as typed, comment removed.
    std::string_view raw = text.substr(0, std::min(text.find(';'), text.size()));
    if (hooks.showLine) hooks.showLine(std::string(raw.substr(1)));
    return;
  }
  if (line->value.empty()) return;  // a keyword without a value does nothing
  std::string upper = upperAscii(line->value);
  for (const SettingRow& setting : settingsTable()) {
    if (!setting.apply || !settingMatches(setting, k)) continue;
    setting.apply(s, k, setting.keepsCase ? std::string_view(line->value) : std::string_view(upper));
    if (setting.keyword == "WPM" && hooks.setSpeed) hooks.setSpeed(s.wpm, s.weight);
    if (setting.keyword == "SOUND" && startsWithOn(upper) && hooks.detectVoiceDriver) hooks.detectVoiceDriver();
  }
}

void finishConfiguration(Settings& s) {
  std::string& cq = s.messages[0][0];
  cq = truncateText(replaceAll(cq, "$M", s.myCall), kMessageCapacity);
  if (s.cq2.empty()) s.cq2 = truncateText(cq, kCqCapacity);
  if (s.cq3.empty()) s.cq3 = truncateText(cq, kCqCapacity);
  s.cqBank1 = s.pttControl ? "(" + s.cq2 + ")@" : s.cq2 + "@";
  s.cqBank2 = s.pttControl ? "(" + s.cq3 + ")@" : s.cq3 + "@";
}

void readConfiguration(Settings& s, std::string_view fileBytes, std::string_view bakEnvironment,
                       const ConfigHooks& hooks) {
  setConfigDefaults(s, bakEnvironment);
  for (const std::string& line : splitConfigLines(textToSjis(fileBytes))) applyConfigLine(s, line, hooks);
  finishConfiguration(s);
  if (hooks.setSpeed) hooks.setSpeed(s.wpm, s.weight);
}

std::string missingConfigMessage(const std::string& fileName) {
  return fileName + " がみつかりません";
}

std::string missingConfigHint(const std::string& fileName) {
  return fileName + " not found: copy examples/tarn.cfg here and edit it (or name another file with -GNAME)";
}

std::string unreadableConfigMessage(const std::string& fileName, const std::string& reason) {
  return fileName + " が読めません (" + reason + ")";
}

}  // namespace tarn
