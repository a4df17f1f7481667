#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/entry_line.h"
#include "core/log_store.h"
#include "device/host_log_files.h"
#include "core/main_loop.h"
#include "core/startup.h"
#include "core/tarn.h"
#include "device/host_clock.h"
#include "device/fake_terminal.h"
#include "device/scripted_keys.h"
#include "logger_rig.h"
#include "core/main_menu.h"
#include "../wait_steps.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

using Rig = LoggerRig;

QsoRecord record(std::string_view call, int band, int mode, int power) {
  QsoRecord q;
  setField(q.call, call);
  q.band = static_cast<std::uint8_t>(band);
  q.mode = static_cast<std::uint8_t>(mode);
  q.power = static_cast<std::uint8_t>(power);
  return q;
}

TEST(MainLoop, StartOnALogOfThreeCarriesTheLastQsoAndAppendsRecordThree) {
  Rig r("three");
  {
    LogStore log;
    log.files = &r.files;
    nameLog(log, "three", r.dir.string());
    ASSERT_TRUE(openLog(log));
    appendQso(log, record("JA1AAA", kBand7, kModeSsb, 3));
    appendQso(log, record("JA1BBB", kBand7, kModeSsb, 3));
    appendQso(log, record("JA1CCC", kBand430, kModeFm, 1));
    closeLog(log);
  }
  std::vector<std::size_t> logWindowDrawn;  // QSOs loaded each time start-up asks for the log window
  ScriptedDisplay display(r.t);
  display.logWindow = [&] { logWindowDrawn.push_back(r.t.log.nodes.size()); };
  r.t.parts.display = &display;
  r.start("three");
  EXPECT_EQ(r.t.logging.currentQso.band, kBand430);
  EXPECT_EQ(r.t.logging.currentQso.mode, kModeFm);
  EXPECT_EQ(r.t.logging.currentQso.power, 1);
  EXPECT_EQ(logWindowDrawn, std::vector<std::size_t>{3});
  r.type("JA1DDD 1001\r");
  r.turn();
  ASSERT_EQ(r.t.log.nodes.size(), 4u);
  EXPECT_EQ(callText(r.t.log.nodes[3]), "JA1DDD");
  EXPECT_EQ(r.t.log.nodes[3].qso.band, kBand430);
  EXPECT_EQ(r.t.log.nodes[3].qso.time, 2130);
  EXPECT_EQ(fs::file_size(r.dir / "THREE.bin"), 4 * kRecordSize);
  EXPECT_EQ(std::string(r.t.logging.lastCall.data(), 6), "JA1DDD");
}

TEST(MainLoop, TornLogIsReportedAtStartAndTheRestIsKept) {
  Rig r("torn");
  {
    LogStore log;
    log.files = &r.files;
    nameLog(log, "torn", r.dir.string());
    ASSERT_TRUE(openLog(log));
    appendQso(log, record("JA1AAA", kBand7, kModeSsb, 3));
    closeLog(log);
    std::ofstream(r.dir / "TORN.bin", std::ios::binary | std::ios::app) << "1234567890";
  }
  r.keys.push(key::enter);  // the notice
  r.start("torn");
  EXPECT_EQ(r.t.log.nodes.size(), 1u);
  EXPECT_EQ(fs::file_size(r.dir / "TORN.bin.partial"), 10u);
  EXPECT_EQ(fs::file_size(r.dir / "TORN.bin"), kRecordSize);
}

// Records of random bytes (bands, modes, powers, times out of range; control bytes in the call):
// start-up draws them and the next QSO is logged after them (run under ASan and UBSan).
TEST(MainLoop, GarbageRecordsAreShownAndLoggedAfterWithoutHarm) {
  Rig r("garbage");
  {
    std::string bytes;
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < 30 * kRecordSize; ++i) {
      seed = seed * 1103515245u + 12345u;
      bytes += static_cast<char>((seed >> 16) & 0xFF);
    }
    std::ofstream(r.dir / "GARBAGE.bin", std::ios::binary) << bytes;
  }
  r.start("garbage");
  r.keys.push({key::b, key::m, key::p, key::ctrlF3, key::ctrlP, key::ctrlO});
  r.type("JA1AAA 1001\r");
  r.turn();
  ASSERT_EQ(r.t.log.nodes.size(), 31u);
  EXPECT_EQ(callText(r.t.log.nodes.back()), "JA1AAA");
  EXPECT_EQ(fs::file_size(r.dir / "GARBAGE.bin"), 31 * kRecordSize);
}

