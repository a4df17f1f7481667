// Figures of the logging core. Run: logging_bench [folder] (default: a scratch folder under TMPDIR).
//   process    the real tarn started on a pseudo-terminal with the same log, until the title box
//              has reached the terminal (it answers the terminal probe at once, as terminals do)
//   start-up   reading tarn.cfg and starting up on a 100,000-QSO log with the full multiplier list (the
//              contest rules replay the log) up to the first key wait (the title box) and up to the
//              entry line's first key wait; the pauses that let the operator read the start-up
//              messages (800 ms log file, 1 s multiplier list) are skipped here
//   append     one QSO written and fdatasync'ed, p50 / p99 over 2,000 appends
//   per key    the entry line's work for one key, 100,000 QSOs loaded, no duplicate or exchange checks
//   memory     heap bytes per logged QSO after loading 100,000
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "core/entry_line.h"
#include "core/log_store.h"
#include "core/main_loop.h"
#include "core/contest_rules.h"
#include "core/startup.h"
#include "core/tarn.h"
#include "device/clock.h"
#include "device/host_files.h"
#include "device/scripted_keys.h"
#include "bench/synthetic_log.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kQsos = 100000;

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Keys for the start-up: records when each key is asked for; RETURN for the title box, then stops.
struct StartKeys : tarn::KeyInput {
  std::vector<Clock::time_point> asked;
  std::optional<tarn::KeyEvent> nextKey(int timeoutMs) override {
    if (timeoutMs == 0) return std::nullopt;  // a poll, not a wait
    asked.push_back(Clock::now());
    if (asked.size() > 1) throw std::runtime_error("stop");
    tarn::KeyEvent e;
    e.code = tarn::key::enter;
    return e;
  }
  bool reportsModifiers() const override { return true; }
};

struct Rig {
  tarn::TextScreen screen;
  tarn::Keyboard keyboard;
  tarn::FakeClock clock;
  tarn::Tarn t;
  explicit Rig(tarn::KeyInput* input) {
    screen.sleepMs = [](std::uint32_t) {};
    keyboard.input = input;
    t.screen = &screen;
    t.keyboard = &keyboard;
    t.clock = &clock;
    tarn::addCoreEntryCommands(t.entryCommands);
  }
};

