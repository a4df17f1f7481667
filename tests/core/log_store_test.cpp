#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <iterator>
#include <string>
#include <vector>

#include "core/log_store.h"
#include "device/host_log_files.h"
#include "base/runtime_error.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

QsoRecord qso(std::string_view call, int band = 2, int serial = 0, int memo = 0) {
  QsoRecord q;
  setField(q.call, call);
  setField(q.exchange, "1001");
  q.band = static_cast<std::uint8_t>(band);
  q.serial = static_cast<std::int16_t>(serial);
  q.memoNo = static_cast<std::int16_t>(memo);
  q.month = 12;
  q.day = 20;
  q.time = 2105;
  return q;
}

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LogFiles : public ::testing::Test {
 protected:
  fs::path dir;
  HostLogFiles files;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tarn_log_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  LogStore open(const std::string& name = "test") {
    LogStore log;
    log.files = &files;
    nameLog(log, name, dir.string());
    EXPECT_TRUE(openLog(log));
    SerialCounters c;
    loadLog(log, c, 0);
    openMemoFile(log);
    return log;
  }
};

TEST(LogStore, DupeCallDerivation) {
  struct Case { const char* call; const char* dupe; };
  for (const Case& c : {Case{"JA1ABC/QRP", "JA1ABC"}, Case{"JA1ABC/1", "JA1ABC"}, Case{"7K1/JA1ABC", "7K1/JA1ABC"},
                        Case{"JD1/JA1ABC", "JD1/JA1ABC"}, Case{"JA1/", "JA1/"}, Case{"JA1A/", "JA1A"},
                        Case{"", ""}}) {
    LogNode n;
    storeNode(n, qso(c.call));
    EXPECT_EQ(callText(n), c.call);
    EXPECT_EQ(dupeCall(n), c.dupe) << c.call;
  }
}

TEST(LogStore, SerialCountersFollowTheLastRecordOfEachBand) {
  SerialCounters band;
  resetSerialCounters(band, 1);
  for (const QsoRecord& q : {qso("A", 3, 40), qso("B", 3, 37), qso("C", 2, 5)}) followRecord(band, 2, q);
  EXPECT_EQ(band.band[3], 38);
  EXPECT_EQ(band.band[2], 6);
  EXPECT_EQ(band.band[0], 1);
  SerialCounters all;
  resetSerialCounters(all, 1);
  for (const QsoRecord& q : {qso("A", 3, 40), qso("B", 4, 12)}) followRecord(all, 1, q);
  EXPECT_EQ(all.all, 13);
}

TEST_F(LogFiles, NewLogIsCreatedAndAppendsSurviveReopen) {
  LogStore log = open("demo");
  EXPECT_FALSE(log.existed);
  EXPECT_TRUE(log.nodes.empty());
  EXPECT_TRUE(fs::exists(dir / "DEMO.bin"));
  EXPECT_TRUE(fs::exists(dir / "DEMO.mem"));
  appendQso(log, qso("JA1ABC"));
  appendQso(log, qso("JA2XYZ/3"));
  EXPECT_EQ(fs::file_size(dir / "DEMO.bin"), 2 * kRecordSize);
  closeLog(log);
  LogStore again = open("demo");
  EXPECT_TRUE(again.existed);
  ASSERT_EQ(again.nodes.size(), 2u);
  EXPECT_EQ(again.nodes[1].qso, qso("JA2XYZ/3"));
  EXPECT_EQ(dupeCall(again.nodes[1]), "JA2XYZ");
}

TEST_F(LogFiles, NameWithDotIsUsedExactlyAndCaseIsIgnored) {
  { std::ofstream(dir / "contest.Bin", std::ios::binary) << std::string(kRecordSize, ' '); }
  LogStore log = open("Contest.bin");
  EXPECT_TRUE(log.existed);
  EXPECT_EQ(log.nodes.size(), 1u);
  EXPECT_EQ(log.memoPath, "CONTEST.BIN.mem");
}

TEST_F(LogFiles, SecondLoggerOnTheSameLogIsRefusedAlsoAfterARewrite) {
  LogStore first = open();
  LogStore second;
  second.files = &files;
  nameLog(second, "test", dir.string());
  EXPECT_FALSE(openLog(second));
  appendQso(first, qso("JA1ABC"));
  rewriteLog(first);
  EXPECT_FALSE(openLog(second));
  closeLog(first);
  EXPECT_TRUE(openLog(second));
}