TEST(MainLoop, EmptyLogStartsOnTheLowestEnabledBand) {
  Rig r("fresh");
  r.t.logging.contestVariant = ContestVariant::kFd;
  r.t.logging.bandEnabled[0] = false;
  r.start("fresh");
  EXPECT_EQ(r.t.logging.currentQso.band, kBand3_5);
  EXPECT_EQ(r.t.logging.currentQso.mode, kModeSsb);
  EXPECT_EQ(r.t.logging.currentQso.power, 3);
  EXPECT_TRUE(r.t.log.nodes.empty());
}

TEST(MainLoop, BackupFolderCopyEverySaveQsos) {
  for (bool withBak : {true, false}) {
    SCOPED_TRACE(withBak ? "with BAK" : "without BAK");
    Rig r(withBak ? "bak" : "nobak");
    fs::create_directories(r.dir / "bak");
    r.t.settings.save = 2;
    if (withBak) r.t.settings.bak = (r.dir / "bak").string() + "/";
    r.start("save");
    // The copy runs beside the operator: each check waits for it first.
    auto turn = [&](const char* qso) {
      r.type(qso);
      r.turn();
      finishBackupCopy(r.t.log);
    };
    turn("JA1AAA 1001\r");
    EXPECT_FALSE(fs::exists(r.dir / "bak" / "SAVE.bin"));
    turn("JA1BBB 1002\r");
    EXPECT_EQ(fs::exists(r.dir / "bak" / "SAVE.bin"), withBak);
    if (withBak) {
      EXPECT_EQ(fs::file_size(r.dir / "bak" / "SAVE.bin"), 2 * kRecordSize);
    }
    turn("JA1CCC 1003\r");
    if (withBak) {
      EXPECT_EQ(fs::file_size(r.dir / "bak" / "SAVE.bin"), 2 * kRecordSize);
    }
    turn("JA1DDD 1004\r");
    if (withBak) {
      EXPECT_EQ(fs::file_size(r.dir / "bak" / "SAVE.bin"), 4 * kRecordSize);
    }
    EXPECT_EQ(fs::directory_iterator(r.dir / "bak") == fs::directory_iterator(), !withBak);
  }
}

// A backup folder that cannot take the copy is told once, with its reason, and logging goes on; it is
// told again only when the folder's state changes (here: it works again, then fails again). The box
// takes one key; a box too many or too few would shift the keys of the next QSO.
// A copy to the backup folder killed midway leaves its temporary files there: start-up removes them,
// and only them.
TEST(MainLoop, StartUpClearsWhatAKilledBackupCopyLeftInTheBackupFolder) {
  Rig r("bak_leftovers");
  fs::create_directories(r.dir / "bak");
  r.t.settings.bak = (r.dir / "bak").string() + "/";
  for (const char* name : {"LEFT.bin.tmp", "LEFT.mem.tmp", "OTHER.bin.tmp", "LEFT.bin"})
    std::ofstream(r.dir / "bak" / name) << "half";
  r.start("left");
  EXPECT_FALSE(fs::exists(r.dir / "bak" / "LEFT.bin.tmp"));
  EXPECT_FALSE(fs::exists(r.dir / "bak" / "LEFT.mem.tmp"));
  EXPECT_TRUE(fs::exists(r.dir / "bak" / "OTHER.bin.tmp")) << "another log's file";
  EXPECT_TRUE(fs::exists(r.dir / "bak" / "LEFT.bin")) << "the last copy";
}

