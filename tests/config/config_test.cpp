#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "base/config_line.h"
#include "config/settings.h"

namespace tarn {
namespace {

Settings readLines(const std::vector<std::string>& lines, ConfigHooks hooks = {}) {
  Settings s;
  setConfigDefaults(s, "");
  for (const auto& l : lines) applyConfigLine(s, l, hooks);
  finishConfiguration(s);
  return s;
}

TEST(ConfigLine, SplitsKeywordValueAndComment) {
  struct Case { std::string line; bool present; std::string keyword, value; };
  const Case cases[] = {
      {"; whole comment", false, "", ""},
      {"", false, "", ""},
      {"wpm 30", true, "WPM", "30"},
      {"WPM\t \t30", true, "WPM", "30"},
      {"WPM 30 ;comment", true, "WPM", "30 "},
      {"WPM 30;comment", true, "WPM", "30"},
      {"F1_A cq de $m  test  ", true, "F1_A", "cq de $m  test  "},
      {" WPM 30", true, "", "WPM 30"},
      {"MULCK", true, "MULCK", ""},
  };
  for (const auto& c : cases) {
    auto l = parseConfigLine(c.line);
    ASSERT_EQ(l.has_value(), c.present) << c.line;
    if (!l) continue;
    EXPECT_EQ(l->keyword, c.keyword) << c.line;
    EXPECT_EQ(l->value, c.value) << c.line;
  }
}

TEST(ConfigLine, LinesAreCutAt255AndAnyLineEndWorks) {
  std::string longLine = "CITY " + std::string(300, 'X');
  auto lines = splitConfigLines("A 1\r\nB 2\nC 3\r" + longLine);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "C 3");
  EXPECT_EQ(lines[3].size(), 255u);
}

// Every cut of a line or a value keeps whole Shift-JIS characters: a double-byte character whose first
// byte is the last the capacity holds is left out whole. 0x93 0x8C: its second byte looks like a first.
TEST(ConfigLine, CutsNeverHalveAShiftJisCharacter) {
  const std::string kanji = "\x93\x8c";
  const std::string x249(249, 'X'), x248(248, 'X');
  const std::string straddling = "CITY " + x249 + kanji + "YY";  // the 255th byte begins the character
  const std::string fitting = "CITY " + x248 + kanji + "YY";     // the 255th byte ends it
  EXPECT_EQ(splitConfigLines(straddling + "\r\n")[0], "CITY " + x249);
  EXPECT_EQ(splitConfigLines(fitting)[0], "CITY " + x248 + kanji);
  EXPECT_EQ(parseConfigLine(straddling)->value, x249);
  EXPECT_EQ(readLines({straddling}).city, x249);
  EXPECT_EQ(readLines({fitting}).city, x248 + kanji);
  // A run of double-byte characters up to the cut.
  std::string pairs;
  for (int i = 0; i < 130; ++i) pairs += kanji;
  EXPECT_EQ(readLines({"CITY  " + pairs}).city, pairs.substr(0, 248));  // 6 + 248 bytes
  EXPECT_EQ(readLines({"CITY " + pairs}).city, pairs.substr(0, 250));   // 5 + 250 bytes
  std::string shown;
  ConfigHooks hooks;
  hooks.showLine = [&](const std::string& t) { shown = t; };
  readLines({"!" + std::string(253, 'X') + kanji}, hooks);
  EXPECT_EQ(shown, std::string(253, 'X'));
  // The stored message keeps 100 bytes, the CQ variations 70.
  const Settings m = readLines({"F2_A " + std::string(99, 'M') + kanji, "F3_A " + std::string(98, 'M') + kanji,
                                "CQ2 " + std::string(69, 'C') + kanji});
  EXPECT_EQ(m.messages[0][1], std::string(99, 'M'));
  EXPECT_EQ(m.messages[0][2], std::string(98, 'M') + kanji);
  EXPECT_EQ(m.cq2, std::string(69, 'C'));
}

TEST(ConfigLine, ValueForms) {
  EXPECT_EQ(rangeInteger("  25", 1, 60), 25);
  EXPECT_EQ(rangeInteger("25 ", 1, 60), std::nullopt);
  EXPECT_EQ(rangeInteger("61", 1, 60), std::nullopt);
  EXPECT_EQ(rangeInteger("2x", 1, 60), std::nullopt);
  EXPECT_EQ(plainInteger("7 "), 0);
  EXPECT_EQ(plainInteger("-3"), -3);
  EXPECT_EQ(realNumber("2.5"), 2.5);
  EXPECT_EQ(realNumber("3"), 3.0);
  EXPECT_EQ(realNumber("2.5 "), std::nullopt);
  EXPECT_EQ(withDefaultExtension("MYLIST", ".DAT", 25), "MYLIST.DAT");
  EXPECT_EQ(withDefaultExtension("MY.LST", ".DAT", 25), "MY.LST");
  EXPECT_EQ(pointTableBand("1200"), 9);
  EXPECT_EQ(pointTableBand("7"), 2);
  EXPECT_EQ(pointTableBand("TDELAY"), -1);
}

// Each case: lines of a file and what they must leave in the settings.
struct FileCase {
  const char* name;
  std::vector<std::string> lines;
  std::function<void(const Settings&)> check;
};

TEST(ConfigFile, TableOfValueForms) {
  const FileCase cases[] = {
      {"defaults", {}, [](const Settings& s) {
         EXPECT_EQ(s.wpm, 35); EXPECT_EQ(s.save, 10); EXPECT_EQ(s.baud, 4); EXPECT_TRUE(s.tone);
         EXPECT_EQ(s.power[5], 3); EXPECT_EQ(s.power[6], 2); EXPECT_EQ(s.dat, "ACAG.DAT");
         EXPECT_EQ(s.cut, 1); EXPECT_EQ(s.locMin, 4); EXPECT_EQ(s.voiceLabels[1][7], "       ");
         EXPECT_EQ(s.keyPort, "none"); EXPECT_EQ(s.rig, "none"); EXPECT_TRUE(s.audio);
         EXPECT_EQ(s.net, "none"); EXPECT_TRUE(s.netName.empty()); EXPECT_TRUE(s.netGroup.empty());
         EXPECT_FALSE(s.netLock);
       }},
      {"NETLOCK on", {"NETLOCK on"}, [](const Settings& s) { EXPECT_TRUE(s.netLock); }},
      {"NETLOCK unknown word", {"NETLOCK ON", "NETLOCK maybe"}, [](const Settings& s) { EXPECT_TRUE(s.netLock); }},
      {"WPM blank before comment stays", {"WPM 25 ; fast"}, [](const Settings& s) { EXPECT_EQ(s.wpm, 35); }},
      {"WPM comment right after number", {"WPM 25; fast"}, [](const Settings& s) { EXPECT_EQ(s.wpm, 25); }},
      {"WPM out of range", {"WPM 61"}, [](const Settings& s) { EXPECT_EQ(s.wpm, 35); }},
      {"CUT blank before comment is 0", {"CUT 3 ; x"}, [](const Settings& s) { EXPECT_EQ(s.cut, 0); }},
      {"CUT plain", {"CUT 3"}, [](const Settings& s) { EXPECT_EQ(s.cut, 3); }},
      {"TAIL clears CUT and LCUT", {"CUT 3", "TAIL 2"}, [](const Settings& s) {
         EXPECT_EQ(s.tail, 2); EXPECT_EQ(s.cut, 0); EXPECT_EQ(s.lcut, 0);
       }},
      {"TONE OFF blank before comment leaves it on", {"TONE OFF ;x"}, [](const Settings& s) { EXPECT_TRUE(s.tone); }},
      {"TONE off in lower case", {"tone off"}, [](const Settings& s) { EXPECT_FALSE(s.tone); }},
      {"TONE anything else on", {"TONE off", "TONE xyz"}, [](const Settings& s) { EXPECT_TRUE(s.tone); }},
      {"PTTDELAY 0 switches PTT on, keeps 200", {"PTTDELAY 0"}, [](const Settings& s) {
         EXPECT_TRUE(s.pttControl); EXPECT_EQ(s.pttDelay, 200);
         EXPECT_EQ(s.cqBank1.front(), '(');
       }},
      {"PTTDELAY and PTTHOLD leave point tables", {"PTTDELAY 50", "PTTHOLD 70"}, [](const Settings& s) {
         EXPECT_EQ(s.pttDelay, 50); EXPECT_EQ(s.pttHold, 70);
         for (const auto& row : s.pt) for (auto v : row) EXPECT_EQ(v, 1);
       }},
      {"POWER with a dash", {"POWER HHHHHHMMM-"}, [](const Settings& s) {
         for (int b = 0; b <= 5; ++b) EXPECT_EQ(s.power[b], 3);
         for (int b = 6; b <= 8; ++b) EXPECT_EQ(s.power[b], 2);
         EXPECT_EQ(s.power[9], 3); EXPECT_FALSE(s.bandInUse[9]); EXPECT_TRUE(s.bandInUse[8]);
       }},
      {"POWER unknown letter leaves band", {"POWER P?L"}, [](const Settings& s) {
         EXPECT_EQ(s.power[0], 0); EXPECT_EQ(s.power[1], 3); EXPECT_EQ(s.power[2], 1);
       }},
      {"LOCAL with an empty item", {"LOCAL 1001,,100123456789,1003"}, [](const Settings& s) {
         EXPECT_EQ(s.localCount, 4); EXPECT_EQ(s.local[0], "1001"); EXPECT_EQ(s.local[1], "");
         EXPECT_EQ(s.local[2], "100123"); EXPECT_EQ(s.local[3], "1003");
       }},
      {"lower-case message keyword keeps case", {"f1_a cq test $M", "MYCALL ja1zzz", "f9_a x", "F1_C y", "F0_A z"},
       [](const Settings& s) {
         EXPECT_EQ(s.myCall, "JA1ZZZ");
         EXPECT_EQ(s.messages[0][0], "cq test JA1ZZZ");  // "$M" replaced at the end of the file
         EXPECT_EQ(s.cq2, "cq test JA1ZZZ");
         EXPECT_EQ(s.cqBank2, "cq test JA1ZZZ@");
       }},
      {"CQ2 before MYCALL", {"CQ2 cq $M k", "MYCALL JA1ZZZ", "CQ3 cq $M k"}, [](const Settings& s) {
         EXPECT_EQ(s.cq2, "cq  k"); EXPECT_EQ(s.cq3, "cq JA1ZZZ k");
       }},
      {"voice label first word", {"VF3_B Hello world", "vf9_a no"}, [](const Settings& s) {
         EXPECT_EQ(s.voiceLabels[1][2], "Hello  ");
       }},
      {"point tables", {"PT7 2301", "XLPT1200 10200399", "PT14 5"}, [](const Settings& s) {
         EXPECT_EQ(s.pt[2], (std::array<std::uint8_t, 4>{2, 3, 0, 1}));
         EXPECT_EQ(s.lpt[9], (std::array<std::uint8_t, 4>{10, 20, 3, 99}));
         EXPECT_EQ(s.pt[3], (std::array<std::uint8_t, 4>{5, 1, 1, 1}));
       }},
      {"ALPHAPT wildcard then characters", {"ALPHAPT A2?5Z"}, [](const Settings& s) {
         EXPECT_TRUE(s.alphaPt); EXPECT_EQ(s.charPoints['A' - '0'], 2); EXPECT_EQ(s.charPoints['B' - '0'], 5);
       }},
      {"file names get extensions", {"DAT mylist", "SPC x.y", "SUB notes"}, [](const Settings& s) {
         EXPECT_EQ(s.dat, "mylist.DAT"); EXPECT_EQ(s.spc, "x.y"); EXPECT_EQ(s.sub, "notes.SUB");
       }},
      {"serial, baud, flags", {"SERIAL BAND", "BAUD 9600", "RETCODE CRLF", "WARC ON", "PXMULTI WPX",
                               "MULCK OFF", "REVERSE ONX", "REVERSE ON"},
       [](const Settings& s) {
         EXPECT_EQ(s.serial, SerialMode::kBand); EXPECT_EQ(s.baud, 7); EXPECT_TRUE(s.retCrLf);
         EXPECT_TRUE(s.warc); EXPECT_EQ(s.pxMulti, 2); EXPECT_TRUE(s.undefMulti); EXPECT_TRUE(s.mulckOff);
         EXPECT_FALSE(s.reverse);  // swapped twice
       }},
      {"device keywords keep case", {"KEYPORT record:/tmp/Key.log", "AUDIO off", "VOICEDIR /home/Op/voice",
                                     "COMPORT /dev/ttyS0", "PADDLE serial:/dev/ttyUSB1",
                                     "RIG hamlib:1035:/dev/ttyUSB0:38400"},
       [](const Settings& s) {
         EXPECT_EQ(s.rig, "hamlib:1035:/dev/ttyUSB0:38400");
         EXPECT_EQ(s.keyPort, "record:/tmp/Key.log"); EXPECT_FALSE(s.audio);
         EXPECT_EQ(s.voiceDir, "/home/Op/voice"); EXPECT_EQ(s.comPort, "/dev/ttyS0");
         EXPECT_EQ(s.paddle, "serial:/dev/ttyUSB1");
       }},
      {"station network: paths and the login keep case, names are upper-cased",
       {"NET mqtts://Shack.local:8884", "NETCA /etc/Station/ca.pem", "NETNAME run1", "NETGROUP ja1zzz/1",
        "NETUSER Run1", "NETPASSFILE /home/Op/.tarn-pass"},
       [](const Settings& s) {
         EXPECT_EQ(s.net, "mqtts://Shack.local:8884"); EXPECT_EQ(s.netCa, "/etc/Station/ca.pem");
         EXPECT_EQ(s.netName, "RUN1"); EXPECT_EQ(s.netGroup, "JA1ZZZ/1"); EXPECT_EQ(s.netUser, "Run1");
         EXPECT_EQ(s.netPassFile, "/home/Op/.tarn-pass");
       }},
      {"BAK keyword overrides and gets a slash", {"BAK /mnt/Backup"}, [](const Settings& s) {
         EXPECT_EQ(s.bak, "/mnt/Backup/");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(readLines(c.lines));
  }
}

TEST(ConfigFile, EveryKeywordHasARow) {
  for (const char* k : {"MYCALL", "CITY", "PROV", "ZONE", "F1_A", "F8_B", "CQ2", "CQ3", "VF1_A", "WPM", "FIXWPM",
                        "WEIGHT", "TONE", "REVERSE", "PTTDELAY", "PTTHOLD", "LOOP", "VLOOP", "CQMAX", "ZERO",
                        "ONE", "NINE", "SOUND", "BAUD", "RETCODE", "SAVE", "BAK", "DAT", "SPC", "SUB", "START",
                        "SERIAL", "SERIALSTART", "WARC", "UNDEFMULTI", "PXMULTI", "UNLISTEDMULTI", "COUNTHIGH",
                        "JARL", "OLDPOWER", "POWER", "PT7", "LPT7", "XPT7", "XLPT7", "LOCAL", "LOCMIN",
                        "ALPHAPT", "CUT", "LCUT", "TAIL", "LTAIL", "MULCK", "LMULCK", "MODE", "KEYPORT",
                        "PADDLE", "COMPORT", "AUDIO", "VOICEDIR", "RIG", "NETLOCK", "!HELLO"})
    EXPECT_NE(findSetting(k), nullptr) << k;
  EXPECT_EQ(findSetting("F9_A"), nullptr);
  EXPECT_EQ(findSetting("NOSUCH"), nullptr);
}

TEST(ConfigFile, DisplayLinesSoundAndSpeedInFileOrder) {
  std::vector<std::string> events;
  ConfigHooks hooks;
  hooks.showLine = [&](const std::string& t) { events.push_back("show:" + t); };
  hooks.detectVoiceDriver = [&] { events.push_back("sound"); };
  hooks.setSpeed = [&](int wpm, int weight) { events.push_back("speed:" + std::to_string(wpm) + "/" + std::to_string(weight)); };
  readLines({"!Good Luck ; hidden", "WEIGHT 60", "SOUND ON", "WPM 30", "!second"}, hooks);
  EXPECT_EQ(events, (std::vector<std::string>{"show:Good Luck ", "sound", "speed:30/60", "show:second"}));
}

TEST(ConfigFile, MessagesForAMissingAndAnUnreadableFile) {
  EXPECT_EQ(missingConfigMessage("tarn.cfg"), "tarn.cfg がみつかりません");
  EXPECT_EQ(unreadableConfigMessage("tarn.cfg", "a FIFO, not a file"), "tarn.cfg が読めません (a FIFO, not a file)");
}

TEST(ConfigFile, Utf8FileIsConvertedAndShiftJisKept) {
  Settings s;
  readConfiguration(s, "CITY 東京\r\nSAVE 5\r\n", "/env/bak", {});
  EXPECT_EQ(s.city, "\x93\x8c\x8b\x9e");  // Shift-JIS of the two characters
  EXPECT_EQ(s.save, 5);
  EXPECT_EQ(s.bak, "/env/bak/");
  readConfiguration(s, "CITY \x93\x8c\x8b\x9e\r\n", "", {});
  EXPECT_EQ(s.city, "\x93\x8c\x8b\x9e");
  EXPECT_EQ(s.save, 10) << "every default set again";
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// Lines of random bytes after real keywords: nothing may crash or read outside a table (run under ASan).
TEST(ConfigFile, GarbageValuesNeverBreakTheSettings) {
  const char* keywords[] = {"WPM", "POWER", "LOCAL", "ALPHAPT", "PT7", "XLPT10G", "VF1_A", "F8_B", "CQ2", "BAUD",
                            "DAT", "BAK", "ZERO", "LOOP", "!", "SERIALSTART", "TAIL", "LPT1", "KEYPORT"};
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
  Settings s;
  setConfigDefaults(s, "");
  ConfigHooks hooks;
  hooks.showLine = [](const std::string& t) { EXPECT_LE(t.size(), 255u); };
  for (int i = 0; i < 20000; ++i) {
    std::string line = keywords[next() % std::size(keywords)];
    line += static_cast<char>(next() % 2 ? ' ' : '\t');
    int length = static_cast<int>(next() % 300);
    for (int k = 0; k < length; ++k) line += static_cast<char>(next());
    applyConfigLine(s, line, hooks);
  }
  finishConfiguration(s);
  EXPECT_LE(s.localCount, kLocalCount);
  for (const auto& entry : s.local) EXPECT_LE(entry.size(), kLocalWidth);
  for (const auto& bank : s.messages)
    for (const auto& m : bank) EXPECT_LE(m.size(), kMessageCapacity);
  EXPECT_LE(s.cq2.size(), kCqCapacity);
  for (auto p : s.power) EXPECT_LE(p, 10);
  EXPECT_GE(s.wpm, 1);
  EXPECT_LE(s.wpm, 60);
}

}  // namespace
}  // namespace tarn
