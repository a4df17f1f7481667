// Reading tarn.cfg: every default of the settings table, then each line in file order, then the
// end-of-file step (the CQ message's "$M", the CQ2/CQ3 copies, the texts of send-buffer banks 1, 2).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace tarn {

// What a configuration line asks of other modules while the file is read.
struct ConfigHooks {
  std::function<void(const std::string& text)> showLine;  // a "!" line: shown on its own line, 4 s pause
  std::function<void()> detectVoiceDriver;                // a SOUND "ON" line: look for the voice player
  std::function<void(int wpm, int weight)> setSpeed;      // every WPM line, with the speed in force
};

// Sets every default; the backup folder starts from `bakEnvironment` (the BAK variable, may be empty).
void setConfigDefaults(Settings& s, std::string_view bakEnvironment);

// One line of the file, after the syntax of base/config_line.h.
void applyConfigLine(Settings& s, std::string_view line, const ConfigHooks& hooks);

// The end-of-file step.
void finishConfiguration(Settings& s);

// Defaults, every line of the file's bytes (Shift-JIS or UTF-8), the end-of-file step.
void readConfiguration(Settings& s, std::string_view fileBytes, std::string_view bakEnvironment,
                       const ConfigHooks& hooks);

// The line shown when the file is missing (UTF-8, for the terminal before the screen exists).
std::string missingConfigMessage(const std::string& fileName);
// The same in English, with what to do.
std::string missingConfigHint(const std::string& fileName);
// The line shown when something under the file's name cannot be read, with the reason.
std::string unreadableConfigMessage(const std::string& fileName, const std::string& reason);

}  // namespace tarn
