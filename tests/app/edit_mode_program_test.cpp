// Edit mode in the whole program: the operator's keys change, delete and insert logged QSOs and move
// them to another band or mode; after every change the log file holds what the operator did, and
// every figure derived from the log equals the same figure computed from scratch from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "program_rig.h"
#include "config/config_file.h"
#include "core/edit_mode.h"
#include "core/entry_line.h"
#include "rules/dupe_check.h"
#include "rules/multiplier_list.h"
#include "rules/statistics.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

const char* const kExchanges[] = {"100101H", "100104M", "100110H", "100105L", "100113P", "100102M", "100120H"};

QsoRecord logged(const std::string& call, const std::string& exchange, int band, int mode) {
  QsoRecord q;
  setField(q.call, call);
  setField(q.exchange, exchange);
  q.band = static_cast<std::uint8_t>(band);
  q.mode = static_cast<std::uint8_t>(mode);
  q.rst = 59;
  q.points = 1;
  q.month = 12;
  q.day = 20;
  q.time = 2100;
  return q;
}

void writeLog(const fs::path& p, const std::vector<QsoRecord>& records) {
  std::ofstream out(p, std::ios::binary);
  for (const QsoRecord& q : records) {
    RecordBytes b = encodeRecord(q);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
}

std::vector<QsoRecord> readLog(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<QsoRecord> out;
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize)
    out.push_back(decodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data() + at)));
  EXPECT_EQ(bytes.size() % kRecordSize, 0u);
  return out;
}

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string callOf(const QsoRecord& q) {
  std::string c(q.call.data(), q.call.size());
  return c.substr(0, c.find(' '));
}

// The log holds two QSOs, the second JA1NEW with the exchange 100110H typed after a TAB check.
void expectSecondQsoIsJa1New(const fs::path& logFile) {
  const std::vector<QsoRecord> file = readLog(logFile);
  ASSERT_EQ(file.size(), 2u);
  EXPECT_EQ(callOf(file[1]), "JA1NEW");
  EXPECT_EQ(std::string(file[1].exchange.data(), 7), "100110H");
}

// Every figure derived from the log, recomputed from the file with fresh tables, against the
// program's own.
void expectDerivedFollowTheFile(Tarn& t, const fs::path& logFile) {
  const std::vector<QsoRecord> file = readLog(logFile);
  ASSERT_EQ(file.size(), t.log.nodes.size()) << "the file holds exactly the log's QSOs";
  LogNodes nodes;
  for (const QsoRecord& q : file) storeNode(nodes.emplace_back(), q);
  Statistics stats;
  MultiplierList list = t.multipliers;
  DupeIndex index;
  recomputeStatistics(stats, list, index, nodes, t.settings, t.ruleSwitches);
  EXPECT_EQ(stats, t.statistics);
  EXPECT_EQ(list.bandMultCount, t.multipliers.bandMultCount);
  EXPECT_EQ(list.prefWorked, t.multipliers.prefWorked);
  EXPECT_EQ(list.variantWorked, t.multipliers.variantWorked);
  for (std::size_t i = 0; i < list.table.size(); ++i) ASSERT_EQ(list.table[i].worked, t.multipliers.table[i].worked) << i;
  EXPECT_EQ(totalScore(stats, list), totalScore(t.statistics, t.multipliers));
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(nodes[i].qso, t.log.nodes[i].qso) << "the QSO settled from the file is the program's";
    ASSERT_EQ(file[i], t.log.nodes[i].qso) << "the file holds the points and the mark the program settled";
    ASSERT_EQ(dupeCall(nodes[i]), dupeCall(t.log.nodes[i]));
  }
  // The duplicate index answers as one built from the file, for every call of the log on every band.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    for (int band : {2, 3, 4}) {
      QsoRecord probe = nodes[i].qso;
      probe.band = static_cast<std::uint8_t>(band);
      const DupeCheckResult mine = checkDuplicate(t.dupes.index, t.log.nodes, probe, t.settings.mode, t.settings.countHigh);
      const DupeCheckResult fresh = checkDuplicate(index, nodes, probe, t.settings.mode, t.settings.countHigh);
      ASSERT_EQ(mine.duplicate, fresh.duplicate) << callOf(probe) << " band " << band;
      ASSERT_EQ(mine.workedOtherBand, fresh.workedOtherBand);
      ASSERT_EQ(mine.previous, fresh.previous);
      ASSERT_EQ(mine.countHighPartner, fresh.countHighPartner);
    }
  }
  SerialCounters serials;
  resetSerialCounters(serials, t.settings.serialStart);
  for (const QsoRecord& q : file) followRecord(serials, static_cast<int>(t.settings.serial), q);
  EXPECT_EQ(serials.all, t.logging.serials.all);
  EXPECT_EQ(serials.band, t.logging.serials.band);
}

