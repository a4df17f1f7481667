// The run position's real logger killed with SIGKILL at random moments while QSOs are typed into it
// as fast as its terminal takes them, started again each time on the same folder, beside a second real
// logger of the station: at the end every QSO of the run position's log is in the other position's
// files exactly once and nothing else of it is, and the run position's own log holds whole records
// only, each a QSO that was typed, in the order typed, none lost between two that were kept.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/qso_record.h"
#include "tests/e2e/tmux_harness.h"
#include "tests/mosquitto_broker.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::kTarn;
using e2e::TmuxSession;

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The calls of a log file's records in file order; false when the file ends in a part of a record.
bool callsOf(const fs::path& file, std::vector<std::string>& calls, std::vector<std::string>* exchanges = nullptr) {
  const std::string bytes = readBytes(file);
  calls.clear();
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    const QsoRecord q = decodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
    calls.push_back(callText(q));
    if (exchanges) exchanges->push_back(exchangeText(q));
  }
  return bytes.size() % kRecordSize == 0;
}

// JA1AAA, JA1AAB, ...: a call of its own for every QSO typed.
std::string callNumber(int n) {
  std::string call = "JA1AAA";
  for (int i = 5; i >= 3 && n > 0; --i, n /= 26) call[static_cast<std::size_t>(i)] = static_cast<char>('A' + n % 26);
  return call;
}

// The logger's process in the session's pane (the pane's shell runs it as its child); 0 until it runs.
int loggerPid(TmuxSession& s, std::chrono::milliseconds limit = 10s) {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (const int pid = s.programPid(); pid > 0) return pid;
    if (Clock::now() >= end) return 0;
    std::this_thread::sleep_for(10ms);
  }
}

// Waits for the title box and closes it.
bool startLogging(TmuxSession& s) {
  if (!s.waitForText("August 20,1999", 20s)) return false;
  s.sendKey("Enter");
  return s.waitForTextGone("August 20,1999", 20s);
}

