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

void firstCommandLinePass(CommandLineState& cl, std::span<const std::string> args) {
  for (const std::string& raw : args) {
    std::string a = upperAscii(raw);
    if (isSwitch(a) && a.size() >= 2 && a[1] == 'G')
      cl.configFile = withDefaultExtension(chars(a, 3, 14), ".CFG", 12);
  }
}

void secondCommandLinePass(CommandLineState& cl, LoggingState& lg, Settings& s,
                           std::span<const std::string> args, int todayMonth, int todayDay) {
  for (const std::string& raw : args) {
    std::string a = upperAscii(raw);
    if (!isSwitch(a)) {
      cl.logName = a;
      continue;
    }
    if (a.size() < 2) continue;
    char third = a.size() >= 3 ? a[2] : '\0';
    switch (a[1]) {
      case '6':
        if (third == 'D') {
          lg.contestVariant = ContestVariant::kSixD;
          for (int b = 0; b <= 5; ++b) lg.bandEnabled[b] = false;
          for (int b = 10; b <= 12; ++b)
            for (int m = 0; m <= 2; ++m) s.pt[b][m] = 2;
        }
        break;
      case 'B':
        if (third == '-' || third == '0') cl.noDupeBeep = true;
        break;
      case 'C':
        if (third == 'L') cl.terminalClock = true;
        else if (third == 'P') cl.copyKeyRestored = true;
        else if (third >= '0' && third <= '8') cl.frameColour = third - '0';
        break;
      case 'D':
        cl.datFile = withDefaultExtension(chars(a, 3, 17), ".DAT", 15);
        s.dat = cl.datFile;
        break;
      case 'F':
        if (third == 'D') {
          lg.contestVariant = ContestVariant::kFd;
          lg.bandEnabled[0] = false;
        }
        break;
      case 'J':
        cl.jModeAtStart = true;
        break;
      case 'L':
        if (std::string d = chars(a, 3, 4); twoDigits(d)) cl.cqRepeatTenths = std::stoi(d);
        break;
      case 'M':
        cl.dupesByMode = true;
        s.mode = true;
        break;
      case 'N':
        cl.freeExchange = true;
        if (third == 'C') cl.multiplierCheckOff = true;
        if (third == 'P') {
          cl.cutDisabled = true;
          s.cut = 0;
        }
        break;
      case 'P':
        if (third == 'C') {
          lg.manualTime = true;
          lg.manualTimeValue = 2100;
          std::string mm = chars(a, 4, 5), dd = chars(a, 6, 7);
          int month = twoDigits(mm) ? std::stoi(mm) : 0, day = twoDigits(dd) ? std::stoi(dd) : 0;
          lg.manualMonth = month >= 1 && month <= 12 ? month : todayMonth;
          lg.manualDay = day >= 1 && day <= 31 ? day : todayDay;
        }
        break;
      case 'R':
        if (third == 'S') {
          std::string speed = chars(a, 4, 5);
          if (speed == "3 " || speed == "30") cl.terminalBaud = 300;
          else if (speed == "6 " || speed == "60") cl.terminalBaud = 600;
          else if (speed == "12") cl.terminalBaud = 1200;
          else if (speed == "24") cl.terminalBaud = 2400;
          else if (speed == "48") cl.terminalBaud = 4800;
          else if (speed == "96") cl.terminalBaud = 9600;
        } else {
          cl.reverseHighlight = true;
        }
        break;
      case 'S':
        if (third == 'B') {
          cl.subFile = withDefaultExtension(chars(a, 4, 15), ".SUB", 12);
          s.sub = cl.subFile;
        } else if (third == 'C' || third == 'P') {
          cl.spcFile = withDefaultExtension(chars(a, 4, 15), ".SPC", 12);
          s.spc = cl.spcFile;
        }
        break;
      case 'T':
        if (third == 'I') cl.askTimeEachQso = true;
        break;
      case 'X':
        if (third >= '0' && third <= '9') {
          cl.cutValue = third - '0';
          s.cut = cl.cutValue;
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace tarn
