/*
 * Runs the logs a position keeps on disk against real files in a temporary folder. The StationLogs
 * tests deliver messages about other positions' QSOs and check the changes returned, the records
 * kept and what a second open finds. The OwnQsos tests edit a LogStore and then tell OwnQsos,
 * which gives the position's own QSOs their numbers and versions. In both, open doubles as a
 * restart, so whatever must survive has to be in the files by then.
 */
#include "net/station_logs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "base/runtime_error.h"
#include "device/host_log_files.h"
#include "net/own_qsos.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

struct Scratch {
  std::string path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "tarn-net-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own buffer,
    // and path can be set only after the call.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path = pattern;
  }
  ~Scratch() { fs::remove_all(path); }
  // A file that does not exist reads as an empty string, so a test that cares about the difference
  // has to ask fs::exists.
  std::string read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// Date, time and exchange are fixed, so two messages differ only in what a test passes. The group
// matches the one Station opens its logs with; a test for another group overwrites it.
StationMessage qso(const char* owner, std::uint32_t number, std::uint32_t version, const char* call,
                   const char* memo = "") {
  StationMessage m;
  m.group = "JA1ZZZ";
  m.id = {owner, number};
  m.version = version;
  m.qso.month = 11;
  m.qso.day = 3;
  m.qso.time = 2100;
  setField(m.qso.call, call);
  setField(m.qso.exchange, "100110H");
  m.memo = memo;
  return m;
}

// A deletion carries the QSO's id and a version but a blank record and no memo. What was deleted
// can therefore come only from the receiver's own file.
StationMessage deletion(const char* owner, std::uint32_t number, std::uint32_t version) {
  StationMessage m = qso(owner, number, version, "");
  m.kind = MessageKind::kDeleted;
  m.qso = QsoRecord{};
  m.memo.clear();
  return m;
}

// Lists the calls in record order, with "+" and the memo text where a record has one. A position
// without a log gives an empty list, the same as one whose log is empty.
std::vector<std::string> calls(const StationLogs& s, const std::string& position) {
  std::vector<std::string> out;
  if (const PositionLog* p = positionLog(s, position))
    for (const auto& n : p->store.nodes) out.push_back(callText(n.qso) + (n.qso.memoNo ? "+" + readMemo(p->store, n.qso.memoNo) : ""));
  return out;
}

// Members are destroyed in reverse order after the destructor body has closed the logs, so the
// folder goes last, when nothing has a file open in it. Keep dir declared first.
struct Station {
  Scratch dir;
  HostLogFiles files;
  StationLogs logs;
  void open(const char* own = "RUN") { openStationLogs(logs, files, dir.path, "LOG", "JA1ZZZ", own); }
  std::vector<StationChange> apply(std::vector<StationMessage> m) { return applyStationMessages(logs, m); }
  ~Station() { closeStationLogs(logs); }
};

TEST(StationLogs, AppliesEachVersionOnceAndKeepsItOnDisk) {
  Station st;
  st.open();
  // The third message repeats the first within one batch, so versions have to be compared message
  // by message, not just between batches: three messages, two changes.
  auto c = st.apply({qso("MULT", 1, 1, "JA1ABC"), qso("MULT", 2, 1, "JA2DEF", "QSB"), qso("MULT", 1, 1, "JA1ABC")});
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].kind, StationChangeKind::kAdded);
  EXPECT_EQ(calls(st.logs, "MULT"), (std::vector<std::string>{"JA1ABC", "JA2DEF+QSB"}));
  EXPECT_EQ(st.dir.read("LOG+MULT.bin").size(), 2 * kRecordSize);
  EXPECT_EQ(st.dir.read("LOG.net"), "MULT\n");

  // The same again, an older one, then a change.
  EXPECT_TRUE(st.apply({qso("MULT", 2, 1, "JA2DEF", "QSB")}).empty());
  // Version 3 follows version 1 directly, so a gap is accepted and the newest version wins.
  // Version 2, coming after it in the same batch, is already out of date.
  c = st.apply({qso("MULT", 1, 3, "JA1ABD"), qso("MULT", 1, 2, "JA1ABX")});
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].kind, StationChangeKind::kChanged);
  EXPECT_EQ(callText(c[0].before), "JA1ABC");
  EXPECT_EQ(callText(c[0].after), "JA1ABD");
  // Three messages were passed over so far: the repeat in the first batch, the repeat of MULT 2,
  // and version 2 of MULT 1 arriving after version 3.
  EXPECT_EQ(st.logs.stale, 3u);

  // Opened again: the same QSOs, and everything heard before changes nothing.
  st.open();
  EXPECT_EQ(calls(st.logs, "MULT"), (std::vector<std::string>{"JA1ABD", "JA2DEF+QSB"}));
  EXPECT_TRUE(st.apply({qso("MULT", 1, 1, "JA1ABC"), qso("MULT", 1, 3, "JA1ABD"), qso("MULT", 2, 1, "JA2DEF", "QSB")}).empty());
}

