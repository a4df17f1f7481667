// A child process keys the record port and is then killed or crashes: the shutdown registry must
// have written "every line off" as the file's last line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <filesystem>

#include "device/key_port.h"
#include "device/shutdown.h"
#include "tests/device/record_reader.h"

namespace tarn {
namespace {

[[noreturn]] void keyThenDie(const std::string& path, int how) {
  auto open = openRecordKeyPort(path);
  if (!open.port) _exit(90);
  installShutdownHandlers();
  // Held the way the program holds it: alive until the process ends (never destroyed here).
  auto* reg = new ShutdownRegistration(registerKeyLinesOff(*open.port));
  if (!reg->registered()) _exit(93);
  if (open.port->write(0x09) != 0) _exit(91);
  if (how == SIGABRT) std::abort();  // a failed assertion while keyed
  if (how == 0) std::exit(3);  // exit() from deep inside, without unwinding the port
  raise(how);
  pause();
  _exit(92);
}

TEST(KeyLinesOff, EveryWayOutLeavesTheLinesOff) {
  for (int how : {SIGTERM, SIGINT, SIGHUP, SIGSEGV, SIGBUS, SIGABRT, 0}) {
    const std::string path = test::tempPath("lines_off_" + std::to_string(how));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) keyThenDie(path, how);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (how == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status)) << "signal " << how << " status " << status;
    }
    const auto changes = test::readRecordFile(path);
    ASSERT_EQ(changes.size(), 2u) << "signal " << how;
    EXPECT_EQ(changes[0].value, 0x09);
    EXPECT_EQ(changes[1].value, 0x00) << "signal " << how;
    EXPECT_GE(changes[1].at, changes[0].at);
    std::filesystem::remove(path);
  }
}

// The keyer thread goes on writing the port while the program ends through exit(): once the way
// out has dropped the lines, nothing may key them again before the process is gone.
TEST(KeyLinesOff, KeyerThreadStillWritingCannotKeyAgainAfterTheWayOut) {
  const std::string path = test::tempPath("lines_off_thread");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto open = openRecordKeyPort(path);
    if (!open.port) _exit(90);
    installShutdownHandlers();
    KeyPort* port = open.port.release();  // alive until the process ends
    auto* reg = new ShutdownRegistration(registerKeyLinesOff(*port));
    if (!reg->registered()) _exit(93);
    std::atomic<int> written{0};
    auto* keyer = new std::thread([port, &written] {  // never joined: runs until the process ends
      for (std::uint8_t v = 1;; v ^= 1) {
        port->write(v);
        ++written;
      }
    });
    while (written.load() < 1000) {
    }
    if (keyer->joinable()) std::exit(3);
    _exit(94);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  const auto changes = test::readRecordFile(path);
  ASSERT_GE(changes.size(), 2u);
  EXPECT_EQ(changes.back().value, 0x00);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace tarn