TEST(MainLoop, UnusableBackupFolderIsToldOnceAndAgainWhenItsStateChanges) {
  Rig r("badbak");
  r.t.settings.save = 1;
  r.t.settings.bak = (r.dir / "missing").string() + "/";
  r.start("badbak");
  std::vector<std::string> boxes;  // each background notice as it comes up (it takes no key)
  onEveryStep(r.t.wait, [&] {
    if (!r.t.wait.notices.empty() && !r.t.wait.noticeShown) boxes.push_back(r.t.wait.notices.front().text);
  });
  auto qso = [&](const std::string& call, bool /*told*/) {
    r.type(call + " 1001\r");
    r.turn();
    finishBackupCopy(r.t.log);
  };
  qso("JA1AAA", false);  // copy 1 fails; what it found is told at the next QSO
  qso("JA1BBB", true);   // told, with the reason; copy 2 fails the same way
  qso("JA1CCC", false);  // not told again
  qso("JA1DDD", false);
  fs::create_directories(r.dir / "missing");
  qso("JA1EEE", false);  // copy 5 works
  qso("JA1FFF", false);
  fs::remove_all(r.dir / "missing");
  qso("JA1GGG", false);  // copy 7 fails again
  qso("JA1HHH", true);   // the folder's state changed: told again
  qso("JA1III", false);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("No such file or directory"), std::string::npos) << boxes[0];
  ASSERT_EQ(r.t.log.nodes.size(), 9u) << "logging went on";
  const char* calls[] = {"JA1AAA", "JA1BBB", "JA1CCC", "JA1DDD", "JA1EEE", "JA1FFF", "JA1GGG", "JA1HHH", "JA1III"};
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(callText(r.t.log.nodes[i]), calls[i]) << "no key eaten";
  EXPECT_EQ(fs::file_size(r.dir / "BADBAK.bin"), 9 * kRecordSize);
}

TEST(MainLoop, SerialsPerBandAndTheExchangeWindow) {
  Rig r("serial");
  r.t.settings.serial = SerialMode::kBand;
  {
    LogStore log;
    log.files = &r.files;
    nameLog(log, "serial", r.dir.string());
    ASSERT_TRUE(openLog(log));
    QsoRecord a = record("JA1AAA", kBand14, kModeCw, 3);
    a.serial = 40;
    QsoRecord b = record("JA1BBB", kBand14, kModeCw, 3);
    b.serial = 37;
    appendQso(log, a);
    appendQso(log, b);
    closeLog(log);
  }
  r.start("serial");
  r.type("JA1CCC 1234567\r");
  r.turn();
  const QsoRecord& q = r.t.log.nodes.back().qso;
  EXPECT_EQ(q.serial, 38);
  EXPECT_EQ(exchangeText(q), "1234567");
  EXPECT_EQ(r.t.logging.serials.band[kBand14], 39);
  // The logged line: serial, time, call, report and the exchange from its start in 5 columns.
  EXPECT_EQ(textAt(r.screen, 2, 22, 27), "038 2130 JA1CCC    59912345");
}

TEST(MainLoop, CallBeginningWithAtEndsTheLoopWithZero) {
  Rig r("at");
  r.start("at");
  setField(r.t.logging.currentQso.call, "@QUIT");
  EXPECT_EQ(runMainLoop(r.t), 0);
  EXPECT_EQ(r.t.log.fd, -1);
}

TEST(MainLoop, ExitRewritesWithBackupAndEscCancels) {
  Rig r("exit");
  r.start("exit");
  r.type("JA1AAA 1001\r");
  r.turn();
  r.keys.push(key::esc);  // cancel
  exitCommand(r.t);
  EXPECT_FALSE(fs::exists(r.dir / "EXIT.bak"));
  r.keys.push(key::enter);
  try {
    exitCommand(r.t);
    FAIL() << "the exit did not end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 1);
  }
  EXPECT_EQ(fs::file_size(r.dir / "EXIT.bak"), kRecordSize);
  EXPECT_EQ(fs::file_size(r.dir / "EXIT.bin"), kRecordSize);
}