TEST(StationLogs, SkipsTheOwnPositionAndOtherGroups) {
  Station st;
  st.open("RUN");
  StationMessage other = qso("MULT", 1, 1, "JA1ABC");
  other.group = "JA9XXX";
  EXPECT_TRUE(st.apply({qso("RUN", 1, 1, "JA1ABC"), other}).empty());
  EXPECT_EQ(stationQsoCount(st.logs), 0u);
  EXPECT_FALSE(fs::exists(st.dir.path + "/LOG+RUN.bin"));
}

// Every order of the same messages (delivered one by one or as one batch) ends in the same files.
TEST(StationLogs, AnyOrderEndsInTheSameState) {
  const std::vector<StationMessage> all = {
      qso("MULT", 1, 1, "JA1ABC"), qso("MULT", 1, 2, "JA1ABD", "NEW"), deletion("MULT", 2, 2),
      qso("MULT", 2, 1, "JA2DEF"), qso("MULT", 3, 1, "JA3GHI", "A"),  qso("MULT", 3, 2, "JA3GHI", "B"),
      qso("B2", 7, 1, "JH1XYZ"),    deletion("B2", 7, 2),             qso("B2", 8, 4, "JR1AAA")};
  // The seed is fixed so that a failing round can be repeated.
  std::mt19937 random(7);
  std::vector<std::string> first;
  for (int round = 0; round < 24; ++round) {
    std::vector<StationMessage> order = all;
    std::shuffle(order.begin(), order.end(), random);
    Station st;
    st.open();
    // Odd rounds deliver one batch and even rounds single messages, so each way gets 12 of the 24
    // orders.
    if (round % 2) {
      st.apply(order);
    } else {
      for (const auto& m : order) st.apply({m});
    }
    std::vector<std::string> state = calls(st.logs, "MULT");
    // Records lie in order of arrival, which differs from round to round, so MULT is sorted before
    // comparing. B2 ends with a single QSO and needs no sorting.
    std::sort(state.begin(), state.end());
    for (auto& c : calls(st.logs, "B2")) state.push_back("B2:" + c);
    if (round == 0) {
      first = state;
      // Highest version wins per id: MULT 1 is at version 2 with its memo, MULT 3 has memo B, MULT
      // 2 and B2 7 are deleted. A deletion that arrives before its QSO must be remembered, or the
      // late version 1 would bring the QSO back.
      EXPECT_EQ(first, (std::vector<std::string>{"JA1ABD+NEW", "JA3GHI+B", "B2:JR1AAA"}));
    }
    EXPECT_EQ(state, first) << "round " << round;
    // The station's count follows each change: what is in the files is what was counted.
    st.open();
    EXPECT_EQ(stationQsoCount(st.logs), 3u);
  }
}

TEST(StationLogs, DeletionReportsTheRecordAndStaysAfterReopening) {
  Station st;
  st.open();
  st.apply({qso("MULT", 1, 1, "JA1ABC"), qso("MULT", 2, 1, "JA2DEF")});
  auto c = st.apply({deletion("MULT", 1, 2)});
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].kind, StationChangeKind::kRemoved);
  EXPECT_EQ(c[0].record, 0u);
  // The message itself had a blank record, so this call was read from the log before the record
  // was removed.
  EXPECT_EQ(callText(c[0].before), "JA1ABC");
  st.open();
  // The deletion at version 2 has to be on disk as well: without it, this version 1 would look
  // like a QSO never heard of.
  EXPECT_TRUE(st.apply({qso("MULT", 1, 1, "JA1ABC")}).empty());
  EXPECT_EQ(calls(st.logs, "MULT"), (std::vector<std::string>{"JA2DEF"}));
}