// The log as the program leaves it on disk: every QSO's points and multiplier mark settled under the
// rig's configuration and multiplier list.
std::vector<QsoRecord> settledAsLogged(const fs::path& dir, const std::vector<QsoRecord>& log) {
  Settings s;
  readConfiguration(s, bytesOf(dir / "tarn.cfg"), "", ConfigHooks{});
  MultiplierList list;
  loadMultiplierList(list, bytesOf(dir / "ACAG.DAT"));
  LogNodes nodes;
  for (const QsoRecord& q : log) storeNode(nodes.emplace_back(), q);
  Statistics stats;
  DupeIndex index;
  recomputeStatistics(stats, list, index, nodes, s, RuleSwitches{});
  std::vector<QsoRecord> out;
  for (const LogNode& n : nodes) out.push_back(n.qso);
  return out;
}

struct EditRig : ProgramRig {
  explicit EditRig(const std::string& name, const std::vector<QsoRecord>& log, bool countHigh = false)
      : ProgramRig(name) {
    if (countHigh) std::ofstream(dir / "tarn.cfg", std::ios::app) << "COUNTHIGH ON\r\nMODE ON\r\n";
    written = settledAsLogged(dir, log);
    writeLog(dir / "EDIT.bin", written);
    keys.key(key::enter);  // the title box
  }
  std::vector<QsoRecord> written;   // the log file the program starts on
  fs::path logFile() const { return dir / "EDIT.bin"; }
  void checkFollows() {
    keys.call([this] { expectDerivedFollowTheFile(p.t, logFile()); });
  }
  int exit() {
    keys.keys({key::grphX, key::enter});
    return run({"EDIT"});
  }
};

std::vector<QsoRecord> someQsos(int n) {
  std::vector<QsoRecord> out;
  for (int i = 0; i < n; ++i)
    out.push_back(logged("JA1" + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i),
                         kExchanges[i % std::size(kExchanges)], 2 + i % 2, i % 3 == 0 ? kModeCw : kModeSsb));
  return out;
}