// The title box, the exit question and the time dialog hide what lies under them: the status window
// (here a screen of X) and the entry line's time do not show through their insides.
TEST(MainLoop, PopUpBoxesHaveBlankInsides) {
  Rig r("boxes");
  ScriptedDisplay display(r.t);
  display.status = [&] {
    for (int y = 2; y <= 22; ++y) writeAt(*r.t.screen, 1, y, kAttrWhite, std::string(80, 'X'));
  };
  r.t.parts.display = &display;
  struct Shot {
    std::string page, middle, timeCell;  // the whole page, columns 21..59 of rows 8..13, column 2 of row 23
  };
  std::vector<Shot> shots;
  onEveryStep(r.t.wait, [&] {  // at every key wait
    Shot s{screenText(r.screen), "", textAt(r.screen, 2, 23, 1)};
    for (int y = 8; y <= 13; ++y) s.middle += textAt(r.screen, 21, y, 39);
    shots.push_back(s);
  });
  auto shotWith = [&](std::string_view text) {
    for (const Shot& s : shots)
      if (s.page.find(text) != std::string::npos) return s;
    return Shot{};
  };
  r.start("boxes");
  Shot title = shotWith("August 20,1999");
  ASSERT_FALSE(title.page.empty());
  EXPECT_EQ(title.middle.substr(0, 4 * 39).find('X'), std::string::npos) << title.page;

  prepareQso(r.t);
  r.keys.push({key::v, key::esc, key::grphX, key::esc, key::enter});
  editCall(r.t, r.t.logging.currentQso);
  Shot dialog = shotWith("Time");
  ASSERT_FALSE(dialog.page.empty());
  EXPECT_EQ(dialog.timeCell, " ") << dialog.page;  // not the "2" of the time 2130 under the window
  Shot question = shotWith("Hit ESC to cancel");
  ASSERT_FALSE(question.page.empty());
  EXPECT_EQ(question.middle.find('X'), std::string::npos) << question.page;
}

TEST(MainLoop, CancelledLogNamePromptTouchesNoFile) {
  Rig r("prompt");
  r.keys.push(key::esc);
  std::vector<std::string> none;
  EXPECT_FALSE(startLogging(r.t, none));
  EXPECT_TRUE(fs::is_empty(r.dir));
}

