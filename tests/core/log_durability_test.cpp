// Every writer of the log and the memo file on a disk that fails: each call it makes (every write,
// sync, rename, link, removal and truncation) fails in turn with ENOSPC and with EIO, and the power is
// cut at it with the unsynced writes lost and torn. After each, and after the next start: the log on
// disk is the old one or the new one, the memo records the log points to are there, the backup copy
// is the old or the new one, nothing of a rewrite is left, and the writer told of the failure (the
// run-time error with the failed call's error number) unless it got round it and the new files stand.
// And once a writer has returned, a power cut takes nothing of what it wrote.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "core/log_store.h"
#include "failing_files.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

QsoRecord qso(std::string_view call, int points = 1, int memo = 0) {
  QsoRecord q;
  setField(q.call, call);
  setField(q.exchange, "1001");
  q.band = 2;
  q.points = static_cast<std::uint8_t>(points);
  q.memoNo = static_cast<std::int16_t>(memo);
  return q;
}

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files a writer can change, as they stand.
struct Files {
  std::string log, memo, backupLog, backupMemo;
};

struct Writer {
  const char* name;
  // Changes the writer makes in memory before it is called (what the rules settled, a memo's number).
  std::function<void(LogStore&)> prepare;
  // The writer; an outcome that is not kDone (the backup copy's) is its telling of a failure.
  std::function<std::optional<BackupOutcome>(LogStore&, const std::string& bak)> write;
  // Several records written in place with one sync: torn, each record is its old or its new self.
  bool recordsInPlace = false;
};

class LogDurability : public ::testing::Test {
 protected:
  fs::path dir, bak;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tarn_durable_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    bak = dir / "bak";
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string bakFolder() const { return bak.string() + "/"; }

  LogStore open(LogFiles& files) {
    LogStore log;
    log.files = &files;
    nameLog(log, "test", dir.string());
    EXPECT_TRUE(openLog(log));
    SerialCounters c;
    loadLog(log, c, 0);
    openMemoFile(log);
    return log;
  }

  // Six QSOs (the fifth with a memo), a backup generation, and a copy in the backup folder.
  void makeLog() {
    fs::remove_all(dir);
    fs::create_directories(bak);
    HostLogFiles host;
    LogStore log = open(host);
    appendMemo(log, "first memo");
    for (int i = 0; i < 6; ++i) appendQso(log, qso("JA1Q" + std::to_string(i), 1 + i % 2, i == 4 ? 1 : 0));
    rewriteLog(log);
    ASSERT_EQ(copyToBackupDirectory(log, bakFolder()), BackupResult::kDone);
    closeLog(log);
  }

  Files files() const {
    return {bytesOf(dir / "TEST.bin"), bytesOf(dir / "TEST.mem"), bytesOf(bak / "TEST.bin"), bytesOf(bak / "TEST.mem")};
  }

  // The next start on the host's files: what it finds and leaves.
  Files restart() {
    HostLogFiles host;
    LogStore log = open(host);
    removeBackupLeftovers(log, bakFolder());
    closeLog(log);
    return files();
  }

  // Runs the writer on a disk that behaves; the calls it made, by kind.
  std::map<FileCall, int> cleanRun(const Writer& w, Files& after) {
    makeLog();
    FailingLogFiles disk({dir.string(), bak.string()});
    LogStore log = open(disk.files);
    if (w.prepare) w.prepare(log);
    disk.calls.settle();
    const std::optional<BackupOutcome> outcome = w.write(log, bakFolder());
    EXPECT_TRUE(!outcome || outcome->result == BackupResult::kDone) << w.name;
    // The file holds what the log holds in memory, every record the writer changed or settled.
    std::string records;
    for (const LogNode& n : log.nodes) {
      const RecordBytes r = encodeRecord(n.qso);
      records.append(reinterpret_cast<const char*>(r.data()), r.size());
    }
    EXPECT_EQ(bytesOf(dir / "TEST.bin"), records) << "the file is not the log in memory";
    std::map<FileCall, int> counts;
    for (FileCall c : kFileCalls) counts[c] = disk.calls.count(c);
    closeLog(log);
    after = files();
    return counts;
  }

  static std::string wholeMemos(const std::string& memo) { return memo.substr(0, memo.size() / kMemoRecordSize * kMemoRecordSize); }

  // The log is the old or the new one; writes in place cut short leave each record old or new.
  static bool oldOrNewLog(const std::string& got, const Files& before, const Files& after, bool perRecord) {
    if (got == before.log || got == after.log) return true;
    if (!perRecord || (got.size() != before.log.size() && got.size() != after.log.size())) return false;
    for (std::size_t at = 0; at < got.size(); at += kRecordSize) {
      const std::string r = got.substr(at, kRecordSize);
      const bool old = at < before.log.size() && r == before.log.substr(at, kRecordSize);
      const bool fresh = at < after.log.size() && r == after.log.substr(at, kRecordSize);
      if (!old && !fresh) return false;
    }
    return true;
  }