TEST(StationKillSession, RunPositionKilledWhileLoggingLosesNothingAndDoublesNothing) {
  if (mosquittoProgram().empty()) GTEST_SKIP() << "mosquitto is not installed (scripts/setup.sh installs it)";
  MosquittoBroker broker;
  ASSERT_TRUE(broker.start());
  const std::string root = e2e::makeScratchDir("tarn_e2e_kill");
  auto position = [&](const std::string& name) {
    const std::string dir = root + "/" + name;
    fs::create_directories(dir);
    e2e::writeExampleStation(dir, "100110", e2e::StationList::kExample,
                             "NET " + broker.url() + "\r\nNETNAME " + name + "\r\n");
    return dir;
  };
  const std::string runDir = position("RUN"), multDir = position("MULT");
  e2e::TmuxOptions o;
  o.workingDir = multDir;
  TmuxSession mult(kTarn, {"log"}, o);  // its start goes on beside the first run's
  o.workingDir = runDir;

  std::mt19937 random(27);
  std::vector<std::vector<std::string>> typed;  // the calls typed in each run, in order
  int next = 0;
  for (int round = 0; round < 7; ++round) {
    TmuxSession run(kTarn, {"log"}, o);
    if (round == 0) {
      ASSERT_TRUE(startLogging(mult)) << mult.lastCapture();
    }
    typed.emplace_back();
    if (round == 2) {
      // Killed while it starts: loading its log, aligning its identities with it, bringing its link
      // up (the title box taken by a key typed ahead).
      const int pid = loggerPid(run);
      ASSERT_GT(pid, 0);
      ASSERT_TRUE(run.waitForText("contest logger", 20s)) << run.lastCapture();
      run.sendKey("Enter");
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1200)(random)));
      ASSERT_EQ(::kill(pid, SIGKILL), 0);
    } else {
      ASSERT_TRUE(startLogging(run)) << "run " << round << "\n" << run.lastCapture();
      const int pid = loggerPid(run);
      ASSERT_GT(pid, 0);
      // The kill comes from elsewhere while the keys go in, wherever the logger is in a QSO.
      const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 900)(random));
      std::atomic<bool> killed{false};
      std::thread killer([&] {
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        killed = true;
      });
      while (!killed) {
        const std::string call = callNumber(next++);
        typed.back().push_back(call);
        // Lower case as typed: a capital letter is a command key.
        std::string lower = call;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return std::tolower(c); });
        int sent = 0;
        run.tmux({"send-keys", "-t", "main", lower, "Space", "100110h", "Enter"}, &sent);
        if (sent != 0) typed.back().pop_back();  // tmux did not take it: never typed
      }
      killer.join();
    }
    const std::optional<int> status = run.waitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "the killed logger did not end";
    EXPECT_EQ(*status, 128 + SIGKILL);
    // Whole records only, as the kill left them (the next start would put a torn end aside).
    std::vector<std::string> calls;
    ASSERT_TRUE(callsOf(runDir + "/LOG.bin", calls))
        << "run " << round << " left a torn record (" << fs::file_size(runDir + "/LOG.bin") << " bytes)";
  }

  // The run position's log: whole records, each typed, each run's a beginning of what it was typed.
  std::vector<std::string> logged, exchanges;
  ASSERT_TRUE(callsOf(runDir + "/LOG.bin", logged, &exchanges));
  for (const std::string& e : exchanges) EXPECT_EQ(e, "100110H");
  {
    // Each run's QSOs follow the last run's, a beginning of what was typed into it: a QSO lost between
    // two kept, or one kept twice, stops the walk short of the log's end.
    std::size_t at = 0;
    std::string kept;
    for (const std::vector<std::string>& calls : typed) {
      std::size_t k = 0;
      while (at < logged.size() && k < calls.size() && logged[at] == calls[k]) ++at, ++k;
      kept += " " + std::to_string(k) + "/" + std::to_string(calls.size());
    }
    ASSERT_EQ(at, logged.size()) << "record " << at << " (" << logged[at] << ") is not the next QSO typed; "
                                 << "kept of each run:" << kept;
  }
  ASSERT_GE(logged.size(), 20u) << "too few QSOs were logged to test anything";

  // Started once more, it sends what the broker lacks; the other position ends with each QSO once.
  TmuxSession last(kTarn, {"log"}, o);
  ASSERT_TRUE(startLogging(last)) << last.lastCapture();
  std::vector<std::string> expected = logged, held;
  std::sort(expected.begin(), expected.end());
  const auto end = Clock::now() + 30s;
  bool same = false;
  while (!same && Clock::now() < end) {
    // Whole records once it is done (a batch may be half written while it is read).
    const bool whole = callsOf(multDir + "/LOG+RUN.bin", held);
    std::sort(held.begin(), held.end());
    same = whole && held == expected;
    if (!same) std::this_thread::sleep_for(50ms);
  }
  std::vector<std::string> doubled;
  for (std::size_t i = 1; i < held.size(); ++i)
    if (held[i] == held[i - 1]) doubled.push_back(held[i]);
  std::vector<std::string> missing;
  std::set_difference(expected.begin(), expected.end(), held.begin(), held.end(), std::back_inserter(missing));
  ASSERT_TRUE(same) << "RUN logged " << expected.size() << ", MULT holds " << held.size() << "; missing "
                    << missing.size() << " (first " << (missing.empty() ? "-" : missing[0]) << "), doubled "
                    << doubled.size() << " (first " << (doubled.empty() ? "-" : doubled[0]) << ")";
  // The other position counts them all: its status table's total.
  const std::string total = std::to_string(logged.size());
  EXPECT_TRUE(mult.waitForText("Total QSOs    :" + std::string(13 - total.size(), ' ') + total, 10s))
      << mult.lastCapture();
  fs::remove_all(root);
}

}  // namespace
}  // namespace tarn

