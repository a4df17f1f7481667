// The command line: switches beginning with "-" or "/" (upper-cased, the second character selects)
// and the log name (any other argument, upper-cased, the last one wins). -G is read in a first pass,
// before the configuration file; every other switch in a second pass after it, so switches override
// the file. A table of switches drives the second pass; an unknown switch (one no row of the table
// takes: "--foo", "-ZZ", "-C99") changes nothing, and unknownSwitches names it so start-up can tell it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "core/tarn.h"

namespace tarn {

// What --help prints: the command, the switches, the files.
std::string_view tarnUsage();
inline constexpr std::string_view kTarnVersion = "tarn Version ACAG 4.1b";

// First pass: -G + file (characters 3..14, ".CFG" appended when there is no ".").
void firstCommandLinePass(CommandLineState& cl, std::span<const std::string> args);

// Second pass: every other switch and the log name. todayMonth/todayDay replace a -PC date out of range.
void secondCommandLinePass(CommandLineState& cl, LoggingState& logging, Settings& settings,
                           std::span<const std::string> args, int todayMonth, int todayDay);

// The switches among args that no row of the table takes, as typed.
std::vector<std::string> unknownSwitches(std::span<const std::string> args);

}  // namespace tarn
