#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/command_line.h"

namespace tarn {
namespace {

struct Parsed {
  CommandLineState cl;
  LoggingState lg;
  Settings s;
};

Parsed parse(std::vector<std::string> args) {
  Parsed p;
  firstCommandLinePass(p.cl, args);
  secondCommandLinePass(p.cl, p.lg, p.s, args, 12, 20);
  return p;
}

TEST(CommandLine, TableOfSwitches) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(const Parsed&)> check;
  };
  const Case cases[] = {
      {{}, [](const Parsed& p) { EXPECT_EQ(p.cl.configFile, "tarn.cfg"); EXPECT_EQ(p.cl.logName, ""); }},
      {{"-gmine"}, [](const Parsed& p) { EXPECT_EQ(p.cl.configFile, "MINE.CFG"); }},
      {{"/G"}, [](const Parsed& p) { EXPECT_EQ(p.cl.configFile, ".CFG"); }},
      {{"-Gcontest.txt"}, [](const Parsed& p) { EXPECT_EQ(p.cl.configFile, "CONTEST.TXT"); }},
      {{"-FD", "-6D"}, [](const Parsed& p) {
         EXPECT_EQ(p.lg.contestVariant, ContestVariant::kSixD);
         for (int b = 0; b <= 5; ++b) EXPECT_FALSE(p.lg.bandEnabled[b]) << b;
         EXPECT_TRUE(p.lg.bandEnabled[6]);
         EXPECT_EQ(p.s.pt[10][0], 2); EXPECT_EQ(p.s.pt[12][2], 2); EXPECT_EQ(p.s.pt[12][3], 1);
         EXPECT_EQ(p.s.pt[9][0], 1);
       }},
      {{"-fd"}, [](const Parsed& p) { EXPECT_EQ(p.lg.contestVariant, ContestVariant::kFd); EXPECT_FALSE(p.lg.bandEnabled[0]); EXPECT_TRUE(p.lg.bandEnabled[1]); }},
      {{"-PC1332"}, [](const Parsed& p) {
         EXPECT_TRUE(p.lg.manualTime); EXPECT_EQ(p.lg.manualMonth, 12); EXPECT_EQ(p.lg.manualDay, 20);
         EXPECT_EQ(p.lg.manualTimeValue, 2100);
       }},
      {{"-pc0815"}, [](const Parsed& p) { EXPECT_EQ(p.lg.manualMonth, 8); EXPECT_EQ(p.lg.manualDay, 15); }},
      {{"-C9"}, [](const Parsed& p) { EXPECT_EQ(p.cl.frameColour, -1); }},
      {{"-C5"}, [](const Parsed& p) { EXPECT_EQ(p.cl.frameColour, 5); }},
      {{"-CL", "-CP"}, [](const Parsed& p) { EXPECT_TRUE(p.cl.terminalClock); EXPECT_TRUE(p.cl.copyKeyRestored); EXPECT_EQ(p.cl.frameColour, -1); }},
      {{"-B-"}, [](const Parsed& p) { EXPECT_TRUE(p.cl.noDupeBeep); }},
      {{"-B1"}, [](const Parsed& p) { EXPECT_FALSE(p.cl.noDupeBeep); }},
      {{"-dmylist"}, [](const Parsed& p) { EXPECT_EQ(p.s.dat, "MYLIST.DAT"); }},
      {{"-J", "-M", "-TI"}, [](const Parsed& p) { EXPECT_TRUE(p.cl.jModeAtStart); EXPECT_TRUE(p.s.mode); EXPECT_TRUE(p.cl.askTimeEachQso); }},
      {{"-L35"}, [](const Parsed& p) { EXPECT_EQ(p.cl.cqRepeatTenths, 35); }},
      {{"-L3"}, [](const Parsed& p) { EXPECT_EQ(p.cl.cqRepeatTenths, -1); }},
      {{"-N"}, [](const Parsed& p) { EXPECT_TRUE(p.cl.freeExchange); EXPECT_FALSE(p.cl.multiplierCheckOff); }},
      {{"-NC"}, [](const Parsed& p) { EXPECT_TRUE(p.cl.freeExchange); EXPECT_TRUE(p.cl.multiplierCheckOff); }},
      {{"-NP"}, [](const Parsed& p) { EXPECT_TRUE(p.cl.cutDisabled); EXPECT_EQ(p.s.cut, 0); }},
      {{"-RS96"}, [](const Parsed& p) { EXPECT_EQ(p.cl.terminalBaud, 9600); EXPECT_FALSE(p.cl.reverseHighlight); }},
      {{"-RS3 "}, [](const Parsed& p) { EXPECT_EQ(p.cl.terminalBaud, 300); }},
      {{"-RS77"}, [](const Parsed& p) { EXPECT_EQ(p.cl.terminalBaud, -1); }},
      {{"-R"}, [](const Parsed& p) { EXPECT_TRUE(p.cl.reverseHighlight); }},
      {{"-SBnotes"}, [](const Parsed& p) { EXPECT_EQ(p.s.sub, "NOTES.SUB"); }},
      {{"-SPmaster", "-SCother.x"}, [](const Parsed& p) { EXPECT_EQ(p.s.spc, "OTHER.X"); }},
      {{"-X7"}, [](const Parsed& p) { EXPECT_EQ(p.s.cut, 7); }},
      {{"-Q", "-", "/"}, [](const Parsed& p) { EXPECT_EQ(p.cl.logName, ""); }},
      {{"first", "second"}, [](const Parsed& p) { EXPECT_EQ(p.cl.logName, "SECOND"); }},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    SCOPED_TRACE(label);
    c.check(parse(c.args));
  }
}

// A switch no row of the table takes is named as typed and changes nothing; the known ones, and a lone
// "-" or "/", are not named.
TEST(CommandLine, UnknownSwitchesAreNamedAndChangeNothing) {
  const std::vector<std::string> args = {"--foo", "-ZZ", "-C99", "-c5", "-CL", "/rs96", "-RS77", "-L5", "-L12",
                                         "-X", "-x7", "-B", "-B-", "-Gmine", "-PC1231", "-Nanything", "-",
                                         "/", "-SB", "-S", "-F", "log"};
  EXPECT_EQ(unknownSwitches(args),
            (std::vector<std::string>{"--foo", "-ZZ", "-C99", "-RS77", "-L5", "-X", "-B", "-S", "-F"}));
  const Parsed unknown = parse({"--foo", "-ZZ", "-C99", "-RS77", "-L5", "-X", "-B", "-S", "-F"});
  const Parsed none = parse({});
  EXPECT_EQ(unknown.cl.frameColour, none.cl.frameColour);
  EXPECT_EQ(unknown.cl.terminalBaud, none.cl.terminalBaud);
  EXPECT_EQ(unknown.cl.reverseHighlight, none.cl.reverseHighlight);
  EXPECT_EQ(unknown.cl.cqRepeatTenths, none.cl.cqRepeatTenths);
  EXPECT_EQ(unknown.cl.noDupeBeep, none.cl.noDupeBeep);
  EXPECT_EQ(unknown.lg.contestVariant, none.lg.contestVariant);
}

TEST(CommandLine, SwitchesOverrideTheFile) {
  Parsed p;
  p.s.cut = 3;
  p.s.dat = "FROMFILE.DAT";
  std::vector<std::string> args{"-X2", "-DCITY"};
  secondCommandLinePass(p.cl, p.lg, p.s, args, 1, 1);
  EXPECT_EQ(p.s.cut, 2);
  EXPECT_EQ(p.s.dat, "CITY.DAT");
}

}  // namespace
}  // namespace tarn