// Random changes, deletes, inserts and band / mode changes at random places of a 30-QSO log, with
// COUNTHIGH and MODE on: after each one the file holds the model's QSOs and every derived figure
// equals its recomputation from the file.
TEST(EditModeProgram, EveryDerivedFigureFollowsRandomChanges) {
  std::vector<QsoRecord> model = someQsos(30);
  EditRig r("random", model, true);
  std::mt19937 random(12);
  EditCursor cursor{static_cast<long>(model.size()) - 1, 20};
  std::uint16_t bandMenu = 1, modeMenu = 1;  // the menus' remembered entries
  int fresh = 0;
  auto newCall = [&] {
    const int n = fresh++;
    return "JH" + std::to_string(n / 26 % 10) + std::string(1, static_cast<char>('A' + n % 26)) + "Q" + std::to_string(n);
  };
  auto menuTo = [&](std::uint16_t& remembered, std::uint16_t target, int entries) {
    for (int i = 0; i < (target - remembered + entries) % entries; ++i) r.keys.key(key::down);
    r.keys.key(key::enter);
    remembered = target;
  };
  r.keys.key(key::up);  // edit mode
  const EditAction moves[] = {EditAction::kPrevious, EditAction::kNext, EditAction::kPreviousPage,
                              EditAction::kNextPage, EditAction::kFirstPage};
  const KeyCode moveKeys[] = {key::up, key::down, key::rollDown, key::rollUp, key::homeClr};
  for (int step = 0; step < 40; ++step) {
    for (int m = static_cast<int>(random() % 6); m > 0; --m) {
      const std::size_t which = random() % std::size(moves);
      r.keys.key(moveKeys[which]);
      moveEditCursor(cursor, moves[which], static_cast<long>(model.size()));
    }
    const std::size_t k = static_cast<std::size_t>(cursor.record);
    switch (random() % 7) {
      case 0: {  // a new exchange
        const std::string ex = kExchanges[random() % std::size(kExchanges)];
        r.keys.key(key::enter);
        r.keys.key(key::space);
        r.keys.key(key::ctrlW);
        r.keys.type(ex + "\r");
        setField(model[k].exchange, ex);
        break;
      }
      case 1: {  // a new call
        const std::string call = newCall();
        r.keys.key(key::enter);
        r.keys.key(key::ctrlW);
        r.keys.type(call + "\r");
        setField(model[k].call, call);
        break;
      }
      case 6:  // the report alone: nothing scored changes
        r.keys.keys({key::enter, key::r, key::enter});
        model[k].rst = static_cast<std::uint8_t>(nextReadability(model[k].rst));
        break;
      case 2:
        if (model.size() <= 5) break;
        r.keys.keys({key::del, key::enter});
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(k));
        if (k == 0) cursor.row = std::min(cursor.row + 1, 20);
        else --cursor.record;
        break;
      case 3: {
        const std::string call = newCall();
        const std::string ex = kExchanges[random() % std::size(kExchanges)];
        r.keys.key(key::ins);
        r.keys.type(call + " " + ex + "\r");
        QsoRecord q = model[k];
        setField(q.call, call);
        setField(q.exchange, ex);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(k), q);
        break;
      }
      case 4: {  // band: 7, 14 or 21 MHz (entries 3, 4, 5)
        const int band = 2 + static_cast<int>(random() % 3);
        r.keys.keys({key::b, key::enter});
        menuTo(bandMenu, static_cast<std::uint16_t>(band + 1), 12);
        for (std::size_t i = k; i < model.size(); ++i) model[i].band = static_cast<std::uint8_t>(band);
        break;
      }
      default: {  // mode: CW or SSB (entries 1, 2)
        const bool cw = random() % 2 == 0;
        r.keys.keys({key::m, key::enter});
        menuTo(modeMenu, cw ? 1 : 2, 4);
        for (std::size_t i = k; i < model.size(); ++i) model[i].mode = static_cast<std::uint8_t>(cw ? kModeCw : kModeSsb);
        break;
      }
    }
    const std::vector<QsoRecord> expected = model;
    r.keys.call([&r, expected, step] {
      SCOPED_TRACE(step);
      const std::vector<QsoRecord> file = readLog(r.logFile());
      ASSERT_EQ(file.size(), expected.size());
      for (std::size_t i = 0; i < file.size(); ++i) {
        ASSERT_EQ(callOf(file[i]), callOf(expected[i])) << i;
        ASSERT_EQ(file[i].exchange, expected[i].exchange) << i;
        ASSERT_EQ(file[i].band, expected[i].band) << i;
        ASSERT_EQ(file[i].mode, expected[i].mode) << i;
        ASSERT_EQ(file[i].rst, expected[i].rst) << i;
      }
      expectDerivedFollowTheFile(r.p.t, r.logFile());
    });
  }
  r.keys.key(key::esc);
  r.checkFollows();
  EXPECT_EQ(r.exit(), 1);
  EXPECT_EQ(readLog(r.logFile()).size(), model.size());
}

