#include "core/command_line.h"

#include "base/config_line.h"

namespace tarn {
namespace {

bool isSwitch(const std::string& a) { return !a.empty() && (a[0] == '-' || a[0] == '/'); }

// Characters from..to (1-based, inclusive) of an argument.
std::string chars(const std::string& a, std::size_t from, std::size_t to) {
  if (a.size() < from) return {};
  return a.substr(from - 1, to - from + 1);
}

bool twoDigits(const std::string& s) {
  return s.size() == 2 && s[0] >= '0' && s[0] <= '9' && s[1] >= '0' && s[1] <= '9';
}

}  // namespace

std::string_view tarnUsage() {
  return "usage: tarn [switches] [logname]\n"
         "The contest logger. The log is LOGNAME.bin in the working folder, its memos\n"
         "LOGNAME.mem, the previous generation LOGNAME.bak; without a log name tarn asks\n"
         "for one (default log). Switches begin with - or / and override tarn.cfg:\n"
         "  -Gname     configuration file (default tarn.cfg; .CFG added without a \".\")\n"
         "  -Dname     multiplier list (default ACAG.DAT; .DAT added without a \".\")\n"
         "  -FD, -6D   contest variant 2 (1.9 MHz off), variant 3 (1.9 to 28 MHz off)\n"
         "  -M         duplicates apart by CW and phone\n"
         "  -N         any letter in the exchange; -NC no multiplier check; -NP CUT 0\n"
         "  -Xn        CUT value n (0..9)\n"
         "  -J         J mode on at start\n"
         "  -Lnn       CQ loop pause in tenths of a second\n"
         "  -B-, -B0   no beep on a duplicate\n"
         "  -Cn        window frame colour n (0..8); -CL clock in the serial terminal\n"
         "  -PCmmdd    manual time mode, month mm, day dd; -TI ask the time for each QSO\n"
         "  -RSnn      serial terminal speed (3, 6, 12, 24, 48, 96 hundred baud)\n"
         "  -R         reverse video in the multiplier and keyboard-sending windows\n"
         "  -SBname    sub-screen text file; -SCname, -SPname super check partial file\n"
         "  --help     this text; --version the version\n"
         "Files (names matched without regard to case): tarn.cfg, ACAG.DAT, tarn.op,\n"
         "tarn.cod, TARN.SPC, TARN.SUB; the backup folder from BAK. On the entry line\n"
         "h (Shift+H while tarn's CAPS is on), Alt+H or End opens the command help;\n"
         "README.md describes the keys and the settings of the devices.\n";
}

namespace {

// What a switch of the second pass changes, and the date a -PC out of range falls back to.
struct SwitchTarget {
  CommandLineState& cl;
  LoggingState& logging;
  Settings& settings;
  int todayMonth, todayDay;
};

// One switch: the letters after "-" or "/" it begins with, and its effect on the whole upper-cased
// argument; the effect returns false, changing nothing, when the rest of the argument is not this
// switch's form. The first row whose letters begin the argument and whose effect takes it wins; an
// argument no row takes is an unknown switch.
struct CommandLineSwitch {
  std::string_view starts;
  bool (*apply)(const std::string& a, SwitchTarget& to);
};

int terminalBaudOf(const std::string& speed) {
  if (speed == "3 " || speed == "30") return 300;
  if (speed == "6 " || speed == "60") return 600;
  if (speed == "12") return 1200;
  if (speed == "24") return 2400;
  if (speed == "48") return 4800;
  if (speed == "96") return 9600;
  return -1;
}

// -SC and -SP: the super check partial file.
bool superCheckFile(const std::string& a, SwitchTarget& to) {
  to.cl.spcFile = withDefaultExtension(chars(a, 4, 15), ".SPC", 12);
  to.settings.spc = to.cl.spcFile;
  return true;
}

constexpr CommandLineSwitch kSwitches[] = {
    {"G", [](const std::string&, SwitchTarget&) { return true; }},  // the first pass's
    {"6D",
     [](const std::string&, SwitchTarget& to) {
       to.logging.contestVariant = ContestVariant::kSixD;
       for (int b = 0; b <= 5; ++b) to.logging.bandEnabled[b] = false;
       for (int b = 10; b <= 12; ++b)
         for (int m = 0; m <= 2; ++m) to.settings.pt[b][m] = 2;
       return true;
     }},
    {"B-", [](const std::string&, SwitchTarget& to) { return to.cl.noDupeBeep = true; }},
    {"B0", [](const std::string&, SwitchTarget& to) { return to.cl.noDupeBeep = true; }},
    {"CL", [](const std::string&, SwitchTarget& to) { return to.cl.terminalClock = true; }},
    {"CP", [](const std::string&, SwitchTarget& to) { return to.cl.copyKeyRestored = true; }},
    {"C",
     [](const std::string& a, SwitchTarget& to) {
       if (a.size() < 3 || a[2] < '0' || a[2] > '8') return false;
       to.cl.frameColour = a[2] - '0';
       return true;
     }},
    {"D",
     [](const std::string& a, SwitchTarget& to) {
       to.cl.datFile = withDefaultExtension(chars(a, 3, 17), ".DAT", 15);
       to.settings.dat = to.cl.datFile;
       return true;
     }},
    {"FD",
     [](const std::string&, SwitchTarget& to) {
       to.logging.contestVariant = ContestVariant::kFd;
       to.logging.bandEnabled[0] = false;
       return true;
     }},
    {"J", [](const std::string&, SwitchTarget& to) { return to.cl.jModeAtStart = true; }},
    {"L",
     [](const std::string& a, SwitchTarget& to) {
       const std::string d = chars(a, 3, 4);
       if (!twoDigits(d)) return false;
       to.cl.cqRepeatTenths = std::stoi(d);
       return true;
     }},
    {"M",
     [](const std::string&, SwitchTarget& to) {
       to.cl.dupesByMode = true;
       to.settings.mode = true;
       return true;
     }},
    {"N",
     [](const std::string& a, SwitchTarget& to) {
       to.cl.freeExchange = true;
       const char third = a.size() >= 3 ? a[2] : '\0';
       if (third == 'C') to.cl.multiplierCheckOff = true;
       if (third == 'P') {
         to.cl.cutDisabled = true;
         to.settings.cut = 0;
       }
       return true;
     }},
    {"PC",
     [](const std::string& a, SwitchTarget& to) {
       to.logging.manualTime = true;
       to.logging.manualTimeValue = 2100;
       const std::string mm = chars(a, 4, 5), dd = chars(a, 6, 7);
       const int month = twoDigits(mm) ? std::stoi(mm) : 0, day = twoDigits(dd) ? std::stoi(dd) : 0;
       to.logging.manualMonth = month >= 1 && month <= 12 ? month : to.todayMonth;
       to.logging.manualDay = day >= 1 && day <= 31 ? day : to.todayDay;
       return true;
     }},
    {"RS",
     [](const std::string& a, SwitchTarget& to) {
       const int baud = terminalBaudOf(chars(a, 4, 5));
       if (baud < 0) return false;
       to.cl.terminalBaud = baud;
       return true;
     }},
    {"R",
     [](const std::string& a, SwitchTarget& to) {
       if (a.size() >= 3 && a[2] == 'S') return false;  // -RS with a speed it does not know
       return to.cl.reverseHighlight = true;
     }},
    {"SB",
     [](const std::string& a, SwitchTarget& to) {
       to.cl.subFile = withDefaultExtension(chars(a, 4, 15), ".SUB", 12);
       to.settings.sub = to.cl.subFile;
       return true;
     }},
    {"SC", superCheckFile},
    {"SP", superCheckFile},
    {"TI", [](const std::string&, SwitchTarget& to) { return to.cl.askTimeEachQso = true; }},
    {"X",
     [](const std::string& a, SwitchTarget& to) {
       if (a.size() < 3 || a[2] < '0' || a[2] > '9') return false;
       to.cl.cutValue = a[2] - '0';
       to.settings.cut = to.cl.cutValue;
       return true;
     }},
};

// The switch's effect on `to`; false when no row takes the argument (a lone "-" or "/" is no switch
// and is taken, doing nothing).
bool applySwitch(const std::string& a, SwitchTarget& to) {
  if (a.size() < 2) return true;
  const std::string_view letters = std::string_view(a).substr(1);
  for (const CommandLineSwitch& row : kSwitches)
    if (letters.starts_with(row.starts) && row.apply(a, to)) return true;
  return false;
}

}  // namespace

void firstCommandLinePass(CommandLineState& cl, std::span<const std::string> args) {
  for (const std::string& raw : args) {
    std::string a = upperAscii(raw);
    if (isSwitch(a) && a.size() >= 2 && a[1] == 'G')
      cl.configFile = withDefaultExtension(chars(a, 3, 14), ".CFG", 12);
  }
}

void secondCommandLinePass(CommandLineState& cl, LoggingState& lg, Settings& s,
                           std::span<const std::string> args, int todayMonth, int todayDay) {
  SwitchTarget to{cl, lg, s, todayMonth, todayDay};
  for (const std::string& raw : args) {
    std::string a = upperAscii(raw);
    if (isSwitch(a)) applySwitch(a, to);
    else cl.logName = a;
  }
}

std::vector<std::string> unknownSwitches(std::span<const std::string> args) {
  CommandLineState cl;
  LoggingState logging;
  Settings settings;
  SwitchTarget scratch{cl, logging, settings, 1, 1};
  std::vector<std::string> unknown;
  for (const std::string& raw : args)
    if (isSwitch(raw) && !applySwitch(upperAscii(raw), scratch)) unknown.push_back(raw);
  return unknown;
}

}  // namespace tarn