// A crash between a record and its identity: the record without identity is dropped at the next
// start, and the QSO counts once when the broker brings it again.
TEST(StationLogs, RecordWithoutIdentityIsDroppedAndComesAgainOnce) {
  Station st;
  st.open();
  st.apply({qso("MULT", 1, 1, "JA1ABC")});
  closeStationLogs(st.logs);
  {
    std::ofstream bin(st.dir.path + "/LOG+MULT.bin", std::ios::binary | std::ios::app);
    // Only the record is written, straight into the file and past applyStationMessages, so no
    // identity goes with it.
    const RecordBytes b = encodeRecord(qso("MULT", 2, 1, "JA2DEF").qso);
    bin.write(reinterpret_cast<const char*>(b.data()), b.size());
  }
  st.open();
  EXPECT_EQ(calls(st.logs, "MULT"), (std::vector<std::string>{"JA1ABC"}));
  EXPECT_EQ(st.apply({qso("MULT", 2, 1, "JA2DEF"), qso("MULT", 1, 1, "JA1ABC")}).size(), 1u);
  EXPECT_EQ(calls(st.logs, "MULT"), (std::vector<std::string>{"JA1ABC", "JA2DEF"}));
}

// The position's own log together with the identities of its QSOs. Calling open again acts as a
// restart: both are closed and read back from the same folder.
struct OwnLog {
  Scratch dir;
  HostLogFiles files;
  LogStore log;
  OwnQsos own;
  void open() {
    closeIdentities(own.ids);
    if (log.fd >= 0) closeLog(log);
    log = LogStore{};
    log.files = &files;
    nameLog(log, "LOG", dir.path);
    ASSERT_TRUE(openLog(log));
    SerialCounters counters;
    loadLog(log, counters, 0);
    openMemoFile(log);
    // Identities come last because they are matched against the records loadLog has just read; an
    // empty log here would make them look like deleted QSOs.
    openOwnQsos(own, files, log, "JA1ZZZ", "RUN");
  }
  // Only the record of the built message is used; its id and version are ignored, as ownLogged
  // assigns the real ones. The record must be appended first, since ownLogged is given its index.
  StationMessage log1(const char* call) {
    appendQso(log, qso("RUN", 0, 1, call).qso);
    return ownLogged(own, log, log.nodes.size() - 1);
  }
  ~OwnLog() {
    closeIdentities(own.ids);
    closeLog(log);
  }
};

TEST(OwnQsos, NumbersAreNeverGivenTwice) {
  OwnLog o;
  o.open();
  EXPECT_EQ(o.log1("JA1ABC").id.number, 1u);
  const StationMessage second = o.log1("JA2DEF");
  EXPECT_EQ(second.id, (QsoId{"RUN", 2}));
  EXPECT_EQ(callText(second.qso), "JA2DEF");
  deleteQso(o.log, 1);
  // The index is the one the record had before deleteQso. Log and identities are two parallel
  // lists, so both have to drop the same place.
  const StationMessage gone = ownDeleted(o.own, 1);
  EXPECT_EQ(gone.kind, MessageKind::kDeleted);
  EXPECT_EQ(gone.id.number, 2u);
  EXPECT_EQ(gone.version, 2u);
  o.open();
  // Number 2 was given to the deleted QSO and stays used, also across the restart, so the next one
  // is 3.
  EXPECT_EQ(o.log1("JA3GHI").id.number, 3u);
  insertQso(o.log, 0, qso("RUN", 0, 1, "JA4JKL").qso);
  EXPECT_EQ(ownInserted(o.own, o.log, 0).id.number, 4u);
  o.open();
  ASSERT_EQ(o.own.ids.live.size(), 3u);
  // The live list follows record order, not number order: the QSO inserted at the front has number
  // 4, followed by 1 and 3.
  EXPECT_EQ(o.own.ids.live[0].number, 4u);
  EXPECT_EQ(o.own.ids.live[1].number, 1u);
  EXPECT_EQ(o.own.ids.live[2].number, 3u);
  EXPECT_EQ(ownDeletion(o.own, 0).id.number, 2u);

  QsoRecord changed = o.log.nodes[1].qso;
  setField(changed.call, "JA1ABD");
  changeQso(o.log, 1, changed);
  const StationMessage c = ownChanged(o.own, o.log, 1);
  EXPECT_EQ(c.id.number, 1u);
  EXPECT_EQ(c.version, 2u);
  // Tells a change for each record from index 1 to the end: number 1 goes from version 2 to 3,
  // number 3 from 1 to 2. Number 4 at index 0 is left alone.
  const auto from = ownChangedFrom(o.own, o.log, 1);
  ASSERT_EQ(from.size(), 2u);
  EXPECT_EQ(from[0].version, 3u);
  EXPECT_EQ(from[1].version, 2u);
}

