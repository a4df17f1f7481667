// Figures of the logging core. Run: logging_bench [folder] (default: a scratch folder under TMPDIR).
//   process    the real tarn started on a pseudo-terminal with the same log, until the title box
//              has reached the terminal (it answers the terminal probe at once, as terminals do); and
//              the CPU of the whole process started on a 12,000-QSO log until its entry line is on the
//              terminal, AUDIO OFF and AUDIO ON
//   start-up   reading tarn.cfg and starting up on a 100,000-QSO log with the full multiplier list (the
//              contest rules replay the log) up to the first key wait (the title box) and up to the
//              entry line's first key wait; the pauses that let the operator read the start-up
//              messages (800 ms log file, 1 s multiplier list) are skipped here
//   append     one QSO written and fdatasync'ed, p50 / p99 over 2,000 appends
//   per key    the entry line's work for one key, 100,000 QSOs loaded, no duplicate or exchange checks
//   memory     heap bytes per logged QSO after loading 100,000; and the real tarn on a pseudo-terminal
//              with 100,000, 300,000 and 1,000,000 QSOs: resident memory per QSO at the title box's key
//              wait and at the peak of a whole run to the exit (the exit rewrite included), each less
//              the same figure of a run on an empty log
//   backup     the key path with 1,000,000 QSOs and SAVE 1: the longest time the entry line spent on
//              one key while the copy to the backup folder runs beside it, over 100 QSOs; and the copy
//              itself, as the operator waited for it before it ran beside him
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <stdexcept>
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
#include "tools/super_check.h"
#include "core/tarn.h"
#include "device/host_clock.h"
#include "device/host_files.h"
#include "device/host_log_files.h"
#include "device/scripted_keys.h"
#include "bench/synthetic_log.h"
#include "core/main_menu.h"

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
  tarn::HostLogFiles files;
  tarn::Tarn t;
  explicit Rig(tarn::KeyInput* input) {
    screen.sleepMs = [](std::uint32_t) {};
    keyboard.input = input;
    t.screen = &screen;
    t.keyboard = &keyboard;
    t.clock = &clock;
    t.log.files = &files;
    tarn::addCoreEntryCommands(t.entryCommands);
  }
};