TEST(MainLoop, EmptyLogNameBecomesLog) {
  Rig r("name");
  r.keys.push({key::enter, key::enter});
  std::vector<std::string> none;
  ASSERT_TRUE(startLogging(r.t, none));
  EXPECT_TRUE(fs::exists(r.dir / "LOG.bin"));
  EXPECT_TRUE(fs::exists(r.dir / "LOG.mem"));
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

TEST(EntryCommandsTable, RowsAreUniqueAndOtherModulesKeysStayUnbound) {
  EntryCommands table;
  addCoreEntryCommands(table);
  std::set<KeyCode> seen;
  for (const EntryCommand& row : table.rows) {
    EXPECT_TRUE(seen.insert(row.key).second) << keyLabel(row.key);
    EXPECT_TRUE(row.call || row.exchange) << keyLabel(row.key);
    EXPECT_FALSE(row.name.empty());
  }
  for (KeyCode k : {key::f1, key::f8, key::shiftF1, key::tab, key::semicolon, key::f9, key::f10, key::at,
                    key::f, key::z, key::ctrlZ, key::y, key::ctrlT, key::nfer, key::up, key::grphT})
    EXPECT_EQ(findEntryCommand(table, k), nullptr) << keyLabel(k);
  // "d" works in the call field only, serial keys too; ";" is not the core's.
  EXPECT_FALSE(findEntryCommand(table, key::d)->exchange);
  EXPECT_FALSE(findEntryCommand(table, key::ctrlF3)->exchange);
  // A later row for the same key replaces the core's, and sameInBothFields copies the call action.
  addEntryCommand(table, {key::b, "test", [](EntryContext&) { return EntryResult::kEndField; }, sameInBothFields});
  const EntryCommand* b = findEntryCommand(table, key::b);
  ASSERT_TRUE(b->exchange);
  EXPECT_EQ(b->name, "test");
  EXPECT_EQ(table.rows.size(), seen.size());
}

TEST(MainLoop, TimeDialogAndTimeInPlace) {
  Rig r("time");
  r.start("time");
  QsoRecord& q = r.t.logging.currentQso;
  prepareQso(r.t);
  EXPECT_EQ(q.time, 2130);
  r.keys.push({key::v});
  r.type("2359\r");
  r.keys.push({key::v});
  r.type("2461\r");  // minute 61: ignored
  r.keys.push({key::ctrlP, key::enter});
  editCall(r.t, q);
  EXPECT_EQ(q.time, 0);
  EXPECT_EQ(q.day, 21);
  EXPECT_EQ(r.t.logging.manualTimeValue, 2359);  // the dialog set it; CTRL P follows only in manual mode
  r.keys.push({key::ctrlV});
  r.type("0815\r");
  r.keys.push({key::ctrlV});
  r.type("2401\r");  // beyond 2400: ignored
  r.keys.push({key::enter});
  editCall(r.t, q);
  EXPECT_EQ(q.time, 815);
  EXPECT_EQ(r.t.logging.manualTimeValue, 815);
}

TEST(MainLoop, MainMenuMemoResetAndBackupCommand) {
  Rig r("menu");
  r.start("menu");
  appendMemo(r.t.log, "a memo");
  r.type("JA1AAA 1001\r");
  r.turn();
  r.t.log.nodes[0].qso.memoNo = 1;
  rewriteLog(r.t.log);
  r.keys.push({key::esc, key::down, key::down, key::down, key::enter});  // ESC: main menu, 4th entry
  r.keys.push({key::grphB, key::enter});                                // backup command, then log
  QsoRecord& q = r.t.logging.currentQso;
  prepareQso(r.t);
  r.type("JA1BBB");
  editCall(r.t, q);
  EXPECT_EQ(r.t.log.memoCount, 0);
  EXPECT_EQ(fs::file_size(r.dir / "MENU.mem"), 0u);
  EXPECT_EQ(r.t.log.nodes[0].qso.memoNo, 0);
  EXPECT_EQ(fs::file_size(r.dir / "MENU.bak"), kRecordSize);
}

// Each backup command says what it wrote on the first line of the "Multipliers Info" window: GRPH B
// the rewritten log and its previous generation, GRPH W the copy in the backup folder (or that no
// folder is set); a long folder keeps the end of the name.
TEST(MainLoop, BackupCommandsNameTheFilesWritten) {
  Rig r("confirm");
  r.start("confirm");
  r.type("JA1AAA 1001\r");
  r.turn();
  QsoRecord& q = r.t.logging.currentQso;
  const auto confirmation = [&](std::vector<KeyCode> keys) {
    prepareQso(r.t);
    for (KeyCode k : keys) r.keys.push(k);
    r.keys.push(key::enter);
    editCall(r.t, q);
    std::string shown = textAt(r.screen, 44, 20, 36);
    return shown.substr(0, shown.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(confirmation({key::grphB}), "Saved CONFIRM.bin, old CONFIRM.bak");
  EXPECT_EQ(confirmation({key::esc, key::enter}), "Saved CONFIRM.bin, old CONFIRM.bak");  // the menu entry
  EXPECT_EQ(confirmation({key::grphW}), "No backup folder: set BAK");
  fs::create_directories(r.dir / "bak");
  r.t.settings.bak = "bak/";
  const fs::path here = fs::current_path();
  fs::current_path(r.dir);
  EXPECT_EQ(confirmation({key::grphW}), "Copied to bak/CONFIRM.bin");
  fs::current_path(here);
  EXPECT_EQ(fs::file_size(r.dir / "bak" / "CONFIRM.bin"), kRecordSize);
  r.t.settings.bak = (r.dir / "bak").string() + "/";
  const std::string copy = (r.dir / "bak").string() + "/CONFIRM.bin";
  ASSERT_GT(copy.size(), 36u);
  EXPECT_EQ(confirmation({key::grphW}), "..." + copy.substr(copy.size() - 33));
}

}  // namespace
}  // namespace tarn