  void check(const Files& got, const Files& before, const Files& after, bool perRecord) {
    EXPECT_TRUE(oldOrNewLog(got.log, before, after, perRecord)) << "the log is neither the old nor the new one";
    const std::string memos = wholeMemos(got.memo);
    EXPECT_TRUE(memos == wholeMemos(before.memo) || memos == wholeMemos(after.memo)) << "memo file";
    for (std::size_t at = 0; at + kRecordSize <= got.log.size(); at += kRecordSize) {
      const QsoRecord q = decodeRecord(reinterpret_cast<const std::uint8_t*>(got.log.data() + at));
      EXPECT_LE(q.memoNo * kMemoRecordSize, memos.size()) << "a QSO points past the memo file";
    }
    EXPECT_TRUE(got.backupLog == before.backupLog || got.backupLog == after.backupLog) << "backup copy of the log";
    EXPECT_TRUE(got.backupMemo == before.backupMemo || got.backupMemo == after.backupMemo) << "backup copy of the memos";
  }

  void leftNothingBehind() {
    for (const fs::path& folder : {dir, bak})
      for (const auto& e : fs::directory_iterator(folder))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    if (fs::exists(dir / "TEST.bak")) {
      EXPECT_FALSE(fs::equivalent(dir / "TEST.bak", dir / "TEST.bin")) << "the backup generation is the log";
    }
  }