// A call edited into one already worked on the band is refused with the DUPE report and ESC gives the
// change up; the same QSO edited without changing its call is no duplicate of itself, and its change
// is written in place, the backup file untouched.
TEST(EditModeProgram, DuplicateRuleAndChangeInPlace) {
  const std::vector<QsoRecord> log = {logged("JA1AAA", "100101H", 2, kModeSsb), logged("JA1BBB", "100104M", 2, kModeSsb),
                                      logged("JA1CCC", "100110H", 3, kModeSsb)};
  EditRig r("dupe", log);
  std::ofstream(r.dir / "EDIT.bak", std::ios::binary) << "the previous generation";
  r.keys.keys({key::up, key::up, key::enter, key::ctrlW});  // edit mode, up to JA1BBB, its call blanked
  r.keys.type("JA1AAA\r");
  r.keys.shot("dupe");                  // the DUPE report waits for a key
  r.keys.key(key::space);
  r.keys.key(key::esc);                 // the change given up
  r.keys.call([&] { EXPECT_EQ(readLog(r.logFile()), r.written); });
  r.keys.keys({key::enter, key::space, key::ctrlW});   // the same QSO, its call kept, a new exchange
  r.keys.type("100113P\r");
  r.keys.call([&] {
    const std::vector<QsoRecord> file = readLog(r.logFile());
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(callOf(file[1]), "JA1BBB");
    EXPECT_EQ(std::string(file[1].exchange.data(), 7), "100113P");
    EXPECT_EQ(file[0], r.written[0]);
    EXPECT_EQ(file[2], r.written[2]);
    EXPECT_EQ(bytesOf(r.dir / "EDIT.bak"), "the previous generation");
  });
  r.checkFollows();
  r.keys.key(key::esc);
  EXPECT_EQ(r.exit(), 1);
  // The report shows the earlier QSO on row 24 until the key.
  const std::string& dupe = r.keys.shots.at("dupe");
  std::size_t row24 = 0;
  for (int row = 1; row < 24; ++row) row24 = dupe.find('\n', row24) + 1;
  const std::string line = dupe.substr(row24, dupe.find('\n', row24) - row24);
  EXPECT_NE(line.find("2100 JA1AAA"), std::string::npos) << line;
  EXPECT_NE(line.find("100101H"), std::string::npos) << line;
}

// Deleting the only QSO empties the log and leaves edit mode; ↑ then does nothing until a QSO is
// logged.
TEST(EditModeProgram, DeletingTheOnlyQsoLeavesEditMode) {
  EditRig r("only", {logged("JA1AAA", "100101H", 2, kModeSsb)});
  r.keys.keys({key::up, key::del, key::enter});
  r.keys.call([&] {
    EXPECT_EQ(fs::file_size(r.logFile()), 0u);
    EXPECT_FALSE(r.p.t.logging.editMode);
    EXPECT_EQ(totalQsos(r.p.t.statistics), 0);
  });
  r.keys.key(key::up);
  r.keys.call([&] { EXPECT_FALSE(r.p.t.logging.editMode); });
  r.keys.type("JA1NEW 100104M\r");
  r.keys.call([&] { EXPECT_EQ(readLog(r.logFile()).size(), 1u); });
  r.keys.key(key::up);
  r.keys.call([&] { EXPECT_TRUE(r.p.t.logging.editMode); });
  r.keys.key(key::esc);
  EXPECT_EQ(r.exit(), 1);
}