// Starts `tarn BIG` in `dir` on a pseudo-terminal; milliseconds until the title box is on it.
double processStartMs(const std::string& tarn, const fs::path& dir) {
  int master = -1;
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  auto start = Clock::now();
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    execl(tarn.c_str(), tarn.c_str(), "BIG", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  double ms = -1;
  while (ms < 0 && us(Clock::now() - start) < 10e6) {
    struct pollfd p {master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<std::size_t>(n));
    if (seen.find("\x1b[c") != std::string::npos) {
      (void)!write(master, "\x1b[?62;c", 7);  // the primary device attributes answer
      seen.replace(seen.find("\x1b[c"), 3, "...");
    }
    if (seen.find("August 20,1999") != std::string::npos) ms = us(Clock::now() - start) / 1000;
  }
  if (ms < 0 && std::getenv("TARN_BENCH_DEBUG")) std::fwrite(seen.data(), 1, seen.size(), stderr);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / ("tarn_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "tarn.cfg") << "MYCALL JA1ZZZ\r\nCITY 100104\r\nF1_A CQ TEST $M\r\nWPM 30\r\n";
  tarn::bench::writeSyntheticLog(dir / "BIG.bin", kQsos);
  // The start-up figures are taken with the full multiplier list, part of the optional test data.
  const fs::path fullList = fs::path(TARN_SHARED_DATA) / "ACAG.DAT";
  const bool haveList = fs::exists(fullList);
  if (haveList) {
    fs::copy_file(fullList, dir / "ACAG.DAT", fs::copy_options::overwrite_existing);
  } else {
    std::printf("start-up figures: skipped: they need the full JARL multiplier list %s (optional test data, "
                "not here)\n", fullList.c_str());
  }

  // Start-up.
  if (haveList) {
    StartKeys keys;
    Rig rig(&keys);
    // The multiplier list is loaded and the log replayed, as in tarn.
    tarn::ListRules rules(rig.t);
    tarn::StatusScreen display(rig.t);
    rig.t.parts.rules = &rules;
    rig.t.parts.display = &display;
    rig.t.parts.lifecycle.loadDataFiles.push_back({"multiplier list", [&] {
      tarn::FileRead list = tarn::readWholeFile(rig.t.settings.dat);
      tarn::loadMultiplierListAtStart(rig.t, {list.state == tarn::FileState::kRead, list.bytes, list.problem});
    }});
    tarn::addCheckCommands(rig.t.entryCommands);
    fs::path back = fs::current_path();
    fs::current_path(dir);
    auto start = Clock::now();
    tarn::readConfiguration(rig.t.settings, tarn::readWholeFile((dir / "tarn.cfg").string()).bytes, "", {});
    std::vector<std::string> args{"big"};
    try {
      tarn::startLogging(rig.t, args);
      tarn::runMainLoop(rig.t);
    } catch (const std::runtime_error&) {
    }
    std::printf("start-up with the contest rules, 100,000 QSOs: %.1f ms to the title box's key wait, %.1f ms to the entry line's\n",
                us(keys.asked.at(0) - start) / 1000, us(keys.asked.at(1) - start) / 1000);
    tarn::closeLog(rig.t.log);
    fs::current_path(back);
  }

  // The real program on a pseudo-terminal.
  {
    std::string tarn = (fs::path(argv[0]).parent_path() / "tarn").string();
    if (haveList && fs::exists(tarn)) {
      // The log-file message's 800 ms pause is part of this figure.
      std::vector<double> runs;
      for (int i = 0; i < 5; ++i) runs.push_back(processStartMs(tarn, dir));
      std::sort(runs.begin(), runs.end());
      std::printf("process start-up, 100,000 QSOs: %.0f ms to the title box on the terminal (median of 5, "
                  "including the pauses that let the operator read the start-up messages)\n", runs[2]);
    }
  }

  // Memory per QSO.
  {
    tarn::LogStore log;
    tarn::nameLog(log, "big", dir.string());
    tarn::openLog(log);
    tarn::SerialCounters counters;
    struct mallinfo2 before = mallinfo2();
    tarn::loadLog(log, counters, 0);
    struct mallinfo2 after = mallinfo2();
    double perQso = static_cast<double>(after.uordblks - before.uordblks) / static_cast<double>(log.nodes.size());
    std::printf("memory: %.1f heap bytes per logged QSO (LogNode %zu bytes, %zu QSOs)\n", perQso,
                sizeof(tarn::LogNode), log.nodes.size());

    // Entry line work per key, with the 100,000 QSOs loaded.
    tarn::ScriptedKeys keys;
    Rig rig(&keys);
    rig.t.log = std::move(log);
    const int rounds = 2000;
    for (int i = 0; i < rounds; ++i) {
      for (char ch : std::string("JA1ABC")) keys.push(tarn::characterKey(ch));
      keys.push({tarn::key::bs, tarn::key::ctrlA, tarn::key::b, tarn::key::m, tarn::key::ctrlE, tarn::key::right,
                 tarn::key::ctrlW, tarn::key::enter});
    }
    const int perRound = 14;
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
      rig.t.entry.callCursor = 1;
      tarn::editCall(rig.t, rig.t.logging.currentQso);
    }
    double perKey = us(Clock::now() - start) / (rounds * perRound);
    std::printf("entry line: %.2f us per key (%d keys, 100,000 QSOs loaded, checks not included)\n", perKey,
                rounds * perRound);
    tarn::closeLog(rig.t.log);
  }

  // One append with fdatasync.
  {
    tarn::LogStore log;
    tarn::nameLog(log, "append", dir.string());
    tarn::openLog(log);
    tarn::SerialCounters counters;
    tarn::loadLog(log, counters, 0);
    tarn::QsoRecord q;
    tarn::setField(q.call, "JA1ABC");
    std::vector<double> times;
    for (int i = 0; i < 2000; ++i) {
      auto start = Clock::now();
      tarn::appendQso(log, q);
      times.push_back(us(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    std::printf("append with fdatasync: p50 %.0f us, p99 %.0f us (2,000 appends, folder %s)\n",
                times[times.size() / 2], times[times.size() * 99 / 100], dir.c_str());
    tarn::closeLog(log);
  }
  if (argc <= 1) fs::remove_all(dir);
  return 0;
}
