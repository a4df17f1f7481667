// The logger's state: the logging core's own, the contest rules' and checks', and the features plugged
// in (core/logger_parts.h).
//
// app/ builds one Tarn with the real devices and the features, whose own state lives in their modules;
// tests build one with fakes (or build only the pieces they need). Members are grouped by the module
// that owns them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "config/settings.h"
#include "core/entry_line.h"
#include "core/log_store.h"
#include "core/logger_parts.h"
#include "core/null_parts.h"
#include "base/qso_record.h"
#include "base/contest_variant.h"
#include "rules/dupe_check.h"
#include "rules/exchange_rules.h"
#include "rules/multiplier_bookings.h"
#include "rules/multiplier_list.h"
#include "rules/statistics.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/text_screen.h"
#include "screen/wait.h"
#include "screen/windows.h"

namespace tarn {

class Clock;

// What the command line set (second pass; -G is the first).
struct CommandLineState {
  std::string configFile = "tarn.cfg";  // -G
  std::string logName;                  // the last argument that is not a switch, upper-cased
  bool noDupeBeep = false;              // -B- / -B0
  bool terminalClock = false;           // -CL
  bool copyKeyRestored = false;         // -CP
  int frameColour = -1;                 // -C0..-C8; -1 when not given
  bool jModeAtStart = false;            // -J
  int cqRepeatTenths = -1;              // -L + two digits; -1 when not given
  bool dupesByMode = false;             // -M
  bool freeExchange = false;            // -N...
  bool multiplierCheckOff = false;      // -NC
  bool cutDisabled = false;             // -NP: cut enabled flag cleared, CUT 0
  bool reverseHighlight = false;        // -R (anything but -RS)
  int terminalBaud = -1;                // -RS: 300 .. 9600; -1 when not given
  std::string subFile;                  // -SB
  std::string spcFile;                  // -SC / -SP
  std::string datFile;                  // -D
  bool askTimeEachQso = false;          // -TI
  int cutValue = -1;                    // -X digit; -1 when not given
};

// Process-wide logging state (the spine of the program).
struct LoggingState {
  QsoRecord currentQso;                       // the QSO on the entry line
  std::array<char, kCallWidth> lastCall{};    // call of the last QSO logged since start
  int qsoCounter = 0;                         // QSOs logged since start; drives SAVE
  int entryRow = 21;                          // entry line inside the log window (screen row 23)
  bool editMode = false;
  std::optional<std::size_t> editedRecord;    // edit mode: the record the entry cycle edits
  bool done = false;
  ContestVariant contestVariant = ContestVariant::kNormal;
  std::array<bool, kBandTableSize> bandEnabled{};
  bool manualTime = false;                    // -PC
  int manualMonth = 1, manualDay = 1, manualTimeValue = 2100;
  bool multiplierInfoShown = false;           // the "Multipliers Info" line tells of the last QSO logged
  Band currentBand = Band::k1_9;              // the band of the QSO being entered (serial line query)
  std::array<std::uint8_t, kBandTableSize> bandPower{};  // power remembered per band ("p", POWER)
  SerialCounters serials;
  int backupErrorTold = 0;                    // the backup folder's failure last told (errno); 0: none
  LoggingState() {
    lastCall.fill(' ');
    bandEnabled.fill(true);
  }
};

struct Tarn {
  // ---- the main thread's one wait: the page and the keyboard (not owned; app/main or the test
  // provides them), the window stack, what is served and drawn while the operator thinks ----
  Wait wait;
  TextScreen*& screen = wait.page;
  Keyboard*& keyboard = wait.keyboard;
  WindowStack& windows = wait.windows;
  Clock* clock = nullptr;

  // ---- logging core ----
  Settings settings;
  CommandLineState commandLine;
  LoggingState logging;
  LogStore log;
  EntryState entry;
  EntryCommands entryCommands;   // the entry line's key table; modules add their rows
  NullParts noParts{*this};   // what stands for a part no feature plugged in
  LoggerParts parts;             // the rules, the display, sending and the lifecycle steps plugged in
  MenuSelections menus;
  std::string bakEnvironment;    // the BAK environment variable as found at start

  // ---- rules and checks: multiplier list, exchange rules, duplicate checks, statistics ----
  MultiplierList multipliers;
  MultiplierBookings bookings;   // where each QSO booked its multiplier (a change in place follows it)
  RuleSwitches ruleSwitches;     // -NC, -NP, -FD / -6D as the rules read them
  DupeCheckState dupes;          // index by dupeCall, last check results, the duplicate beep
  Statistics statistics;
  RateHistory rates;

  Tarn() { noParts.plugInto(parts); }
  Tarn(const Tarn&) = delete;   // the features hold references into it
  Tarn& operator=(const Tarn&) = delete;
};

// Thrown to end the program with an exit code once everything the exit needs is done.
struct ProgramEnd {
  int code;
  std::string message = {};  // UTF-8, printed on the plain terminal once the screen is gone
};

inline constexpr std::uint8_t kDefaultFrameColour = 5;
// The frame colour of windows: the -C switch or the default.
inline std::uint8_t frameColour(const Tarn& t) {
  return t.commandLine.frameColour >= 0 ? static_cast<std::uint8_t>(t.commandLine.frameColour)
                                        : kDefaultFrameColour;
}

}  // namespace tarn
