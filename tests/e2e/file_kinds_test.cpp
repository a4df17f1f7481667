// A folder, a FIFO or a device under the name of any file tarn or TXTLOG reads: the program says
// which file and why, and ends with its failure code; it never waits for a FIFO's writer nor reads a
// device without end. tarn runs on a pseudo-terminal, TXTLOG with piped input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/tmux_harness.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kTimeout = std::chrono::seconds(15);

struct ProgramRun {
  int code = -1;     // exit code; -1 when it did not end in time (killed)
  std::string out;   // everything written to the terminal or the pipes
};

// tarn in `dir` on an 80 x 25 pseudo-terminal that answers the terminal probe as a terminal would.
ProgramRun runTarn(const fs::path& dir, const std::vector<std::string>& args) {
  int master = -1;
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return {};
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("BAK");
    std::vector<char*> argv{const_cast<char*>(TARN_BIN_DIR "/tarn")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ProgramRun r;
  const auto start = Clock::now();
  bool ended = false;
  while (Clock::now() - start < kTimeout) {
    struct pollfd p {master, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        r.out.append(buf, static_cast<std::size_t>(n));
        if (auto at = r.out.find("\x1b[c"); at != std::string::npos) {
          (void)!write(master, "\x1b[?62;c", 7);  // the primary device attributes answer
          r.out.replace(at, 3, "<probe>");
        }
      }
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  // What was written just before the end.
  for (;;) {
    struct pollfd p {master, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, static_cast<std::size_t>(n));
  }
  close(master);
  return r;
}

// TXTLOG in `dir` with the answers piped in.
ProgramRun runTxtlog(const fs::path& dir, const std::string& args, const std::string& input) {
  std::ofstream(dir / ".stdin") << input;
  const std::string cmd = "cd '" + dir.string() + "' && timeout -s KILL 15 '" TARN_BIN_DIR "/TXTLOG' " + args +
                          " < .stdin > .stdout 2>&1";
  int status = std::system(cmd.c_str());
  ProgramRun r;
  r.code = WIFEXITED(status) && WEXITSTATUS(status) != 137 ? WEXITSTATUS(status) : -1;
  std::ifstream in(dir / ".stdout", std::ios::binary);
  r.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

enum class Program { kTarn, kTxtlog };
enum class Kind { kFolder, kFifo, kDevice };

struct Case {
  Program program;
  const char* file;     // the name the program reads
  Kind kind;
  int code;             // expected exit code
  std::string message;  // expected in the output, before the reason
};

const char* reasonOf(Kind k) {
  switch (k) {
    case Kind::kFolder: return "a folder, not a file";
    case Kind::kFifo: return "a FIFO, not a file";
    case Kind::kDevice: return "a device, not a file";
  }
  return "";
}

std::string nameOf(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::string(info.param.program == Program::kTarn ? "tarn_" : "TXTLOG_") + info.param.file +
                     "_" + (info.param.kind == Kind::kFolder ? "folder" : info.param.kind == Kind::kFifo ? "fifo" : "device");
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << (c.program == Program::kTarn ? "tarn " : "TXTLOG ") << c.file << " as " << reasonOf(c.kind);
}

class FileKinds : public ::testing::TestWithParam<Case> {};

TEST_P(FileKinds, AreNamedWithTheReasonAndNeverHang) {
  const Case& c = GetParam();
  const fs::path dir = e2e::makeScratchDir("tarn_file_kinds");
  // Everything the program needs, as a regular file, before one of them is replaced.
  std::ofstream(dir / "tarn.cfg") << "MYCALL JA1ZZZ\r\nCITY 100110\r\nDAT ACAG.DAT\r\n";
  std::ofstream(dir / "ACAG.DAT") << "ACAG list\r\n100110     Meguro\r\nend of file\r\n";
  std::ofstream(dir / "tarn.cod") << "; no custom signs\r\n";
  std::ofstream(dir / "tarn.op") << "TARO\r\n";
  std::ofstream(dir / "LOG1.BIN") << std::string(56, ' ');
  std::ofstream(dir / "LOG1.MEM") << "";
  fs::remove(dir / c.file);
  switch (c.kind) {
    case Kind::kFolder: fs::create_directories(dir / c.file); break;
    case Kind::kFifo: ASSERT_EQ(mkfifo((dir / c.file).c_str(), 0600), 0); break;
    case Kind::kDevice: fs::create_symlink("/dev/zero", dir / c.file); break;
  }

  const ProgramRun r = c.program == Program::kTarn ? runTarn(dir, {"LOG1"}) : runTxtlog(dir, "LOG1", "100110\n");
  ASSERT_NE(r.code, -1) << "did not end within 15 s:\n" << r.out;
  EXPECT_EQ(r.code, c.code) << r.out;
  const std::string expected = c.message + reasonOf(c.kind);
  EXPECT_NE(r.out.find(expected), std::string::npos) << "expected \"" << expected << "\" in:\n" << r.out;
  if (c.program == Program::kTxtlog) {
    EXPECT_FALSE(fs::exists(dir / "LOG1.TXT")) << "no listing from unreadable input";
  }
  fs::remove_all(dir);
}

std::vector<Case> cases() {
  std::vector<Case> all;
  for (Kind k : {Kind::kFolder, Kind::kFifo, Kind::kDevice}) {
    const int runtime = k == Kind::kFolder ? EISDIR : EINVAL;
    const std::string error = "Runtime error " + std::to_string(runtime) + " at ";
    all.push_back({Program::kTarn, "tarn.cfg", k, 1, "tarn.cfg が読めません ("});
    all.push_back({Program::kTarn, "tarn.cod", k, 1, "tarn.cod が読めません ("});
    all.push_back({Program::kTarn, "ACAG.DAT", k, 1, "ACAG.DAT が読めません ("});
    all.push_back({Program::kTarn, "LOG1.BIN", k, runtime, error + "open LOG1.BIN: "});
    all.push_back({Program::kTarn, "LOG1.MEM", k, runtime, error + "open LOG1.MEM: "});
    all.push_back({Program::kTxtlog, "tarn.cfg", k, 1, "TARN.CFG が読めません ("});
    all.push_back({Program::kTxtlog, "tarn.op", k, runtime, error + "read tarn.op: "});
    all.push_back({Program::kTxtlog, "LOG1.BIN", k, runtime, error + "read LOG1.BIN: "});
    all.push_back({Program::kTxtlog, "LOG1.MEM", k, runtime, error + "read LOG1.MEM: "});
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(EveryFileRead, FileKinds, ::testing::ValuesIn(cases()), nameOf);

}  // namespace
}  // namespace tarn