TEST_F(LogFiles, RewriteKeepsThePreviousGenerationAsBackup) {
  LogStore log = open();
  appendQso(log, qso("JA1AAA"));
  appendQso(log, qso("JA1BBB"));
  std::string before = bytesOf(dir / "TEST.bin");
  log.nodes[0].qso.points = 7;  // an edit in memory, written by the rewrite
  rewriteLog(log);
  EXPECT_EQ(bytesOf(dir / "TEST.bak"), before);
  std::string first = bytesOf(dir / "TEST.bin");
  EXPECT_EQ(static_cast<unsigned char>(first[49]), 7);
  appendQso(log, qso("JA1CCC"));
  std::string second = bytesOf(dir / "TEST.bin");
  rewriteLog(log);
  EXPECT_EQ(bytesOf(dir / "TEST.bak"), second);
  EXPECT_EQ(bytesOf(dir / "TEST.bin"), second);
  EXPECT_FALSE(fs::exists(dir / "TEST.bin.tmp"));
  // The log stays appendable after the rewrite (the new file is the open one).
  appendQso(log, qso("JA1DDD"));
  EXPECT_EQ(fs::file_size(dir / "TEST.bin"), 4 * kRecordSize);
}

TEST_F(LogFiles, TornLastRecordIsSetAsideAndNothingIsOverwritten) {
  std::string three;
  for (const char* c : {"JA1AAA", "JA1BBB", "JA1CCC"}) {
    RecordBytes r = encodeRecord(qso(c));
    three.append(r.begin(), r.end());
  }
  std::string torn = three + std::string("PARTIALRECORD-20byte", 20);
  { std::ofstream(dir / "TEST.bin", std::ios::binary) << torn; }
  LogStore log = open();
  EXPECT_EQ(log.nodes.size(), 3u);
  EXPECT_EQ(log.ignoredBytes, 20u);
  EXPECT_EQ(bytesOf(log.ignoredCopy), "PARTIALRECORD-20byte");
  appendQso(log, qso("JA1DDD"));
  std::string now = bytesOf(dir / "TEST.bin");
  ASSERT_EQ(now.size(), 4 * kRecordSize);
  EXPECT_EQ(now.substr(0, three.size()), three);
}

TEST_F(LogFiles, MemoResetClearsMemoryDiskAndMemoFile) {
  LogStore log = open();
  EXPECT_EQ(appendMemo(log, "first memo"), 1);
  appendQso(log, qso("JA1AAA", 2, 0, 1));
  appendQso(log, qso("JA1BBB", 2, 0, 0));
  EXPECT_EQ(readMemo(log, 1), "first memo");
  resetMemos(log);
  EXPECT_EQ(log.memoCount, 0);
  EXPECT_EQ(fs::file_size(dir / "TEST.mem"), 0u);
  for (const auto& n : log.nodes) EXPECT_EQ(n.qso.memoNo, 0);
  closeLog(log);
  LogStore again = open();
  for (const auto& n : again.nodes) EXPECT_EQ(n.qso.memoNo, 0);
  EXPECT_TRUE(fs::exists(dir / "TEST.bak"));
}

TEST_F(LogFiles, CopyToBackupFolder) {
  LogStore log = open();
  EXPECT_EQ(copyToBackupDirectory(log, ""), BackupResult::kNoFolder);
  appendQso(log, qso("JA1AAA"));
  appendMemo(log, "memo");
  fs::create_directories(dir / "bak");
  ASSERT_EQ(copyToBackupDirectory(log, (dir / "bak").string() + "/"), BackupResult::kDone);
  EXPECT_EQ(bytesOf(dir / "bak" / "TEST.bin"), bytesOf(dir / "TEST.bin"));
  EXPECT_EQ(bytesOf(dir / "bak" / "TEST.mem"), bytesOf(dir / "TEST.mem"));
  EXPECT_EQ(copyToBackupDirectory(log, (dir / "missing").string() + "/"), BackupResult::kDiskError);
  EXPECT_EQ(bytesOf(dir / "TEST.bin").size(), kRecordSize);  // the working log is untouched
}

