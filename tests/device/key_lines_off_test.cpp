// A child process keys the record port and is then killed or crashes: the shutdown registry must
// have written "every line off" as the file's last line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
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
  if (how == SIGPIPE) std::exit(4);  // ignored: the program goes on
  pause();
  _exit(92);
}

TEST(KeyLinesOff, EveryWayOutLeavesTheLinesOff) {
  // Every signal whose default action ends the process, the crash signals, abort() and exit().
  for (int how : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
                  SIGPWR, SIGXCPU, SIGXFSZ, SIGSTKFLT, SIGTRAP, SIGSYS, SIGRTMIN, SIGRTMAX, SIGSEGV,
                  SIGBUS, SIGABRT, 0, SIGPIPE}) {
    const std::string path = test::tempPath("lines_off_" + std::to_string(how));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) keyThenDie(path, how);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (how == 0 || how == SIGPIPE) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (how ? 4 : 3)) << how << " status " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == how) << "signal " << how << " status " << status;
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

// The lines of a record file once the guard has had time to append (at most 5 s).
std::vector<test::PortChange> settledRecord(const std::string& path, std::uint8_t lastValue) {
  std::vector<test::PortChange> changes;
  for (int i = 0; i < 500; ++i) {
    changes = test::readRecordFile(path);
    if (!changes.empty() && changes.back().value == lastValue) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return changes;
}

// SIGKILL runs no handler: the key port's guard process sees its pipe close and drops the lines.
TEST(KeyLinesOff, TheGuardDropsTheLinesWhenTheProgramIsKilled) {
  const std::string path = test::tempPath("lines_off_kill");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    auto open = openRecordKeyPort(path);
    if (!open.port) _exit(90);
    installShutdownHandlers();
    auto* reg = new ShutdownRegistration(registerKeyLinesOff(*open.port));
    if (!reg->registered() || open.port->write(0x09) != 0) _exit(91);
    open.port.release();  // keyed until the process is killed
    [[maybe_unused]] auto r = write(ready[1], "k", 1);
    for (;;) pause();
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  const auto changes = settledRecord(path, 0x00);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].value, 0x09);
  EXPECT_EQ(changes[1].value, 0x00) << "the guard did not drop the lines";
  EXPECT_GE(changes[1].at, changes[0].at);
  std::filesystem::remove(path);
}

std::atomic<int> slowActionState{0};  // 1 while the slow action runs, 2 once it has finished
int slowActionPipe = -1;

void slowLinesOff(void*) {
  slowActionState.store(1);
  [[maybe_unused]] auto r = write(slowActionPipe, "S", 1);
  timespec start{}, now{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  do clock_gettime(CLOCK_MONOTONIC, &now);
  while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < 100000000L);
  r = write(slowActionPipe, "E", 1);
  slowActionState.store(2);
}

// A second terminating signal, on another thread, while the first one's handler is still dropping
// the lines: the second way out waits for the first, so the process never ends with the lines on.
TEST(KeyLinesOff, ASecondSignalOnAnotherThreadWaitsForTheLinesToBeDropped) {
  int trail[2];
  ASSERT_EQ(pipe(trail), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(trail[0]);
    slowActionPipe = trail[1];
    installShutdownHandlers();
    if (registerShutdownAction(ShutdownTier::keyLines, slowLinesOff, nullptr) == 0) _exit(93);
    std::thread other([] {
      while (slowActionState.load() != 1) {
      }
      raise(SIGUSR1);  // this thread's own signal, while the main thread's handler runs
    });
    raise(SIGTERM);
    other.join();
    _exit(92);
  }
  close(trail[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status)) << status;
  std::string seen;
  char buf[8];
  for (ssize_t n; (n = read(trail[0], buf, sizeof buf)) > 0;) seen.append(buf, static_cast<std::size_t>(n));
  close(trail[0]);
  EXPECT_EQ(seen, "SE") << "the process ended before the lines were dropped";
}

// A way out that interrupts the record port between writing its line and remembering the value
// still writes "every line off" after it: the keyer thread is signalled while it writes.
TEST(KeyLinesOff, ASignalToTheThreadWritingTheRecordStillEndsWithTheLinesOff) {
  for (int round = 0; round < 20; ++round) {
    const std::string path = test::tempPath("lines_off_race_" + std::to_string(round));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto open = openRecordKeyPort(path);
      if (!open.port) _exit(90);
      installShutdownHandlers();
      KeyPort* port = open.port.release();
      auto* reg = new ShutdownRegistration(registerKeyLinesOff(*port));
      if (!reg->registered()) _exit(93);
      std::atomic<int> written{0};
      std::thread writer([port, &written] {
        for (std::uint8_t v = 0x09;; v ^= 0x09) {
          port->write(v);
          ++written;
        }
      });
      while (written.load() < 200 + round * 37) {
      }
      pthread_kill(writer.native_handle(), SIGTERM);
      writer.join();
      _exit(94);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    const auto changes = test::readRecordFile(path);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().value, 0x00) << "round " << round;
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace tarn