// Starts `tarn NAME` in `dir` on an 80 x 25 pseudo-terminal whose far end is `master`; the child's pid,
// -1 when no terminal could be made. The backup folder of the environment is not used.
pid_t startOnPty(const std::string& tarn, const fs::path& dir, const char* name, int& master) {
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("BAK");
    execl(tarn.c_str(), tarn.c_str(), name, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Adds what the program wrote within `waitMs` to `seen`, answering the terminal's device attributes
// question; false once the program closed the terminal.
bool readPty(int master, std::string& seen, int waitMs) {
  struct pollfd p {master, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return true;
  char buf[4096];
  const ssize_t n = read(master, buf, sizeof buf);
  if (n <= 0) return false;
  seen.append(buf, static_cast<std::size_t>(n));
  if (const auto at = seen.find("\x1b[c"); at != std::string::npos) {
    (void)!write(master, "\x1b[?62;c", 7);  // the primary device attributes answer
    seen.replace(at, 3, "...");
  }
  return true;
}

// Starts `tarn BIG` in `dir` on a pseudo-terminal; milliseconds until the title box is on it.
double processStartMs(const std::string& tarn, const fs::path& dir) {
  int master = -1;
  auto start = Clock::now();
  const pid_t pid = startOnPty(tarn, dir, "BIG", master);
  if (pid < 0) return -1;
  std::string seen;
  double ms = -1;
  while (ms < 0 && us(Clock::now() - start) < 10e6) {
    if (!readPty(master, seen, 100)) break;
    // Only changed cells are sent, so the blank inside "August 20,1999" may come as a cursor move.
    if (seen.find("20,1999") != std::string::npos) ms = us(Clock::now() - start) / 1000;
  }
  if (ms < 0 && std::getenv("TARN_BENCH_DEBUG")) std::fwrite(seen.data(), 1, seen.size(), stderr);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  return ms;
}

// Starts `tarn BIG` in `dir` on a pseudo-terminal, closes the title box and ends it (SIGKILL) once the
// entry line is on the terminal: the CPU (user + system, every thread) the whole process spent, in
// ms; -1 when it did not get there.
double processStartCpuMs(const std::string& tarn, const fs::path& dir) {
  int master = -1;
  const pid_t pid = startOnPty(tarn, dir, "BIG", master);
  if (pid < 0) return -1;
  const auto start = Clock::now();
  std::string seen;
  bool titleBox = false, entryLine = false;
  while (!entryLine && us(Clock::now() - start) < 20e6) {
    if (!readPty(master, seen, 100)) break;
    if (!titleBox && seen.find("20,1999") != std::string::npos) {
      titleBox = true;
      seen.clear();
      (void)!write(master, "\r", 1);
    } else if (titleBox && seen.find("\x1b[23;") != std::string::npos) {  // the entry line, row 23, drawn
      entryLine = true;
    }
  }
  kill(pid, SIGKILL);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  close(master);
  if (!entryLine) return -1;
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Resident memory of a process in kB (VmRSS), -1 when unknown.
long residentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

struct RunMemory {
  long firstWaitKb = -1;  // resident at the title box's key wait
  long peakKb = -1;       // the peak of the whole run: getrusage of the ended process, or the highest
                          // resident figure sampled every 50 ms, whichever is higher
};

// Runs `tarn NAME` in `dir` on a pseudo-terminal: at the title box the resident memory is read, then
// RETURN, GRPH X and a key end the program through the exit rewrite.
RunMemory runMemory(const std::string& tarn, const fs::path& dir, const std::string& name) {
  RunMemory m;
  int master = -1;
  const pid_t pid = startOnPty(tarn, dir, name.c_str(), master);
  if (pid < 0) return m;
  std::string seen;
  int step = 0;
  const auto start = Clock::now();
  auto asked = start;
  long sampledPeakKb = -1;  // the kernel's high-water mark is kept lazily: the samples back it up
  while (us(Clock::now() - start) < 120e6) {
    if (!readPty(master, seen, 50)) {  // the program closed the terminal: it is ending
      int status = 0;
      struct rusage ru {};
      if (wait4(pid, &status, 0, &ru) == pid) m.peakKb = std::max<long>(ru.ru_maxrss, sampledPeakKb);
      close(master);
      return m;
    }
    if (step == 0 && seen.find("20,1999") != std::string::npos) {
      m.firstWaitKb = residentKb(pid);
      (void)!write(master, "\r", 1);
      step = 1;
      seen.clear();
      asked = Clock::now();
    } else if (step == 1 && us(Clock::now() - asked) > 500e3) {
      (void)!write(master, "\x1bx", 2);  // GRPH X: the exit question
      step = 2;
      seen.clear();
    } else if (step == 2 && seen.find("ESC") != std::string::npos) {
      (void)!write(master, "y", 1);
      step = 3;
    }
    sampledPeakKb = std::max(sampledPeakKb, residentKb(pid));
    int status = 0;
    struct rusage ru {};
    if (wait4(pid, &status, WNOHANG, &ru) == pid) {
      m.peakKb = std::max<long>(ru.ru_maxrss, sampledPeakKb);
      close(master);
      return m;
    }
  }
  if (std::getenv("TARN_BENCH_DEBUG")) std::fprintf(stderr, "step %d: %s\n", step, seen.c_str());
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  return m;
}

// The entry line's keys for the backup figure: the time of every key wait that follows a key.
struct TimedKeys : tarn::KeyInput {
  std::deque<tarn::KeyEvent> keys;
  void push(tarn::KeyCode code) {
    tarn::KeyEvent e;
    e.code = code;
    keys.push_back(e);
  }
  std::vector<double> workUs;  // from the return of one key to the wait for the next
  Clock::time_point returned{};
  std::optional<tarn::KeyEvent> nextKey(int timeoutMs) override {
    if (timeoutMs == 0) return std::nullopt;
    if (returned != Clock::time_point{}) workUs.push_back(us(Clock::now() - returned));
    if (keys.empty()) throw std::runtime_error("done");
    tarn::KeyEvent e = keys.front();
    keys.pop_front();
    returned = Clock::now();
    return e;
  }
  bool reportsModifiers() const override { return true; }
};

// Memory per QSO of the real program at 100,000, 300,000 and 1,000,000 QSOs.
void memoryFigures(const std::string& tarn, const fs::path& dir) {
  const RunMemory empty = runMemory(tarn, dir, "EMPTY");
  if (empty.firstWaitKb < 0 || empty.peakKb < 0) {
    std::printf("memory per QSO: the empty run did not finish\n");
    return;
  }
  for (int count : {100000, 300000, 1000000}) {
    const std::string name = "MEM" + std::to_string(count);
    tarn::bench::writeSyntheticLog(dir / (name + ".bin"), count);
    const RunMemory m = runMemory(tarn, dir, name);
    if (m.firstWaitKb < 0 || m.peakKb < 0) {
      std::printf("memory per QSO, %d QSOs: the run did not finish\n", count);
      continue;
    }
    std::printf("memory per QSO, %7d QSOs: %.1f bytes at the first key wait, %.1f bytes at the peak of the whole "
                "run (resident %ld kB and peak %ld kB, less %ld kB and %ld kB of an empty log)\n",
                count, (m.firstWaitKb - empty.firstWaitKb) * 1024.0 / count, (m.peakKb - empty.peakKb) * 1024.0 / count,
                m.firstWaitKb, m.peakKb, empty.firstWaitKb, empty.peakKb);
    fs::remove(dir / (name + ".bin"));
    fs::remove(dir / (name + ".bak"));
  }
}

// The entry line with 1,000,000 QSOs and SAVE 1: how long one key's work takes while the copies to the
// backup folder run beside it.
void backupFigures(const fs::path& dir) {
  constexpr int kBig = 1000000;
  tarn::bench::writeSyntheticLog(dir / "SAVE1.bin", kBig);
  fs::create_directories(dir / "bak");
  TimedKeys keys;
  Rig rig(&keys);
  rig.t.log.folder = dir.string();
  rig.t.settings.save = 1;
  rig.t.settings.bak = (dir / "bak").string() + "/";
  tarn::nameLog(rig.t.log, "save1", dir.string());
  tarn::openLog(rig.t.log);
  tarn::loadLog(rig.t.log, rig.t.logging.serials, 0);
  tarn::openMemoFile(rig.t.log);

  // The copy as the operator waited for it before it ran beside him.
  auto start = Clock::now();
  tarn::copyToBackupDirectory(rig.t.log, rig.t.settings.bak);
  const double syncMs = us(Clock::now() - start) / 1000;

  constexpr int kLogged = 100;
  int serial = 0;
  auto queueQsos = [&] {
    for (int i = 0; i < kLogged; ++i, ++serial) {
      for (char ch : "JH" + std::to_string(1000 + serial)) keys.push(tarn::characterKey(ch));
      keys.push(tarn::characterKey(' '));
      for (char ch : std::string("100110")) keys.push(tarn::characterKey(ch));
      keys.push(tarn::key::enter);
    }
  };
  // SAVE 1 as bookQso runs it, timed apart: the copy's own part of the key path (the snapshot and the
  // hand-over to the copy thread) and the rest of the booking (the append's fdatasync above all). The
  // same QSOs are first logged without the copy, for the booking's times on this disk alone.
  rig.t.settings.save = 0;
  auto logQsos = [&](bool copy, std::vector<double>& bookUs, std::vector<double>& copyUs) {
    queueQsos();
    keys.workUs.clear();
    keys.returned = {};
    try {
      for (;;) {
        tarn::prepareQso(rig.t);
        tarn::entryCycle(rig.t, rig.t.logging.currentQso);
        auto booked = Clock::now();
        tarn::bookQso(rig.t);
        auto copied = Clock::now();
        if (copy) tarn::backupFolderCopy(rig.t);
        auto done = Clock::now();
        bookUs.push_back(us(copied - booked));
        copyUs.push_back(us(done - copied));
      }
    } catch (const std::runtime_error&) {
    }
    tarn::finishBackupCopy(rig.t.log);
    std::sort(bookUs.begin(), bookUs.end());
    std::sort(copyUs.begin(), copyUs.end());
    std::sort(keys.workUs.begin(), keys.workUs.end());
  };
  std::vector<double> aloneBook, aloneCopy, bookUs, copyUs;
  logQsos(false, aloneBook, aloneCopy);
  logQsos(true, bookUs, copyUs);
  const std::vector<double>& work = keys.workUs;
  std::printf("backup copy, 1,000,000 QSOs, SAVE 1, %d QSOs (%zu keys): starting the copy p50 %.3f ms, longest "
              "%.3f ms; every key's work p99 %.2f ms, longest %.2f ms (the RETURN that books: append with "
              "fdatasync p50 %.2f ms, longest %.2f ms; without the copy p50 %.2f ms, longest %.2f ms); the copy "
              "made on the entry line's path took %.0f ms\n",
              kLogged, work.size(), copyUs[copyUs.size() / 2] / 1000, copyUs.back() / 1000,
              work[work.size() * 99 / 100] / 1000, work.back() / 1000, bookUs[bookUs.size() / 2] / 1000,
              bookUs.back() / 1000, aloneBook[aloneBook.size() / 2] / 1000, aloneBook.back() / 1000, syncMs);
  tarn::closeLog(rig.t.log);
  fs::remove_all(dir / "bak");
  fs::remove(dir / "SAVE1.bin");
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / ("tarn_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // With the real super check partial file when it is there (optional test data), loaded at start-up.
  const fs::path scp = fs::path(TARN_SHARED_DATA) / "MASTER.SCP";
  const bool haveScp = fs::exists(scp);
  if (haveScp) fs::copy_file(scp, dir / "MASTER.SCP", fs::copy_options::overwrite_existing);
  std::printf("start-up figures %s the super check partial file MASTER.SCP\n", haveScp ? "with" : "without (absent)");
  std::ofstream(dir / "tarn.cfg") << "MYCALL JA1ZZZ\r\nCITY 100104\r\nF1_A CQ TEST $M\r\nWPM 30\r\n"
                                  << (haveScp ? "SPC MASTER.SCP\r\n" : "");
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
    tarn::ScpList scpList;
    rig.t.parts.lifecycle.loadDataFiles.push_back({"super check partial list", [&] {
      tarn::FileRead file = tarn::readWholeFile(rig.t.settings.spc);
      if (file.state == tarn::FileState::kRead) scpList = tarn::loadScpList(file.bytes);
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
    std::string tarn = fs::absolute(fs::path(argv[0]).parent_path() / "tarn").string();
    if (haveList && fs::exists(tarn)) {
      // The log-file message's 800 ms pause is part of this figure.
      std::vector<double> runs;
      for (int i = 0; i < 5; ++i) runs.push_back(processStartMs(tarn, dir));
      std::sort(runs.begin(), runs.end());
      std::printf("process start-up, 100,000 QSOs: %.0f ms to the title box on the terminal (median of 5, "
                  "including the pauses that let the operator read the start-up messages)\n", runs[2]);
    }
    // The CPU of a whole start-up at 12,000 QSOs, without and with the sound output (AUDIO ON loads
    // the sound library and opens the default device); no setting here uses the rig.
    if (haveList && fs::exists(tarn)) {
      const fs::path small = dir / "start_cpu";
      for (const char* audio : {"OFF", "ON"}) {
        fs::create_directories(small);
        fs::copy_file(dir / "ACAG.DAT", small / "ACAG.DAT", fs::copy_options::overwrite_existing);
        std::ofstream(small / "tarn.cfg") << "MYCALL JA1ZZZ\r\nCITY 100104\r\nF1_A CQ TEST $M\r\nWPM 30\r\nAUDIO " << audio
                                          << "\r\n";
        std::vector<double> runs;
        for (int i = 0; i < 9; ++i) {
          fs::remove(small / "BIG.bak");
          tarn::bench::writeSyntheticLog(small / "BIG.bin", 12000);
          runs.push_back(processStartCpuMs(tarn, small));
        }
        std::sort(runs.begin(), runs.end());
        std::printf("process start-up CPU, 12,000 QSOs, AUDIO %s: %.2f ms to the entry line (user + system of the whole "
                    "process, median of 9, goal <= 5 ms)\n", audio, runs[4]);
      }
      fs::remove_all(small);
    }
  }

  // Memory per QSO.
  {
    tarn::HostLogFiles logFiles;
    tarn::LogStore log;
    log.files = &logFiles;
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
    tarn::HostLogFiles logFiles;
    tarn::LogStore log;
    log.files = &logFiles;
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
  backupFigures(dir);
  const std::string tarn = fs::absolute(fs::path(argv[0]).parent_path() / "tarn").string();
  if (fs::exists(tarn)) {
    // Without the full list a small one serves: the figure is the log's.
    if (!haveList) std::ofstream(dir / "ACAG.DAT") << "list\r\n100110     Meguro\r\nend of file\r\n";
    memoryFigures(tarn, dir);
  }
  if (argc <= 1) fs::remove_all(dir);
  return 0;
}