// The rates follow the log: eleven QSOs logged a minute apart, the last after ten minutes more, give
// 33.3 an hour over the last ten; deleting that last one in edit mode gives the 66.6 of the ten before
// it, in the status too.
TEST(EditModeProgram, RatesFollowADeletion) {
  EditRig r("rates", someQsos(3));
  for (int i = 0; i < 11; ++i) {
    r.keys.wait(i == 10 ? 600 : 60);
    r.keys.type("JH1R" + std::string(1, static_cast<char>('A' + i)) + " 100104M\r");
  }
  r.keys.call([&] { EXPECT_DOUBLE_EQ(r.p.t.rates.rate10, 10.0 / 1080 * 3600); });
  r.keys.keys({key::up, key::del, key::enter});   // the newest QSO deleted
  r.keys.shot("deleted");
  r.keys.call([&] {
    EXPECT_EQ(readLog(r.logFile()).size(), 13u);
    EXPECT_DOUBLE_EQ(r.p.t.rates.rate10, 10.0 / 540 * 3600);
  });
  r.keys.key(key::esc);
  EXPECT_EQ(r.exit(), 1);
  const std::string& screen = r.keys.shots.at("deleted");
  std::size_t row4 = 0;
  for (int row = 1; row < 4; ++row) row4 = screen.find('\n', row4) + 1;
  EXPECT_NE(screen.substr(row4, screen.find('\n', row4) - row4).find("66.6 /hr (10)"), std::string::npos) << screen;
}

// While a QSO being inserted is typed, the lines below it show the QSOs that follow it in the log,
// each one row down: the QSO that was under the cursor first.
TEST(EditModeProgram, InsertedQsoPushesTheFollowingQsosDown) {
  EditRig r("insert_rows", someQsos(6));
  r.keys.keys({key::up, key::up, key::up, key::up, key::ins});   // records 0..5 on rows 15..20, the cursor on 2
  r.keys.call([&] {
    EXPECT_EQ(textAt(r.p.screen, 7, 19, 10), "          ") << "the new QSO's blank call on the cursor row";
    for (int i = 2; i <= 4; ++i)
      EXPECT_EQ(textAt(r.p.screen, 7, 18 + i, 10), std::string(r.written[static_cast<std::size_t>(i)].call.data(), 10))
          << "record " << i << " one row down";
  });
  r.keys.key(key::esc);
  r.keys.call([&] {
    for (int i = 0; i <= 5; ++i)
      EXPECT_EQ(textAt(r.p.screen, 7, 17 + i, 10), std::string(r.written[static_cast<std::size_t>(i)].call.data(), 10));
  });
  r.keys.key(key::esc);
  EXPECT_EQ(r.exit(), 1);
}

// RETURN on a QSO changed to an invalid exchange gives the two notices and goes back to the exchange
// field, as on the entry line; the exchange made valid there is written.
TEST(EditModeProgram, InvalidExchangeGivesBothNoticesAndTheExchangeFieldAgain) {
  EditRig r("invalid", someQsos(3));
  r.keys.keys({key::up, key::enter, key::space, key::ctrlW});
  r.keys.type("1099H\r");
  r.keys.call([&] { EXPECT_NE(screenLine(r.p.screen, 24).find("Invalid number"), std::string::npos) << screenLine(r.p.screen, 24); });
  r.keys.key(key::space);
  r.keys.call([&] {
    EXPECT_EQ(textAt(r.p.screen, 2, 24, 7) + textAt(r.p.screen, 10, 24, 6), "Invalidnumber") << screenLine(r.p.screen, 24);
  });
  r.keys.key(key::space);
  r.keys.key(key::ctrlW);   // the exchange field again: its text cleared, a valid number typed
  r.keys.type("100113P\r");
  r.keys.call([&] {
    const std::vector<QsoRecord> file = readLog(r.logFile());
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(std::string(file[2].exchange.data(), 7), "100113P");
    EXPECT_EQ(callOf(file[2]), callOf(r.written[2]));
  });
  r.keys.key(key::esc);
  EXPECT_EQ(r.exit(), 1);
}