  void runEveryFailure(const Writer& w) {
    SCOPED_TRACE(w.name);
    makeLog();
    const Files before = files();
    Files after;
    const std::map<FileCall, int> counts = cleanRun(w, after);
    ASSERT_FALSE(after.log == before.log && after.memo == before.memo && after.backupLog == before.backupLog &&
                 after.backupMemo == before.backupMemo)
        << "the writer changed nothing";
    // Once the writer has returned, what it wrote is on the disk.
    for (bool torn : {false, true}) {
      SCOPED_TRACE(torn ? "power cut after the writer, torn" : "power cut after the writer");
      makeLog();
      FailingLogFiles disk({dir.string(), bak.string()});
      LogStore log = open(disk.files);
      if (w.prepare) w.prepare(log);
      disk.calls.settle();
      w.write(log, bakFolder());
      finishBackupCopy(log);
      disk.calls.cutPowerNow(torn);
      closeLog(log);
      disk.calls.restoreImage();
      const Files started = restart();
      EXPECT_EQ(started.log, after.log);
      EXPECT_EQ(wholeMemos(started.memo), wholeMemos(after.memo));
      EXPECT_EQ(started.backupLog, after.backupLog);
      EXPECT_EQ(started.backupMemo, after.backupMemo);
    }
    enum class Mode { kNoSpace, kIoError, kPowerLost, kPowerTorn };
    for (const auto& [call, count] : counts) {
      for (int n = 1; n <= count; ++n) {
        for (Mode mode : {Mode::kNoSpace, Mode::kIoError, Mode::kPowerLost, Mode::kPowerTorn}) {
          SCOPED_TRACE(std::string(fileCallName(call)) + " " + std::to_string(n) + " of " + std::to_string(count) +
                       " mode " + std::to_string(static_cast<int>(mode)));
          makeLog();
          FailingLogFiles disk({dir.string(), bak.string()});
          LogStore log = open(disk.files);
          if (w.prepare) w.prepare(log);
          disk.calls.settle();
          const int error = mode == Mode::kNoSpace ? ENOSPC : EIO;
          if (mode == Mode::kNoSpace || mode == Mode::kIoError) disk.calls.failAt(call, n, error);
          else disk.calls.cutPowerAt(call, n, mode == Mode::kPowerTorn);
          std::optional<int> told;
          try {
            const std::optional<BackupOutcome> outcome = w.write(log, bakFolder());
            if (outcome && outcome->result != BackupResult::kDone) told = outcome->error;
          } catch (const RuntimeError& e) {
            told = e.code;
          }
          closeLog(log);
          ASSERT_TRUE(disk.calls.hit());
          if (told) {
            EXPECT_EQ(*told, error) << "the operator was told another error";
          }
          const bool cut = disk.calls.powerCut();
          if (!cut) {
            // The failure told, or got round and the new files stand.
            const Files now = files();
            if (told) check(now, before, after, w.recordsInPlace);
            else EXPECT_TRUE(now.log == after.log && now.memo == after.memo) << "not told, yet not the new files";
          } else {
            disk.calls.restoreImage();
          }
          const Files started = restart();
          // With the power lost, the writes since the sync are gone all together.
          check(started, before, after, w.recordsInPlace && mode != Mode::kPowerLost);
          // What the disk held once a writer returned stays there.
          if (!told && !cut) {
            EXPECT_EQ(started.log, after.log);
          }
          leftNothingBehind();
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
};

// A log, memo or set-aside file made new is named on the disk before anything points into it: a
// power cut right after its creation keeps it.
TEST_F(LogDurability, NewFilesOfALogAreNamedOnTheDisk) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  FailingLogFiles disk({dir.string()});
  disk.calls.settle();
  LogStore log;
  log.files = &disk.files;
  nameLog(log, "test", dir.string());
  ASSERT_TRUE(openLog(log));
  SerialCounters c;
  loadLog(log, c, 0);
  openMemoFile(log);
  disk.calls.cutPowerNow(false);
  closeLog(log);
  disk.calls.restoreImage();
  EXPECT_TRUE(fs::exists(dir / "TEST.bin"));
  EXPECT_TRUE(fs::exists(dir / "TEST.mem"));

  // A torn last record is kept aside in a new file before the log is cut back.
  {
    std::ofstream(dir / "TEST.bin", std::ios::binary) << std::string(kRecordSize + 10, 'x');
    disk.calls.settle();
    LogStore torn;
    torn.files = &disk.files;
    nameLog(torn, "test", dir.string());
    ASSERT_TRUE(openLog(torn));
    loadLog(torn, c, 0);
    disk.calls.cutPowerNow(false);
    closeLog(torn);
    disk.calls.restoreImage();
  }
  EXPECT_EQ(bytesOf(dir / "TEST.bin.partial"), std::string(10, 'x'));
  EXPECT_EQ(bytesOf(dir / "TEST.bin").size(), kRecordSize);
}

std::optional<BackupOutcome> done() { return std::nullopt; }

TEST_F(LogDurability, AppendsAndChangesInPlace) {
  const Writer writers[] = {
      {"append", {}, [](LogStore& log, const std::string&) { appendQso(log, qso("JA9NEW")); return done(); }},
      {"change in place", {},
       [](LogStore& log, const std::string&) { changeQso(log, 3, qso("JA9CHG", 2)); return done(); }},
      // The count-high partner's points settled by the QSO appended, in the same sync.
      {"append with the record it settles", [](LogStore& log) { log.nodes[2].qso.points = 0; },
       [](LogStore& log, const std::string&) {
         const std::size_t settled[] = {2};
         appendQso(log, qso("JA9NEW", 2), settled);
         return done();
       },
       true},
      // A change in place and the records the rules settled with it.
      {"change with the records it settles",
       [](LogStore& log) {
         storeNode(log.nodes[3], qso("JA9CHG", 2));
         log.nodes[1].qso.points = 0;
         log.nodes[5].qso.newMulti = 1;
       },
       [](LogStore& log, const std::string&) {
         const std::size_t records[] = {1, 3, 5};
         writeNodesInPlace(log, records);
         return done();
       },
       true},
  };
  for (const Writer& w : writers) runEveryFailure(w);
}

TEST_F(LogDurability, RewritesDeletesAndInserts) {
  const Writer writers[] = {
      {"full rewrite", [](LogStore& log) { log.nodes[0].qso.points = 9; },
       [](LogStore& log, const std::string&) { rewriteLog(log); return done(); }},
      {"delete, the later records settled",
       {},
       [](LogStore& log, const std::string&) {
         deleteQso(log, 2, [&log] { log.nodes[3].qso.points = 0; });
         return done();
       }},
      {"insert", {},
       [](LogStore& log, const std::string&) { insertQso(log, 1, qso("JA9INS")); return done(); }},
      {"band from a record", {},
       [](LogStore& log, const std::string&) { setBandFrom(log, 3, Band::k14); return done(); }},
  };
  for (const Writer& w : writers) runEveryFailure(w);
}

TEST_F(LogDurability, MemosAndBackupCopies) {
  const Writer writers[] = {
      // The memo editor's order: the memo reaches the disk before the QSO that points to it.
      {"memo", {},
       [](LogStore& log, const std::string&) {
         QsoRecord q = log.nodes[1].qso;
         q.memoNo = static_cast<std::int16_t>(appendMemo(log, "second memo"));
         changeQso(log, 1, q);
         return done();
       }},
      {"memo reset", {}, [](LogStore& log, const std::string&) { resetMemos(log); return done(); }},
      {"backup copy", [](LogStore& log) { appendQso(log, qso("JA9BAK")); },
       [](LogStore& log, const std::string& bak) {
         int error = 0;
         const BackupResult r = copyToBackupDirectory(log, bak, &error);
         return std::optional<BackupOutcome>(BackupOutcome{r, error});
       }},
      {"backup copy beside the operator", [](LogStore& log) { appendQso(log, qso("JA9BAK")); },
       [](LogStore& log, const std::string& bak) {
         startBackupCopy(log, bak);
         finishBackupCopy(log);
         return takeBackupOutcome(log);
       }},
  };
  for (const Writer& w : writers) runEveryFailure(w);
}

}  // namespace
}  // namespace tarn
