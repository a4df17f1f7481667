// The real program waiting for the operator: wake-ups and CPU of each thread while tarn waits at the
// entry line (keyer idle, the serial line open on a pty and silent) and while a CQ loop runs, and the
// main thread's work from a typed key to its echo on the screen, with a 100,000-QSO log. tarn runs on a pseudo-terminal (80 x 25,
// TERM=xterm-256color) whose other side this program plays; the figures come from /proc (context
// switches per thread, schedstat run time in ns).
//
//   idle_bench [seconds per phase (default 30)] [keys (default 200)] [tarn switches, e.g. -CL]
// TARN_BINARY names another tarn to measure (an older build, for comparison).
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/synthetic_log.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kQsos = 100000;

struct ThreadSample {
  long long switches = 0;  // voluntary + involuntary context switches: each is one wake-up
  long long runNs = 0;     // time on a CPU
};

// Every thread of pid: tid -> sample.
std::map<int, ThreadSample> sample(pid_t pid) {
  std::map<int, ThreadSample> out;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(tasks, ec)) {
    const int tid = std::atoi(entry.path().filename().c_str());
    ThreadSample s;
    std::ifstream status(entry.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        s.switches += std::atoll(line.substr(line.find(':') + 1).c_str());
    }
    std::ifstream(entry.path() / "schedstat") >> s.runNs;
    out[tid] = s;
  }
  return out;
}

// The terminal side: drains tarn's output, answers the keyboard probe, notes when bytes came.
struct Terminal {
  int master = -1;
  std::atomic<bool> stop{false};
  std::atomic<long long> bytes{0};
  std::atomic<long long> lastByteNs{0};
  std::mutex textMutex;
  std::string text;  // everything seen (for the start-up waits)
  std::thread reader;

  static long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  }
  void start() {
    reader = std::thread([this] {
      while (!stop) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        char buf[8192];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        lastByteNs = nowNs();
        bytes += n;
        std::lock_guard<std::mutex> lock(textMutex);
        text.append(buf, static_cast<std::size_t>(n));
        if (const auto at = text.find("\x1b[c"); at != std::string::npos) {
          (void)!write(master, "\x1b[?62;c", 7);  // the primary device attributes answer
          text.replace(at, 3, "...");
        }
      }
    });
  }
  bool waitFor(const std::string& what, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      {
        std::lock_guard<std::mutex> lock(textMutex);
        if (text.find(what) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Waits until no byte has come for quietMs.
  void settle(int quietMs) {
    while (nowNs() - lastByteNs < quietMs * 1'000'000LL) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void type(const std::string& keys) { (void)!write(master, keys.data(), keys.size()); }
};

// Wake-ups per second and CPU share of each thread over `seconds` of waiting.
void reportPhase(const char* name, pid_t pid, int seconds) {
  const auto before = sample(pid);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const auto after = sample(pid);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  long long switches = 0, runNs = 0;
  for (const auto& [tid, s] : after) {
    const auto b = before.count(tid) ? before.at(tid) : ThreadSample{};
    const long long sw = s.switches - b.switches, ns = s.runNs - b.runNs;
    switches += sw;
    runNs += ns;
    std::printf("  %-28s thread %-6d %s: %6.2f wake-ups/s  %.4f %% of a core\n", name, tid,
                tid == pid ? "(main) " : "(other)", sw / wall, 100.0 * ns / (wall * 1e9));
  }
  std::printf("  %-28s all threads  : %6.2f wake-ups/s  %.4f %% of a core (%.0f s)\n", name, switches / wall,
              100.0 * runNs / (wall * 1e9), wall);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  const int keys = argc > 2 ? std::atoi(argv[2]) : 200;
  const char* other = std::getenv("TARN_BINARY");
  const std::string tarn = other != nullptr && *other != 0 ? other : std::string(TARN_BIN_DIR) + "/tarn";
  std::vector<std::string> switches(argv + std::min(argc, 3), argv + argc);
  const fs::path dir = fs::temp_directory_path() / ("tarn_idle_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The serial line: the slave of a pty pair whose master this program holds (nothing is sent on it).
  int lineMaster = -1, lineSlave = -1;
  char lineName[128] = "";
  if (openpty(&lineMaster, &lineSlave, lineName, nullptr, nullptr) != 0) return 1;
  close(lineSlave);
  std::ofstream(dir / "tarn.cfg") << "MYCALL JA1ZZZ\r\nCITY 100104\r\nUNDEFMULTI ON\r\nWPM 30\r\nAUDIO OFF\r\n"
                                  << "F1_A CQ TEST $M\r\nKEYPORT record:" << (dir / "keys.rec").string() << "\r\n"
                                  << "COMPORT " << lineName << "\r\nBAUD 38400\r\n";
  tarn::bench::writeSyntheticLog(dir / "BIG.bin", kQsos);

  Terminal term;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  const pid_t pid = forkpty(&term.master, nullptr, nullptr, &ws);
  if (pid < 0) return 1;
  if (pid == 0) {
    close(lineMaster);
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    std::vector<char*> args{const_cast<char*>(tarn.c_str())};
    for (std::string& a : switches) args.push_back(a.data());
    args.push_back(const_cast<char*>("BIG"));
    args.push_back(nullptr);
    execv(tarn.c_str(), args.data());
    _exit(127);
  }
  term.start();
  int status = 0;
  if (!term.waitFor("August 20,1999", 30)) {
    std::fprintf(stderr, "idle_bench: the title box did not come\n");
    status = 1;
  } else {
    term.type("\r");  // closes the title box: the entry line waits
    term.settle(1000);
    std::string shown;
    for (const std::string& a : switches) shown += " " + a;
    std::printf("%s%s at the entry line, %d QSOs in the log, keyer idle, serial line %s open (38400):\n", tarn.c_str(),
                shown.c_str(), kQsos, lineName);
    reportPhase("waiting at the entry line", pid, seconds);

    // Key to screen: a call character typed, then BS, each to its echo; the main thread's CPU time
    // between the key and the screen settled is the key's work.
    std::vector<double> workUs, latencyUs;
    for (int i = 0; i < keys; ++i) {
      const long long runBefore = sample(pid)[pid].runNs;
      const long long bytesBefore = term.bytes;
      const auto t0 = Clock::now();
      term.type(i % 2 == 0 ? "j" : "\x7f");
      while (term.bytes == bytesBefore && Clock::now() - t0 < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      latencyUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      term.settle(20);
      workUs.push_back((sample(pid)[pid].runNs - runBefore) / 1e3);
    }
    std::sort(workUs.begin(), workUs.end());
    std::sort(latencyUs.begin(), latencyUs.end());
    auto at = [](const std::vector<double>& v, double q) { return v[static_cast<std::size_t>(q * (v.size() - 1))]; };
    std::printf("key to screen at %d QSOs (%d keys): main thread work median %.0f us, 90%% %.0f us, max %.0f us;"
                " first byte on the terminal after median %.0f us, max %.0f us\n",
                kQsos, keys, at(workUs, 0.5), at(workUs, 0.9), workUs.back(), at(latencyUs, 0.5), latencyUs.back());

    term.type("Z");  // the command z (CAPS on): the CQ loop
    term.settle(300);
    std::printf("while the CQ loop runs (message 1 repeated, LOOP 2.0 s):\n");
    reportPhase("CQ loop", pid, seconds);
    term.type("\x1b");
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  term.stop = true;
  term.reader.join();
  close(term.master);
  close(lineMaster);
  fs::remove_all(dir);
  return status;
}