// After "b" the "Multipliers Info" line tells of the last QSO as the bands now stand: its multiplier's
// marks on the band it moved to.
TEST(EditModeProgram, BandChangeRedrawsTheMultiplierInfoLine) {
  EditRig r("info_band", {logged("JA1AAA", "100110H", kBand7, kModeSsb)});
  r.keys.type("JA1NEW 100110H\r");   // on 7 MHz as the QSO before it
  r.keys.call([&] { EXPECT_EQ(textAt(r.p.screen, 67, 22, 13), "..*.........."); });
  r.keys.keys({key::up, key::b, key::enter, key::down, key::down, key::down, key::enter});   // JA1NEW to 14 MHz
  r.keys.call([&] {
    ASSERT_EQ(readLog(r.logFile()).back().band, kBand14);
    EXPECT_EQ(textAt(r.p.screen, 67, 22, 13), "..**.........") << screenLine(r.p.screen, 22);
  });
  r.keys.key(key::esc);
  EXPECT_EQ(r.exit(), 1);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// The station of the screens below: two operators, a super check partial file, a log where JA1ABC
// was worked on 7 and 14 MHz and JA1BBB is operator 3's QSO flagged CQ.
struct ScreensRig : EditRig {
  explicit ScreensRig(const std::string& name) : EditRig(name, log()) {
    std::ofstream(dir / "tarn.op") << "; operators\r\n"
                                   << "TARO                H\r\n"
                                   << "HANAKO              L\r\n";
    std::ofstream(dir / "TARN.SPC") << "JA1ABC\r\nJA1ABD\r\nJH1XYZ\r\n";
  }
  static std::vector<QsoRecord> log() {
    std::vector<QsoRecord> l = {logged("JA1AAA", "100101H", 2, kModeSsb), logged("JA1ABC", "100104M", 2, kModeSsb),
                                logged("JA1BBB", "100110H", 2, kModeSsb), logged("JA1CCC", "100105L", 2, kModeSsb),
                                logged("JA1ABC", "100104M", 3, kModeSsb), logged("JA1DDD", "100113P", 2, kModeSsb)};
    for (std::size_t i = 0; i < l.size(); ++i) {
      l[i].time = static_cast<std::int16_t>(2100 + i);
      l[i].operatorNo = 2;
    }
    l[2].operatorNo = 3;
    l[2].cqFlag = 1;
    return l;
  }
  // Columns x .. x+n-1 of screen row y as the program shows them now.
  std::string at(int x, int y, int n) { return textAt(p.screen, x, y, n); }
};

// Edit mode's screens with both panels open and a call on the entry line: the edit window drawn
// from the file with the super check panel stepped aside and the check call panel beside it, the
// delete question, a QSO being changed (reverse video, its operator and CQ flag on the top line), the
// band menu, and the screen after leaving (the last QSOs, both panels back for the call on the entry
// line, from the log as it now is, and the entry line's operator again).
TEST(EditModeScreens, EditWindowQuestionsMenuAndLeaving) {
  ScreensRig r("screens");
  r.keys.keys({key::shiftNfer, key::grphP});
  r.keys.type("JA1ABC");
  r.keys.key(key::up);
  r.keys.shot("edit_window", true);
  r.keys.keys({key::up, key::up, key::up, key::up, key::del});  // JA1ABC on 7 MHz
  r.keys.shot("edit_delete", true);
  r.keys.key(key::enter);
  r.keys.call([&] {
    EXPECT_EQ(readLog(r.logFile()).size(), 5u);
    EXPECT_EQ(r.at(44, 6, 31), "7                              ") << "JA1ABC left 7 MHz";
    EXPECT_EQ(r.at(44, 7, 20), "14   2104 JA1ABC    ");
  });
  r.keys.keys({key::down, key::enter});  // JA1BBB, operator 3's QSO with the CQ flag
  r.keys.shot("edit_change", true);
  r.keys.key(key::q);
  r.keys.call([&] { EXPECT_EQ(r.at(11, 1, 2), "  ") << "q clears the CQ flag of the QSO being changed"; });
  r.keys.key(key::esc);  // given up
  r.keys.call([&] {
    EXPECT_EQ(readLog(r.logFile())[1].cqFlag, 1);
    EXPECT_TRUE(r.p.t.logging.editMode);
  });
  r.keys.keys({key::b, key::enter});
  r.keys.shot("edit_band_menu", true);
  r.keys.keys({key::down, key::down, key::down, key::enter});  // 14 MHz for JA1BBB and later
  r.keys.call([&] {
    const std::vector<QsoRecord> file = readLog(r.logFile());
    ASSERT_EQ(file.size(), 5u);
    EXPECT_EQ(file[0].band, 2);
    for (std::size_t i = 1; i < file.size(); ++i) EXPECT_EQ(file[i].band, 3) << i;
    EXPECT_EQ(r.at(44, 7, 20), "14   2102 JA1BBB    ") << "the panel shows the QSO it followed, moved";
  });
  r.keys.key(key::esc);
  r.keys.shot("edit_left", true);
  EXPECT_EQ(r.exit(), 1);
  for (const char* shot : {"edit_window", "edit_delete", "edit_change", "edit_band_menu", "edit_left"}) {
    SCOPED_TRACE(shot);
    r.expectShot(shot);
  }
}

// Without an operator list the top line still shows the CQ flag of the QSO being changed ("q" turns
// it over), and on leaving the one of the QSO on the entry line.
TEST(EditModeScreens, CqIndicatorFollowsTheQsoBeingChanged) {
  std::vector<QsoRecord> log = {logged("JA1AAA", "100101H", 2, kModeSsb), logged("JA1BBB", "100104M", 2, kModeSsb)};
  log[0].cqFlag = 1;
  EditRig r("cq", log);
  r.keys.keys({key::up, key::up, key::enter});  // JA1AAA, flagged CQ
  r.keys.call([&] { EXPECT_EQ(textAt(r.p.screen, 11, 1, 2), "CQ"); });
  r.keys.key(key::q);
  r.keys.call([&] { EXPECT_EQ(textAt(r.p.screen, 11, 1, 2), "  "); });
  r.keys.key(key::enter);  // written without the flag
  r.keys.keys({key::down, key::enter, key::q});
  r.keys.call([&] {
    EXPECT_EQ(textAt(r.p.screen, 11, 1, 2), "CQ");
    EXPECT_EQ(readLog(r.logFile())[0].cqFlag, 0);
  });
  r.keys.keys({key::enter, key::esc});
  r.keys.call([&] {
    EXPECT_EQ(textAt(r.p.screen, 11, 1, 2), "  ") << "the entry line's QSO is not flagged";
    const std::vector<QsoRecord> file = readLog(r.logFile());
    EXPECT_EQ(file[1].cqFlag, 1);
    EXPECT_EQ(r.p.t.logging.currentQso.cqFlag, 0);
  });
  EXPECT_EQ(r.exit(), 1);
}

// A TAB message still pending when ↑ is pressed is brought up to date first: a new station's call
// field ends as the repeat check ends it, so after edit mode the exchange typed goes into the
// exchange field; a duplicate gets its report before the edit window and leaves the call cleared.
TEST(EditModeScreens, PendingTabIsBroughtUpToDateOnEntering) {
  EditRig r("tab", {logged("JA1AAA", "100101H", 2, kModeSsb)});
  r.keys.type("JA1NEW");
  r.keys.keys({key::tab, key::up});
  r.keys.call([&] {
    EXPECT_TRUE(r.p.t.logging.editMode);
    EXPECT_FALSE(r.p.t.entry.tabPending);
  });
  r.keys.key(key::esc);
  r.keys.type("100110H\r");
  r.keys.call([&] { expectSecondQsoIsJa1New(r.logFile()); });
  r.keys.type("JA1AAA");
  r.keys.keys({key::tab, key::up});
  r.keys.shot("tab_dupe");
  r.keys.key(key::space);  // closes the report; edit mode follows
  r.keys.call([&] { EXPECT_TRUE(r.p.t.logging.editMode); });
  r.keys.key(key::esc);
  r.keys.call([&] {
    EXPECT_FALSE(r.p.t.logging.editMode);
    EXPECT_EQ(callOf(r.p.t.logging.currentQso), "");
  });
  EXPECT_EQ(r.exit(), 1);
  const std::string& dupe = r.keys.shots.at("tab_dupe");
  EXPECT_NE(dupe.find("2100 JA1AAA"), std::string::npos) << dupe;
}


// The call in a message still to go out is the entry line's: changing a logged QSO's call in edit mode
// leaves it as it was (the keyer in virtual time sends nothing, so the message waits in bank 0).
TEST(EditModeScreens, ChangingALoggedCallLeavesTheCallInTheMessageGoingOut) {
  EditRig r("message", {logged("JA1AAA", "100101H", 2, kModeCw)});
  const auto callInMessage = [&r] {
    const KeyerState& k = r.p.keyer;
    std::string call;
    if (k.callInsertPos <= 0) return call;
    for (int slot = k.callInsertPos; slot < k.callInsertPos + 10; ++slot)
      for (int ch = 0x20; ch < 0x7F; ++ch)
        if (std::equal(k.table.entries[static_cast<std::size_t>(ch)].begin(),
                       k.table.entries[static_cast<std::size_t>(ch)].end(),
                       k.buffer.banks[0].begin() + (slot - 1) * kSlotSize + 1)) {
          call += static_cast<char>(ch);
          break;
        }
    return call;
  };
  r.keys.type("JA1NEW");
  r.keys.keys({key::tab, key::up, key::enter});  // the message for JA1NEW pending; JA1AAA opened for change
  r.keys.call([&] { ASSERT_EQ(callInMessage().substr(0, 6), "JA1NEW"); });
  r.keys.type("JR");
  r.keys.call([&] {
    EXPECT_EQ(callOf(r.p.t.logging.currentQso), "JA1NEW");
    EXPECT_EQ(callInMessage().substr(0, 6), "JA1NEW") << "the QSO being changed reached the message";
  });
  r.keys.keys({key::esc, key::esc});  // the change given up, edit mode left
  EXPECT_EQ(r.exit(), 1);
  EXPECT_EQ(callOf(readLog(r.logFile())[0]), "JA1AAA");
}


// A tool window opened while a TAB message is still going out: the repeat check runs first. The call
// was corrected into a duplicate after TAB, so its report comes before the QSO graph opens and the
// call is cleared. For a new station the call field ends once the window
// has closed (the exchange typed next goes into the exchange field).
TEST(PendingTab, IsCheckedBeforeAToolWindowOpens) {
  EditRig r("tabtool", {logged("JA1AAA", "100101H", 2, kModeCw)});
  r.keys.type("JA1AAB");
  r.keys.key(key::tab);
  r.keys.call([&] { EXPECT_TRUE(r.p.t.entry.tabPending); });
  r.keys.key(key::bs);
  r.keys.type("A");   // now JA1AAA, worked before
  r.keys.key(key::grphG);
  r.keys.shot("report");
  r.keys.key(key::space);   // closes the report; the graph opens
  r.keys.shot("graph");
  r.keys.key(key::space);   // closes the graph
  r.keys.call([&] {
    EXPECT_FALSE(r.p.t.entry.tabPending);
    EXPECT_EQ(callOf(r.p.t.logging.currentQso), "");
  });
  r.keys.type("JA1NEW");
  r.keys.keys({key::tab, key::grphG, key::space});
  r.keys.type("100110H\r");
  r.keys.call([&] { expectSecondQsoIsJa1New(r.logFile()); });
  EXPECT_EQ(r.exit(), 1);
  EXPECT_NE(r.keys.shots.at("report").find("2100 JA1AAA"), std::string::npos) << r.keys.shots.at("report");
  EXPECT_NE(r.keys.shots.at("graph").find("QSO Graph"), std::string::npos) << r.keys.shots.at("graph");
}

}  // namespace
}  // namespace tarn