// The log changed without its identities (kept without the network, or a crash between the two
// writes): a record without identity gets a new number, an identity without record is deleted.
TEST(OwnQsos, LogAndIdentitiesOneStepApartAreMatchedAgain) {
  OwnLog o;
  o.open();
  o.log1("JA1ABC");
  o.log1("JA2DEF");
  o.log1("JA3GHI");
  deleteQso(o.log, 1);                               // identities not told
  appendQso(o.log, qso("RUN", 0, 1, "JA4JKL").qso);  // nor of this one
  o.open();
  // The remaining records keep their numbers even where their index moved: JA3GHI slid from index
  // 2 to 1 and is still number 3. JA4JKL had none and gets 4, the next unused one.
  ASSERT_EQ(o.own.ids.live.size(), 3u);
  EXPECT_EQ(o.own.ids.live[0].number, 1u);
  EXPECT_EQ(o.own.ids.live[1].number, 3u);
  EXPECT_EQ(o.own.ids.live[2].number, 4u);
  ASSERT_EQ(o.own.ids.gone.size(), 1u);
  EXPECT_EQ(ownDeletion(o.own, 0).id.number, 2u);
  EXPECT_EQ(ownDeletion(o.own, 0).version, 2u);
}

// Edit mode's steps, told only when it ends: a change in place keeps the QSO's number at a new
// version, an insertion gets a new number, a deletion is told as one; a band set from a QSO on is a
// change of each QSO from there.
TEST(OwnQsos, ReconcileTellsEachEditOfTheLog) {
  OwnLog o;
  o.open();
  for (const char* call : {"JA1A", "JA1B", "JA1C", "JA1D", "JA1E"}) o.log1(call);  // numbers 1..5
  struct Step {
    const char* what;
    std::function<void(LogStore&)> edit;
    std::vector<std::string> told;  // "number/version" of each message, a deletion with "-"
  };
  // The steps build on each other. After the insertion the numbers in record order are 6 1 2 3 4
  // 5, so deleting index 3 removes number 3. That leaves 6 1 2 4 5, and the band change from index
  // 2 touches 2, 4 and 5. Number 2 reaches version 3 because the first step had already changed
  // it.
  const Step steps[] = {
      {"change in place", [](LogStore& l) { QsoRecord q = l.nodes[1].qso; setField(q.call, "JA1BB"); changeQso(l, 1, q); },
       {"2/2"}},
      {"insertion", [](LogStore& l) { insertQso(l, 0, qso("RUN", 0, 1, "JA1Z").qso); }, {"6/1"}},
      {"deletion", [](LogStore& l) { deleteQso(l, 3); }, {"-3/2"}},
      {"band from record 2 on", [](LogStore& l) { setBandFrom(l, 2, Band{kBand14}); }, {"2/3", "4/2", "5/2"}},
      {"nothing", [](LogStore&) {}, {}},
  };
  for (const Step& st : steps) {
    st.edit(o.log);
    std::vector<std::string> told;
    for (const StationMessage& m : reconcileOwnQsos(o.own, o.log))
      told.push_back((m.kind == MessageKind::kDeleted ? "-" : "") + std::to_string(m.id.number) + "/" + std::to_string(m.version));
    EXPECT_EQ(told, st.told) << st.what;
  }
  o.open();
  // Reconciling stored the new versions as well as returning them, so after a restart nothing is
  // left to tell.
  EXPECT_TRUE(reconcileOwnQsos(o.own, o.log).empty());
  ASSERT_EQ(o.own.ids.live.size(), 5u);
  EXPECT_EQ(o.own.ids.live[0].number, 6u);
  EXPECT_EQ(o.own.ids.live[2].number, 2u);
}

TEST(OwnQsos, AnIdentityFileOfOtherBytesStopsTheStart) {
  OwnLog o;
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before open reads it.
  std::ofstream(o.dir.path + "/LOG.ids") << "not identities";
  try {
    o.open();
    FAIL() << "opened";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code, EINVAL);
    EXPECT_NE(e.where.find("LOG.ids"), std::string::npos);
  }
}

}  // namespace
}  // namespace tarn
