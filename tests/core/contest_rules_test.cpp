// The logger with the rules, checks and status screen plugged in, as the program runs it: start-up
// order on the screen, the line of a QSO just logged, the "#" exchanges.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "core/contest_rules.h"
#include "core/edit_mode.h"
#include "device/fake_terminal.h"
#include "failing_files.h"
#include "logger_rig.h"
#include "rules/exchange_rules.h"
#include "../wait_steps.h"

namespace tarn {
namespace {

// The logger with the rules plugged in and a small multiplier list.
struct RuledRig : LoggerRig {
  std::vector<std::string> waits;  // the screen at each key wait
  ListRules rules{t};
  StatusScreen display{t};

  explicit RuledRig(const std::string& name) : LoggerRig("rules_" + name) {
    const std::string list = "list\n100110     Chiyoda\n1001       Hachioji\n2004       Toyohashi\nend of file\n";
    std::ofstream(dir / "LIST.DAT") << list;
    onEveryStep(t.wait, [this] { waits.push_back(screenText(screen)); });
    t.settings.dat = (dir / "LIST.DAT").string();
    t.parts.rules = &rules;
    t.parts.display = &display;
    t.parts.lifecycle.loadDataFiles.push_back({"multiplier list", [this, list] { loadMultiplierListAtStart(t, {true, list, ""}); }});
    addCheckCommands(t.entryCommands);
  }
  // Text, colour letters and raw attributes of columns 2..40 of a screen row.
  std::string logRow(int y) const {
    std::string raw;
    for (int x = 2; x <= 40; ++x) raw += " " + std::to_string(attributeAt(screen, x, y));
    return textAt(screen, 2, y, 39) + "\n" + attributeLine(screen, y).substr(1, 39) + "\n" + raw;
  }
};

// The title line is on the screen when the log-name prompt waits for the name.
TEST(StartUpWithRules, TitleLineBeforeTheLogNamePrompt) {
  RuledRig r("title");
  r.keys.push({key::enter, key::enter});  // an empty log name, then the title box
  std::vector<std::string> none;
  ASSERT_TRUE(startLogging(r.t, none));
  ASSERT_FALSE(r.waits.empty());
  const std::string& prompt = r.waits.front();
  ASSERT_NE(prompt.find("File name"), std::string::npos) << prompt;
  EXPECT_EQ(prompt.substr(23, 23), "Tarn  Version ACAG 4.1b") << prompt;
}

// The QSO just logged is drawn as the log window draws it: redrawing the window changes nothing on its
// line, neither text nor attributes (report and power cyan, the points yellow, the green "*" of a new
// multiplier, the blinking of a flagged QSO). A flagged "#" QSO counts as the multiplier after its
// "#": "#10" names none and adds none, entry 1 of the list included.
TEST(MainLoopWithRules, LoggedLineLooksAsTheLogWindowDrawsIt) {
  for (bool serials : {false, true}) {
    SCOPED_TRACE(serials ? "with serials" : "without serials");
    RuledRig r(serials ? "line_serial" : "line");
    if (serials) r.t.settings.serial = SerialMode::kAll;
    r.start("line");
    r.type("JA1ABC 1001H\r");  // entry 2 of the list
    r.turn();
    r.type("JA1XYZ 10");
    r.keys.push(key::enter, true);  // SHIFT RETURN: flag and log
    r.turn();
    ASSERT_EQ(r.t.log.nodes.size(), 2u);
    const QsoRecord& flagged = r.t.log.nodes[1].qso;
    EXPECT_EQ(exchangeText(flagged), "#10");
    EXPECT_EQ(flagged.newMulti, 0);
    EXPECT_EQ(r.t.multipliers.table[1].worked[flagged.band], 0);
    EXPECT_EQ(r.t.multipliers.bandMultCount[flagged.band], 1u);
    const std::string first = r.logRow(21), second = r.logRow(22);
    EXPECT_EQ(textAt(r.screen, serials ? 11 : 7, 21, 6), "JA1ABC");
    EXPECT_EQ(textAt(r.screen, 40, 21, 1), "*");
    EXPECT_EQ(attributeAt(r.screen, 40, 21), 0x81);
    EXPECT_EQ(attributeAt(r.screen, serials ? 7 : 2, 22), 0xE1 | kAttrBlink);
    r.t.logging.entryRow = 12;  // the log window puts the entry line back under the last 20 QSOs
    r.display.drawLogWindow();
    EXPECT_EQ(r.t.logging.entryRow, 21);
    EXPECT_EQ(r.logRow(21), first);
    EXPECT_EQ(r.logRow(22), second);
  }
}

// The "#" that lets an exchange pass is taken from the same first word as the rules take it, so the
// entry cycle accepts exactly the exchanges the multiplier look-up does not refuse.
TEST(MainLoopWithRules, HashExchangesPassAsTheRulesLookThemUp) {
  RuledRig r("hash");
  r.start("hash");
  for (const char* text : {"#12", "1#", "#", " #12", "  #", "12 #", "100110H", " 100110H", "9999H"}) {
    QsoRecord q;
    setField(q.exchange, text);
    q.band = kBand7;
    const int index = lookupMultiplier(r.t.multipliers, r.t.settings, r.t.ruleSwitches, q);
    EXPECT_EQ(exchangeIsValid(r.t, q), index != 0) << "'" << text << "'";
  }
}


// SHIFT RETURN books the multiplier typed before it: a flagged 100110H where 100110 was worked adds
// nothing, a flagged 1001H on the band is the new multiplier 1001, and the replay at start agrees.
TEST(MainLoopWithRules, FlaggedQsoCountsAsTheExchangeAfterTheHash) {
  RuledRig r("hash_booking");
  r.start("hash_booking");
  r.type("JA1ABC 100110H\r");
  r.turn();
  for (const char* qso : {"JA1XYZ 100110H", "JA2XYZ 1001H"}) {
    r.type(qso);
    r.keys.push(key::enter, true);
    r.turn();
  }
  ASSERT_EQ(r.t.log.nodes.size(), 3u);
  const int band = r.t.log.nodes[0].qso.band;
  // The "Multipliers Info" line of the flagged QSO names the multiplier's prefecture, as a plain
  // QSO's line does.
  EXPECT_NE(screenLine(r.screen, 22).find("東京都  Hachioji"), std::string::npos) << screenLine(r.screen, 22);
  EXPECT_EQ(r.t.log.nodes[1].qso.newMulti, 0);
  EXPECT_EQ(r.t.log.nodes[2].qso.newMulti, 1);
  EXPECT_EQ(r.t.multipliers.table[2].worked[band], 1);  // 1001
  EXPECT_EQ(r.t.multipliers.bandMultCount[band], 2u);
  const auto live = r.t.multipliers.bandMultCount;
  r.rules.replayLog();
  EXPECT_EQ(r.t.multipliers.bandMultCount, live);
  EXPECT_EQ(r.t.log.nodes[1].qso.newMulti, 0);
}

// A duplicate is refused whole: the memo number given to the refused QSO does not reach the next QSO
// typed after the DUPE report.
TEST(MainLoopWithRules, RefusedDuplicateClearsTheMemoNumber) {
  RuledRig r("dupe_memo");
  r.start("dupe_memo");
  r.type("JA1ABC 1001H\r");
  r.turn();
  prepareQso(r.t);
  r.t.logging.currentQso.memoNo = 7;  // a memo written on the QSO that turns out a duplicate
  r.type("JA1ABC ");
  r.keys.push(key::esc);  // the key that closes the DUPE report
  r.type("JA1XYZ 2004H\r");
  entryCycle(r.t, r.t.logging.currentQso);
  bookQso(r.t);
  ASSERT_EQ(r.t.log.nodes.size(), 2u);
  EXPECT_EQ(callText(r.t.log.nodes[1].qso), "JA1XYZ");
  EXPECT_EQ(r.t.log.nodes[1].qso.memoNo, 0);
}

// COUNTHIGH with MODE, on a disk that can fail: on 7 MHz a CW QSO counts 2 points and a phone QSO 1,
// and of one station's CW and phone QSOs on a band only the higher counts (the other gets 0).
struct CountHighRig : RuledRig {
  FailingLogFiles disk{{dir.string()}};
  explicit CountHighRig(const std::string& name) : RuledRig("counthigh_" + name) {
    t.log.files = &disk.files;
    t.settings.mode = true;
    t.settings.countHigh = true;
    for (auto& band : t.settings.pt) band = {1, 1, 1, 1};
    t.settings.pt[kBand7][kModeCw] = 2;
  }
  static QsoRecord record(std::string_view call, int mode, int points, int band = kBand7) {
    QsoRecord q;
    setField(q.call, call);
    setField(q.exchange, "1001H");
    q.band = static_cast<std::uint8_t>(band);
    q.mode = static_cast<std::uint8_t>(mode);
    q.points = static_cast<std::uint8_t>(points);
    q.rst = 59;
    return q;
  }
  // The log file as a logger killed earlier left it.
  void writeLog(const std::vector<QsoRecord>& qsos) {
    std::ofstream out(dir / "CH.bin", std::ios::binary);
    for (const QsoRecord& q : qsos) {
      const RecordBytes b = encodeRecord(q);
      out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
  }
  // The points of the file's records, as TXTLOG reads them.
  std::vector<int> filePoints() {
    std::ifstream in(dir / "CH.bin", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<int> out;
    for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize)
      out.push_back(decodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data() + at)).points);
    return out;
  }
  std::string fileBytes() {
    std::ifstream in(dir / "CH.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// A logger killed between a QSO and the write of what it settled left the phone QSO with its point:
// start-up writes back what its replay settles before anything reads the log.
TEST(SettledRecords, StartUpWritesBackWhatTheReplaySettlesDifferently) {
  CountHighRig r("start");
  r.writeLog({CountHighRig::record("JA1ABC", kModeSsb, 1), CountHighRig::record("JA1ABC", kModeCw, 2)});
  r.start("ch");
  EXPECT_EQ(r.filePoints(), (std::vector<int>{0, 2}));
}

// The CW QSO takes the phone QSO's points away: both records reach the disk in the one sync of the
// QSO, before the next key.
TEST(SettledRecords, LoggedQsoWritesTheRecordItSettlesInItsSync) {
  CountHighRig r("append");
  r.writeLog({CountHighRig::record("JA1ABC", kModeSsb, 1)});
  r.start("ch");
  r.t.logging.currentQso.mode = kModeCw;
  r.type("JA1ABC 1001H\r");
  r.disk.calls.settle();
  r.turn();
  ASSERT_EQ(r.t.log.nodes.size(), 2u);
  EXPECT_EQ(r.disk.calls.count(FileCall::kSync), 1);
  r.disk.calls.cutPowerNow(false);
  r.disk.calls.restoreImage();
  EXPECT_EQ(r.filePoints(), (std::vector<int>{0, 2}));
}

// Edit mode's changes with what they settle: a power cut at any call of one leaves the file as it was
// or as the change and everything it settled make it, never the change without its settled records.
TEST(SettledRecords, EditModeChangesReachTheDiskWithWhatTheySettle) {
  struct Change {
    const char* name;
    std::function<void(Tarn&)> make;
  };
  const Change changes[] = {
      {"change in place", [](Tarn& t) { changeRecord(t, 1, CountHighRig::record("JA1XYZ", kModeCw, 2)); }},
      {"delete", [](Tarn& t) { deleteRecord(t, 1); }},
      {"insert", [](Tarn& t) { insertRecord(t, 0, CountHighRig::record("JA1ABC", kModeCw, 2)); }},
      {"band from a record",
       [](Tarn& t) { setBandFrom(t.log, 1, Band::k14, [&t] { replayForRewrite(t); }); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    std::string before, after;
    std::map<FileCall, int> counts;
    {
      CountHighRig r(std::string("edit_clean"));
      r.writeLog({CountHighRig::record("JA1ABC", kModeSsb, 0), CountHighRig::record("JA1ABC", kModeCw, 2),
                  CountHighRig::record("JA1DEF", kModeSsb, 1)});
      r.start("ch");
      before = r.fileBytes();
      r.disk.calls.settle();
      c.make(r.t);
      for (FileCall call : kFileCalls) counts[call] = r.disk.calls.count(call);
      after = r.fileBytes();
      std::string nodes;
      for (const LogNode& n : r.t.log.nodes) {
        const RecordBytes b = encodeRecord(n.qso);
        nodes.append(reinterpret_cast<const char*>(b.data()), b.size());
      }
      ASSERT_EQ(after, nodes) << "the file is not the log in memory";
      ASSERT_NE(before, after);
    }
    for (const auto& [call, count] : counts) {
      for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(std::string(fileCallName(call)) + " " + std::to_string(n));
        CountHighRig r(std::string("edit_cut"));
        r.writeLog({CountHighRig::record("JA1ABC", kModeSsb, 0), CountHighRig::record("JA1ABC", kModeCw, 2),
                    CountHighRig::record("JA1DEF", kModeSsb, 1)});
        r.start("ch");
        r.disk.calls.settle();
        r.disk.calls.cutPowerAt(call, n, false);
        EXPECT_THROW(c.make(r.t), RuntimeError);
        r.disk.calls.restoreImage();
        const std::string got = r.fileBytes();
        EXPECT_TRUE(got == before || got == after) << "the file is neither the old log nor the changed one";
      }
    }
  }
}

}  // namespace
}  // namespace tarn