// A backup folder that is the log's own folder: the copy is the log itself, so nothing replaces the
// open log file and the QSOs logged after it still reach the file under the log's name.
TEST_F(LogFiles, BackupFolderThatIsTheLogFolderLeavesTheLogInPlace) {
  LogStore log = open();
  appendQso(log, qso("JA1AAA"));
  appendMemo(log, "memo");
  for (const std::string& bak : {dir.string() + "/", dir.string() + "/./"})
    EXPECT_EQ(copyToBackupDirectory(log, bak), BackupResult::kDone) << bak;
  appendQso(log, qso("JA1BBB"));
  EXPECT_EQ(fs::file_size(dir / "TEST.bin"), 2 * kRecordSize);
  EXPECT_EQ(readMemo(log, 1), "memo");
  closeLog(log);
  LogStore again = open();
  ASSERT_EQ(again.nodes.size(), 2u);
  EXPECT_EQ(callText(again.nodes[1]), "JA1BBB");
}

// Anything but a regular file under the log's or the memo file's name ends the start with the
// run-time error and its reason; nothing waits for a FIFO's writer or reads a device.
TEST_F(LogFiles, NonFilesUnderTheLogAndMemoNamesAreRuntimeErrorsWithTheReason) {
  struct Kind {
    const char* reason;
    std::function<void(const fs::path&)> make;
  };
  const Kind kinds[] = {
      {"a folder, not a file", [](const fs::path& p) { fs::create_directories(p); }},
      {"a FIFO, not a file", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a device, not a file", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
  };
  for (const char* file : {"TEST.bin", "TEST.mem"}) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(std::string(file) + ": " + kind.reason);
      fs::remove_all(dir);
      fs::create_directories(dir);
      kind.make(dir / file);
      LogStore log;
      log.files = &files;
      nameLog(log, "test", dir.string());
      try {
        if (openLog(log)) openMemoFile(log);
        ADD_FAILURE() << "no error";
      } catch (const RuntimeError& e) {
        EXPECT_NE(e.where.find(file), std::string::npos) << e.where;
        EXPECT_NE(e.where.find(kind.reason), std::string::npos) << e.where;
        EXPECT_GT(e.code, 0);
      }
      closeLog(log);
    }
  }
}

// What a rewrite killed half-way left: its temporaries, and (from before the rewrite kept the two
// names apart) a backup that is the log file itself. Both go when the next logger takes the log.
TEST_F(LogFiles, LeftoversOfAnInterruptedRewriteAreClearedAtStart) {
  {
    LogStore log = open();
    appendQso(log, qso("JA1AAA"));
    appendQso(log, qso("JA1BBB"));
    closeLog(log);
  }
  fs::create_hard_link(dir / "TEST.bin", dir / "TEST.bak");
  for (const char* tmp : {"TEST.bin.tmp", "TEST.bak.tmp", "TEST.mem.tmp"})
    std::ofstream(dir / tmp) << "half";
  LogStore log = open();
  EXPECT_EQ(log.nodes.size(), 2u);
  EXPECT_FALSE(fs::exists(dir / "TEST.bak")) << "the backup was the log itself";
  for (const char* tmp : {"TEST.bin.tmp", "TEST.bak.tmp", "TEST.mem.tmp"}) EXPECT_FALSE(fs::exists(dir / tmp)) << tmp;
  EXPECT_EQ(fs::hard_link_count(dir / "TEST.bin"), 1u);
  appendQso(log, qso("JA1CCC"));
  const std::string three = bytesOf(dir / "TEST.bin");
  rewriteLog(log);
  EXPECT_EQ(bytesOf(dir / "TEST.bak"), three);
  EXPECT_FALSE(fs::equivalent(dir / "TEST.bak", dir / "TEST.bin"));
}

// Rewrites killed at random moments: the log always holds every QSO, and after the next start the
// backup is never the log file under a second name and no temporary is left.
TEST_F(LogFiles, KilledRewritesNeverJoinTheLogAndItsBackup) {
  std::string expected;
  {
    LogStore log = open();
    for (int i = 0; i < 3000; ++i) appendQso(log, qso(("JA" + std::to_string(i)).c_str()));
    expected = bytesOf(dir / "TEST.bin");
    closeLog(log);
  }
  std::mt19937 random(20);
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE(trial);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      LogStore log;
      log.files = &files;
      nameLog(log, "test", dir.string());
      while (!openLog(log)) ::usleep(100);  // the parent's check may still hold the lock
      SerialCounters c;
      loadLog(log, c, 0);
      for (;;) rewriteLog(log);
    }
    ::usleep(2000 + random() % 20000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    LogStore log = open();
    EXPECT_EQ(bytesOf(dir / "TEST.bin"), expected);
    if (fs::exists(dir / "TEST.bak")) {
      EXPECT_FALSE(fs::equivalent(dir / "TEST.bak", dir / "TEST.bin"));
    }
    for (const char* tmp : {"TEST.bin.tmp", "TEST.bak.tmp"}) EXPECT_FALSE(fs::exists(dir / tmp)) << tmp;
    closeLog(log);
  }
}

