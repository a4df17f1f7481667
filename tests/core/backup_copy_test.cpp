// The copy to the backup folder on the log store's copy thread (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/log_store.h"
#include "device/host_log_files.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

QsoRecord qso(int i) {
  QsoRecord q;
  setField(q.call, "JA" + std::to_string(i));
  setField(q.exchange, "1001");
  return q;
}

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BackupCopy : public ::testing::Test {
 protected:
  fs::path dir;
  std::string bak;
  HostLogFiles files;
  LogStore log;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tarn_bcopy_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "bak");
    bak = (dir / "bak").string() + "/";
    log.files = &files;
    nameLog(log, "test", dir.string());
    ASSERT_TRUE(openLog(log));
    SerialCounters c;
    loadLog(log, c, 0);
    openMemoFile(log);
  }
  void TearDown() override {
    closeLog(log);
    fs::remove_all(dir);
  }
};

// What is copied is the log and memo file as they stood when the copy was asked for, whatever is
// logged, noted or rewritten while it runs.
TEST_F(BackupCopy, CopiesTheFilesAsTheyStoodWhenAskedFor) {
  for (int i = 0; i < 3000; ++i) appendQso(log, qso(i));
  appendMemo(log, "first memo");
  const std::string records = bytesOf(dir / "TEST.bin");
  const std::string memos = bytesOf(dir / "TEST.mem");
  startBackupCopy(log, bak);
  for (int i = 3000; i < 3100; ++i) appendQso(log, qso(i));
  appendMemo(log, "second memo");
  rewriteLog(log);
  resetMemos(log);
  finishBackupCopy(log);
  EXPECT_EQ(bytesOf(dir / "bak" / "TEST.bin"), records);
  EXPECT_EQ(bytesOf(dir / "bak" / "TEST.mem"), memos);
  std::optional<BackupOutcome> o = takeBackupOutcome(log);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->result, BackupResult::kDone);
  EXPECT_FALSE(takeBackupOutcome(log).has_value()) << "an outcome is told once";
  EXPECT_FALSE(fs::exists(dir / "bak" / "TEST.bin.tmp"));
}

// Edit mode's changes while a copy runs: a record changed in place waits for the copy (it reads that
// very file), a deletion and an insertion replace the file; the copy keeps the log as it was asked for.
TEST_F(BackupCopy, EditModeChangesWhileACopyRunsLeaveTheCopyAsAskedFor) {
  for (int i = 0; i < 20000; ++i) storeNode(log.nodes.emplace_back(), qso(i));
  rewriteLog(log);
  const std::string records = bytesOf(dir / "TEST.bin");
  const std::string without = records.substr(0, 5 * kRecordSize) + records.substr(6 * kRecordSize);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    startBackupCopy(log, bak);
    QsoRecord changed = log.nodes[5].qso;
    setField(changed.exchange, "100110H");
    if (round == 0) changeQso(log, 5, changed);
    if (round == 1) deleteQso(log, 5);
    if (round == 2) insertQso(log, 5, qso(5));
    finishBackupCopy(log);
    EXPECT_EQ(bytesOf(dir / "bak" / "TEST.bin"), round == 2 ? without : records);
    if (round == 0) {
      changeQso(log, 5, qso(5));  // back as it was for the next round
      EXPECT_EQ(bytesOf(dir / "TEST.bin"), records);
    }
  }
  EXPECT_EQ(bytesOf(dir / "TEST.bin"), records) << "deleted and inserted back";
}

// Copies asked for while one runs give way to the newest: after the last request the backup folder
// holds every QSO logged before it, and nothing waits for the copy meanwhile.
TEST_F(BackupCopy, RequestsWhileACopyRunsEndWithTheNewest) {
  for (int i = 0; i < 2000; ++i) {
    appendQso(log, qso(i));
    if (i % 20 == 0) startBackupCopy(log, bak);
  }
  startBackupCopy(log, bak);
  finishBackupCopy(log);
  EXPECT_EQ(fs::file_size(dir / "bak" / "TEST.bin"), 2000 * kRecordSize);
  EXPECT_EQ(bytesOf(dir / "bak" / "TEST.bin"), bytesOf(dir / "TEST.bin"));
  ASSERT_TRUE(takeBackupOutcome(log).has_value());
}

TEST_F(BackupCopy, FailureComesBackWithItsErrorNumber) {
  appendQso(log, qso(1));
  startBackupCopy(log, (dir / "missing").string() + "/");
  finishBackupCopy(log);
  std::optional<BackupOutcome> o = takeBackupOutcome(log);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->result, BackupResult::kDiskError);
  EXPECT_EQ(o->error, ENOENT);
  EXPECT_EQ(fs::file_size(dir / "TEST.bin"), kRecordSize) << "the working log is untouched";
}

}  // namespace
}  // namespace tarn
