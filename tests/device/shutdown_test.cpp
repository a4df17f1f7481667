// The undo registry: reverse order, key lines before the terminal, each action once; and in a
// child process, every way out (signals, a crash, exit) runs the actions and ends as it should.
#include "device/shutdown.h"

#include "base/runtime_error.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarn {
namespace {

std::string* trail = nullptr;  // the in-process test's record of what ran

void note(void* context) { *trail += static_cast<const char*>(context); }

TEST(Shutdown, ActionsRunInReverseKeyLinesFirstOnce) {
  std::string ran;
  trail = &ran;
  const int a = registerShutdownAction(ShutdownTier::terminal, note, const_cast<char*>("a"));
  const int b = registerShutdownAction(ShutdownTier::keyLines, note, const_cast<char*>("b"));
  const int c = registerShutdownAction(ShutdownTier::terminal, note, const_cast<char*>("c"));
  const int gone = registerShutdownAction(ShutdownTier::terminal, note, const_cast<char*>("x"));
  const int d = registerShutdownAction(ShutdownTier::keyLines, note, const_cast<char*>("d"));
  unregisterShutdownAction(gone);
  runShutdownActions();
  EXPECT_EQ(ran, "dbca");
  runShutdownActions();
  EXPECT_EQ(ran, "dbca") << "an action runs once";
  for (int id : {a, b, c, d}) unregisterShutdownAction(id);
  {
    ShutdownRegistration scoped(ShutdownTier::terminal, note, const_cast<char*>("s"));
    EXPECT_TRUE(scoped.registered());
  }
  runShutdownActions();
  EXPECT_EQ(ran, "dbca") << "a released registration does not run";
  trail = nullptr;
}

TEST(Shutdown, RegistryFullIsReportedNotOverrun) {
  std::string ran;
  trail = &ran;
  std::vector<int> ids;
  for (int i = 0; i < 70; ++i) ids.push_back(registerShutdownAction(ShutdownTier::terminal, note, const_cast<char*>("")));
  EXPECT_NE(ids[63], 0);
  EXPECT_EQ(ids[64], 0);
  for (int id : ids) unregisterShutdownAction(id);
  const int reused = registerShutdownAction(ShutdownTier::terminal, note, const_cast<char*>(""));
  EXPECT_NE(reused, 0) << "slots are reused";
  unregisterShutdownAction(reused);
  trail = nullptr;
}

// The child's actions write to this pipe: async-signal-safe, as real actions must be.
int markerFd = -1;
void writeMarker(void* context) {
  const char* text = static_cast<const char*>(context);
  [[maybe_unused]] auto n = write(markerFd, text, 1);
}

struct ChildResult {
  int status = 0;
  std::string markers;
};

template <typename Body>
ChildResult runChild(Body body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    markerFd = fds[1];
    installShutdownHandlers();
    registerShutdownAction(ShutdownTier::terminal, writeMarker, const_cast<char*>("T"));
    registerShutdownAction(ShutdownTier::keyLines, writeMarker, const_cast<char*>("K"));
    body();
    _exit(99);  // the body should not come back
  }
  close(fds[1]);
  ChildResult result;
  char buffer[16];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.markers.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  waitpid(pid, &result.status, 0);
  return result;
}

TEST(Shutdown, SignalsRunTheActionsAndEndTheProcess) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    const ChildResult result = runChild([signal] { raise(signal); });
    EXPECT_EQ(result.markers, "KT") << strsignal(signal);
    ASSERT_TRUE(WIFSIGNALED(result.status)) << strsignal(signal);
    EXPECT_EQ(WTERMSIG(result.status), signal);
  }
}

TEST(Shutdown, ARealCrashAndAnAbortRunTheActions) {
  ChildResult crash = runChild([] {
    // A store to a page that may not be touched: a real fault, which no sanitizer reports first.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
  });
  EXPECT_EQ(crash.markers, "KT");
  EXPECT_TRUE(WIFSIGNALED(crash.status));
  ChildResult aborted = runChild([] { std::abort(); });
  EXPECT_EQ(aborted.markers, "KT");
  EXPECT_TRUE(WIFSIGNALED(aborted.status) && WTERMSIG(aborted.status) == SIGABRT);
}

TEST(Shutdown, ExitAndTheRuntimeErrorPathRunTheActionsOnce) {
  const ChildResult exited = runChild([] { std::exit(3); });
  EXPECT_EQ(exited.markers, "KT");
  ASSERT_TRUE(WIFEXITED(exited.status));
  EXPECT_EQ(WEXITSTATUS(exited.status), 3);

  // What app/main does with a RuntimeError: undo, report, exit with its code.
  const ChildResult failed = runChild([] {
    try {
      errno = ENOSPC;
      throwRuntimeError("write tarn.bin");
    } catch (const RuntimeError& error) {
      runShutdownActions();
      std::exit(runtimeExitCode(error));
    }
  });
  EXPECT_EQ(failed.markers, "KT") << "the atexit hook does not run them a second time";
  ASSERT_TRUE(WIFEXITED(failed.status));
  EXPECT_EQ(WEXITSTATUS(failed.status), ENOSPC);
}

TEST(RuntimeError, TextAndExitCode) {
  EXPECT_EQ(runtimeErrorText(RuntimeError{28, "write tarn.bin"}),
            "Runtime error 28 at write tarn.bin (no space left on device)");
  EXPECT_EQ(runtimeErrorText(RuntimeError{30, "open ROLOG.bin"}),
            "Runtime error 30 at open ROLOG.bin (read-only file system)");
  EXPECT_EQ(runtimeExitCode(RuntimeError{12, "allocate"}), 12);
  EXPECT_EQ(runtimeExitCode(RuntimeError{0, "x"}), 255);
  EXPECT_EQ(runtimeExitCode(RuntimeError{300, "x"}), 255);
  errno = 0;
  try {
    throwRuntimeError("rename tarn.bak");
    FAIL();
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code, EIO) << "a failure without errno still ends with an error";
    EXPECT_EQ(error.where, "rename tarn.bak");
  }
}

}  // namespace
}  // namespace tarn