// A log that is a symbolic link stays one: its target takes the QSOs before and after a rewrite.
TEST_F(LogFiles, SymbolicLinkLogIsRewrittenThroughTheLink) {
  fs::create_directories(dir / "store");
  fs::create_symlink("store/contest.bin", dir / "TEST.bin");
  LogStore log = open();
  appendQso(log, qso("JA1AAA"));
  rewriteLog(log);
  appendQso(log, qso("JA1BBB"));
  ASSERT_TRUE(fs::is_symlink(dir / "TEST.bin"));
  EXPECT_EQ(fs::file_size(dir / "store" / "contest.bin"), 2 * kRecordSize);
  EXPECT_EQ(fs::file_size(dir / "TEST.bak"), kRecordSize);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "store"), fs::directory_iterator()), 1)
      << "the temporary file was beside the target and is gone";
  closeLog(log);
  LogStore again = open();
  EXPECT_EQ(again.nodes.size(), 2u);
}

TEST_F(LogFiles, QsoIsInTheFileWhenTheLoggerIsKilledRightAfterIt) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LogStore log;
    log.files = &files;
    nameLog(log, "test", dir.string());
    if (!openLog(log)) ::_exit(3);
    SerialCounters c;
    loadLog(log, c, 0);
    appendQso(log, qso("JA1KIL"));
    ::raise(SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  LogStore log = open();
  ASSERT_EQ(log.nodes.size(), 1u);
  EXPECT_EQ(callText(log.nodes[0]), "JA1KIL");
}

TEST_F(LogFiles, UnreadableLogIsARuntimeError) {
  fs::create_directories(dir / "TEST.bin");  // a folder where the log should be
  LogStore log;
  log.files = &files;
  nameLog(log, "test", dir.string());
  EXPECT_THROW(openLog(log), RuntimeError);
}

// ---- Edit mode's changes: the file always holds exactly the nodes ----

std::vector<std::string> callsOfFile(const fs::path& p) {
  const std::string bytes = bytesOf(p);
  std::vector<std::string> calls;
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    QsoRecord q = decodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
    std::string call(q.call.data(), q.call.size());
    calls.push_back(call.substr(0, call.find(' ')));
  }
  return calls;
}

TEST_F(LogFiles, ChangeInPlaceRewritesOneRecordAndLeavesTheBackupAlone) {
  LogStore log = open();
  for (int i = 0; i < 10; ++i) appendQso(log, qso("JA1A" + std::to_string(i)));
  rewriteLog(log);  // a backup generation to compare with
  const std::string backup = bytesOf(dir / "TEST.bak");
  const std::string before = bytesOf(dir / "TEST.bin");
  QsoRecord changed = log.nodes[7].qso;
  setField(changed.exchange, "100110H");
  changeQso(log, 7, changed);
  const std::string after = bytesOf(dir / "TEST.bin");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 7 * kRecordSize), before.substr(0, 7 * kRecordSize));
  EXPECT_EQ(after.substr(8 * kRecordSize), before.substr(8 * kRecordSize));
  RecordBytes r = encodeRecord(changed);
  EXPECT_EQ(after.substr(7 * kRecordSize, kRecordSize), std::string(r.begin(), r.end()));
  EXPECT_EQ(bytesOf(dir / "TEST.bak"), backup);
  EXPECT_EQ(log.nodes[7].qso, changed);
  EXPECT_EQ(readLogRecords(log, 7, 1).at(0), changed);
  EXPECT_EQ(readLogRecords(log, 8, 5).size(), 2u) << "read stops at the end of the log";
  closeLog(log);
}

