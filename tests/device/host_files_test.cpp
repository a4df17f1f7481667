#include "device/host_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

namespace tarn {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ino_t inode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

class HostFiles : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tarn_hf_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
  std::string path(const std::string& name) const { return (dir / name).string(); }
};

// Every kind of thing that can stand under a file's name: only a regular file is read, and nothing
// waits, not even a FIFO that a writer holds open without writing, nor /dev/zero that never ends.
TEST_F(HostFiles, WholeFileReadTakesOnlyRegularFilesAndNeverWaits) {
  put(dir / "TARN.CFG", "MYCALL JA1ZZZ\r\n");
  fs::create_directories(dir / "folder");
  ASSERT_EQ(::mkfifo(path("idle.fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(path("held.fifo").c_str(), 0600), 0);
  int writer = ::open(path("held.fifo").c_str(), O_RDWR);  // a writer that never writes
  ASSERT_GE(writer, 0);
  fs::create_symlink("/dev/zero", dir / "device");
  struct Case {
    const char* name;
    FileState state;
    int error;
    const char* problem;
  };
  for (const Case& c : {Case{"tarn.cfg", FileState::kRead, 0, ""},
                        Case{"missing", FileState::kMissing, ENOENT, nullptr},
                        Case{"folder", FileState::kNotAFile, EISDIR, "a folder, not a file"},
                        Case{"idle.fifo", FileState::kNotAFile, EINVAL, "a FIFO, not a file"},
                        Case{"held.fifo", FileState::kNotAFile, EINVAL, "a FIFO, not a file"},
                        Case{"device", FileState::kNotAFile, EINVAL, "a device, not a file"}}) {
    SCOPED_TRACE(c.name);
    FileRead r = readWholeFile(path(c.name));
    EXPECT_EQ(r.state, c.state);
    EXPECT_EQ(r.error, c.error);
    if (c.problem) {
      EXPECT_EQ(r.problem, c.problem);
    }
    EXPECT_EQ(r.bytes, c.state == FileState::kRead ? "MYCALL JA1ZZZ\r\n" : "");
  }
  EXPECT_EQ(readWholeFile(path("tarn.cfg")).path, path("TARN.CFG")) << "found without regard to case";
  ::close(writer);
}

TEST_F(HostFiles, ReplaceCreatesReplacesAndKeepsTheBackupGenerationApart) {
  const fs::path file = dir / "LOG.bin", backup = dir / "LOG.bak";
  ReplaceOptions withBackup;
  withBackup.backupPath = backup.string();
  ASSERT_TRUE(replaceFile(file.string(), [](FileSink& s) { s.write("first"); }, withBackup).ok);
  EXPECT_EQ(bytesOf(file), "first");
  EXPECT_FALSE(fs::exists(backup)) << "no old file, no backup";
  ASSERT_TRUE(replaceFile(file.string(), [](FileSink& s) { s.write("second"); }, withBackup).ok);
  ASSERT_TRUE(replaceFile(file.string(), [](FileSink& s) { s.write(std::string(200000, 'x')); }, withBackup).ok);
  EXPECT_EQ(bytesOf(file), std::string(200000, 'x')) << "content larger than the sink's buffer";
  EXPECT_EQ(bytesOf(backup), "second");
  EXPECT_NE(inode(file), inode(backup));
  EXPECT_EQ(fs::hard_link_count(file), 1u);
  EXPECT_EQ(fs::hard_link_count(backup), 1u);
  for (const char* leftover : {"LOG.bin.tmp", "LOG.bak.tmp"}) EXPECT_FALSE(fs::exists(dir / leftover)) << leftover;
}

// A failure in the content or in the folder leaves the old file and the old backup as they were.
TEST_F(HostFiles, FailedReplaceLeavesTheOldFilesAndNoTemporary) {
  const fs::path file = dir / "LOG.bin", backup = dir / "LOG.bak";
  put(file, "old");
  put(backup, "older");
  ReplaceOptions withBackup;
  withBackup.backupPath = backup.string();
  EXPECT_THROW(replaceFile(file.string(), [](FileSink& s) {
    s.write("half");
    throw std::runtime_error("writer failed");
  }, withBackup), std::runtime_error);
  ReplaceResult r = replaceFile((dir / "nofolder" / "LOG.bin").string(), [](FileSink& s) { s.write("x"); });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, ENOENT);
  EXPECT_NE(r.where.find("create"), std::string::npos) << r.where;
  EXPECT_EQ(bytesOf(file), "old");
  EXPECT_EQ(bytesOf(backup), "older");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// A file reached through a symbolic link is replaced where it lies: the link stays a link, the
// temporary file is written in the target's folder, and the backup is made of the target.
TEST_F(HostFiles, ReplaceFollowsASymbolicLinkToItsTarget) {
  fs::create_directories(dir / "real");
  put(dir / "real" / "store.bin", "old");
  fs::create_symlink("real/store.bin", dir / "LOG.bin");
  ReplaceOptions withBackup;
  withBackup.backupPath = path("LOG.bak");
  ReplaceResult r = replaceFile(path("LOG.bin"), [](FileSink& s) { s.write("new"); }, withBackup);
  ASSERT_TRUE(r.ok) << r.where;
  EXPECT_EQ(r.path, path("real/store.bin"));
  EXPECT_TRUE(fs::is_symlink(dir / "LOG.bin"));
  EXPECT_EQ(bytesOf(dir / "real" / "store.bin"), "new");
  EXPECT_EQ(bytesOf(dir / "LOG.bak"), "old");
  EXPECT_FALSE(fs::is_symlink(dir / "LOG.bak"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
}

// keepOpen hands over the new file locked: the lock of a running program never lapses.
TEST_F(HostFiles, KeptOpenFileIsLockedAndAppendable) {
  ReplaceOptions keep;
  keep.keepOpen = true;
  ReplaceResult r = replaceFile(path("LOG.bin"), [](FileSink& s) { s.write("abc"); }, keep);
  ASSERT_TRUE(r.ok);
  ASSERT_GE(r.fd, 0);
  int other = ::open(path("LOG.bin").c_str(), O_RDONLY);
  EXPECT_FALSE(lockExclusive(other));
  writeDurably(r.fd, 3, "def", 3, "LOG.bin");
  EXPECT_EQ(bytesOf(dir / "LOG.bin"), "abcdef");
  ::close(r.fd);
  EXPECT_TRUE(lockExclusive(other));
  ::close(other);
}

TEST(HostFileNames, TemporaryNamesFitAFileName) {
  EXPECT_EQ(temporaryName("LOG.bin"), "LOG.bin.tmp");
  EXPECT_EQ(temporaryName("/a/b/LOG.bak"), "/a/b/LOG.bak.tmp");
  const std::string longName(255, 'n');
  EXPECT_EQ(temporaryName("/x/" + longName), "/x/" + longName.substr(0, 251) + ".tmp");
  EXPECT_EQ(folderOf("LOG.bin"), ".");
  EXPECT_EQ(folderOf("/LOG.bin"), "/");
  EXPECT_EQ(folderOf("a/b/LOG.bin"), "a/b");
}

}  // namespace
}  // namespace tarn