TEST_F(LogFiles, DeletingFirstLastAndOnlyKeepsFileAndNodesEqualWithoutABackup) {
  struct Case {
    int count;
    std::size_t k;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {3, 0, {"JA1B", "JA1C"}},
      {3, 2, {"JA1A", "JA1B"}},
      {3, 1, {"JA1A", "JA1C"}},
      {1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    fs::remove_all(dir);
    fs::create_directories(dir);
    LogStore log = open();
    for (int i = 0; i < c.count; ++i) appendQso(log, qso(std::string("JA1") + static_cast<char>('A' + i)));
    deleteQso(log, c.k);
    EXPECT_EQ(callsOfFile(dir / "TEST.bin"), c.left);
    ASSERT_EQ(log.nodes.size(), c.left.size());
    for (std::size_t i = 0; i < c.left.size(); ++i) EXPECT_EQ(callText(log.nodes[i]), c.left[i]);
    EXPECT_FALSE(fs::exists(dir / "TEST.bak")) << "a deletion makes no backup generation";
    appendQso(log, qso("JA1NEW"));  // the open file is the new one: the next QSO lands after the rest
    std::vector<std::string> expected = c.left;
    expected.push_back("JA1NEW");
    EXPECT_EQ(callsOfFile(dir / "TEST.bin"), expected);
    closeLog(log);
  }
}

TEST_F(LogFiles, InsertBeforeTheFirstMakesItRecordZeroAndTheBackupTheOldLog) {
  LogStore log = open();
  for (const char* call : {"JA1A", "JA1B"}) appendQso(log, qso(call));
  const std::string old = bytesOf(dir / "TEST.bin");
  insertQso(log, 0, qso("JA1NEW"));
  EXPECT_EQ(callsOfFile(dir / "TEST.bin"), (std::vector<std::string>{"JA1NEW", "JA1A", "JA1B"}));
  EXPECT_EQ(bytesOf(dir / "TEST.bak"), old);
  EXPECT_EQ(callText(log.nodes[0]), "JA1NEW");
  closeLog(log);
}

TEST_F(LogFiles, BandFromTheTenthOfThirtyMovesItAndTheLaterOnes) {
  LogStore log = open();
  for (int i = 0; i < 30; ++i) appendQso(log, qso("JA1Q" + std::to_string(i), 2));
  setBandFrom(log, 10, Band::k14);
  setModeFrom(log, 25, Mode::kCw);
  const std::string bytes = bytesOf(dir / "TEST.bin");
  ASSERT_EQ(bytes.size(), 30 * kRecordSize);
  for (std::size_t i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    QsoRecord q = decodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data() + i * kRecordSize));
    EXPECT_EQ(q.band, i < 10 ? 2 : 3);
    EXPECT_EQ(q.mode, i < 25 ? kModeSsb : kModeCw);
    EXPECT_EQ(log.nodes[i].qso, q);
  }
  closeLog(log);
}

// A logger killed at any moment of a deletion or an insertion leaves the old log or the new one,
// whole: the child deletes record 3 and inserts it back, again and again, until it is killed.
TEST_F(LogFiles, KilledDuringDeleteOrInsertLeavesOldOrNewLogWhole) {
  {
    LogStore log = open();
    for (int i = 0; i < 20000; ++i) storeNode(log.nodes.emplace_back(), qso("JA" + std::to_string(i)));
    rewriteLog(log);
    closeLog(log);
  }
  const std::string full = bytesOf(dir / "TEST.bin");
  const std::string without = full.substr(0, 3 * kRecordSize) + full.substr(4 * kRecordSize);
  const QsoRecord third = decodeRecord(reinterpret_cast<const std::uint8_t*>(full.data() + 3 * kRecordSize));
  std::mt19937 random(7);
  int seenFull = 0, seenWithout = 0;
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE(trial);
    const bool startFull = bytesOf(dir / "TEST.bin").size() == full.size();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      LogStore log;
      log.files = &files;
      nameLog(log, "test", dir.string());
      while (!openLog(log)) ::usleep(100);
      SerialCounters c;
      loadLog(log, c, 0);
      for (bool present = startFull;; present = !present) {
        if (present) deleteQso(log, 3);
        else insertQso(log, 3, third);
      }
    }
    ::usleep(1000 + random() % 40000);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    LogStore log = open();
    const std::string now = bytesOf(dir / "TEST.bin");
    EXPECT_TRUE(now == full || now == without) << "a log of " << now.size() << " bytes";
    seenFull += now == full;
    seenWithout += now == without;
    for (const char* tmp : {"TEST.bin.tmp", "TEST.bak.tmp"}) EXPECT_FALSE(fs::exists(dir / tmp)) << tmp;
    closeLog(log);
  }
  EXPECT_GT(seenFull, 0);
  EXPECT_GT(seenWithout, 0);
}

}  // namespace
}  // namespace tarn
