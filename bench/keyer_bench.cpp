// The keyer thread on the tick grid: how far each key-line change lands from its ideal time.
//
// Sends a message (60 characters by default) through the record: key port with the real keyer
// thread and compares every recorded change with the time the state machine gives it in virtual
// time (grid tick x 300 us from the keyer start, moved by the late wake-ups the thread absorbed,
// which it reports). Also measures the keyer thread's CPU while sending and while idle. Run it
// pinned and with or without load, e.g.
//   taskset -c 0,1 bench/keyer_bench --wpm 35 --rt 1 --baseline 1
// Options: --wpm N (35), --chars N (60), --rt 0|1 (ask for SCHED_FIFO, 1), --idle SECONDS (3),
// --baseline 0|1: also measure a bare clock_nanosleep(TIMER_ABSTIME) loop on a thread of the same
// priority in the same run, sleeping to the same deadlines as the message's key-line changes: the
// floor the host's timers give any sleeper.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "cw/keyer.h"
#include "device/key_port.h"
#include "device/ticker.h"

using namespace tarn;

namespace {

struct Change {
  std::int64_t micros;
  int value;
};

std::vector<Change> readRecord(const std::string& path) {
  std::vector<Change> out;
  std::ifstream in(path);
  long long us;
  std::string hex;
  while (in >> us >> hex) out.push_back({us, static_cast<int>(std::stoul(hex, nullptr, 16))});
  return out;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * (v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// Wake-up error of a bare absolute clock_nanosleep loop to the deadlines `offsetsUs` after its
// start (p50, p99, max in us).
void baseline(bool rt, const std::vector<std::int64_t>& offsetsUs) {
  std::vector<double> errors;
  std::thread t([&] {
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    if (rt) {
      sched_param p{};
      p.sched_priority = 80;
      pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t t0 = now.tv_sec * 1'000'000'000LL + now.tv_nsec + 100'000'000LL;
    for (std::int64_t offset : offsetsUs) {
      const std::int64_t deadline = t0 + offset * 1000;
      timespec ts{deadline / 1'000'000'000, deadline % 1'000'000'000};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
      }
      clock_gettime(CLOCK_MONOTONIC, &now);
      errors.push_back((now.tv_sec * 1'000'000'000LL + now.tv_nsec - deadline) / 1000.0);
    }
  });
  t.join();
  std::printf("  bare clock_nanosleep loop (same priority, same deadlines): p50=%.0f p99=%.0f max=%.0f us\n",
              percentile(errors, 0.5), percentile(errors, 0.99), percentile(errors, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  int wpm = 35;
  bool rt = true;
  double idleSeconds = 3;
  bool withBaseline = false;
  std::size_t chars = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--wpm")) wpm = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--chars")) chars = static_cast<std::size_t>(std::max(1, std::atoi(argv[i + 1])));
    else if (!std::strcmp(argv[i], "--rt")) rt = std::atoi(argv[i + 1]) != 0;
    else if (!std::strcmp(argv[i], "--idle")) idleSeconds = std::atof(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--baseline")) withBaseline = std::atoi(argv[i + 1]) != 0;
  }
  const std::string text = "CQ CQ TEST DE JA1ZZZ JA1ZZZ TEST 5NN 013 TU QRZ? 599 ACAG K";
  const std::string message = chars <= text.size() ? text.substr(0, chars) : text + std::string(chars - text.size(), 'E');
  const std::string path =
      (std::filesystem::temp_directory_path() / ("keyer_bench_" + std::to_string(getpid()))).string();
  auto open = openRecordKeyPort(path);
  if (!open.port) {
    std::fprintf(stderr, "%s\n", open.error.c_str());
    return 1;
  }
  KeyerState k;
  keyerInit(k, 1);
  keyerStart(k);
  setSpeed(k, wpm);
  TickerDevices dev;
  dev.keyPort = open.port.get();
  TickerOptions opt;
  opt.realTime = rt;
  Ticker ticker(k, dev, opt);
  if (!ticker.start()) return 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  KeyerState snapshot;
  ticker.withKeyer([&](KeyerState& s) {
    startMessage(s, message);
    snapshot = s;
  });
  const std::int64_t cpu0 = ticker.threadCpuNs();
  const auto wall0 = std::chrono::steady_clock::now();
  for (;;) {
    bool sending = true;
    ticker.withKeyer([&](KeyerState& s) { sending = s.sending; });
    if (!sending) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const double sendWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  const double sendCpu = (ticker.threadCpuNs() - cpu0) / 1e9;
  const std::uint64_t wakeSending = ticker.wakeups();

  const std::int64_t cpu1 = ticker.threadCpuNs();
  std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
  const double idleCpu = (ticker.threadCpuNs() - cpu1) / 1e9;
  const std::uint64_t wakeIdle = ticker.wakeups() - wakeSending;
  const std::string notice = ticker.realTimeNotice();
  const bool gotRt = ticker.realTime();
  const std::vector<Ticker::Stall> stalls = ticker.stalls();
  ticker.stop();
  open.port.reset();

  // The ideal timeline: the same state played in virtual time.
  std::vector<Change> ideal;
  int last = snapshot.portValue;
  while (snapshot.sending || snapshot.waitTicks > 0) {
    tick(snapshot);
    if (snapshot.portValue != last) {
      last = snapshot.portValue;
      // The grid tick, moved by every late wake-up absorbed up to it.
      const auto at = static_cast<std::int64_t>(snapshot.tickCount);
      std::int64_t moved = 0;
      for (const Ticker::Stall& s : stalls)
        if (s.atTick <= at + moved) moved += s.ticks;
      ideal.push_back({(at + moved) * snapshot.source.tickMicros, last});
    }
  }
  std::int64_t stalledTicks = 0;
  for (const Ticker::Stall& s : stalls) stalledTicks += s.ticks;
  const auto actual = readRecord(path);
  std::filesystem::remove(path);
  // The record's last line is the stop's "every line off", already 0 in the ideal timeline.
  std::vector<double> errors;
  double maxSigned = 0;
  std::size_t mismatched = 0;
  for (std::size_t i = 0; i < ideal.size(); ++i) {
    if (i >= actual.size() || actual[i].value != ideal[i].value) {
      ++mismatched;
      continue;
    }
    const double e = static_cast<double>(actual[i].micros - ideal[i].micros);
    errors.push_back(std::abs(e));
    if (std::abs(e) > std::abs(maxSigned)) maxSigned = e;
  }
  std::printf(
      "wpm=%d sched_fifo=%s changes=%zu mismatched=%zu error_us p50=%.0f p99=%.0f max=%.0f "
      "(worst signed %+.0f) | keyer cpu sending=%.3f%% (%.1f s, %llu wake-ups) idle=%.4f%% "
      "(%.1f s, %llu wake-ups) | late wake-ups absorbed=%zu (%lld ticks)\n",
      wpm, gotRt ? "yes" : "no", ideal.size(), mismatched, percentile(errors, 0.5),
      percentile(errors, 0.99), percentile(errors, 1.0), maxSigned, 100.0 * sendCpu / sendWall,
      sendWall, static_cast<unsigned long long>(wakeSending), 100.0 * idleCpu / idleSeconds,
      idleSeconds, static_cast<unsigned long long>(wakeIdle), stalls.size(),
      static_cast<long long>(stalledTicks));
  if (!notice.empty()) std::printf("  notice: %s\n", notice.c_str());
  if (withBaseline) {
    std::vector<std::int64_t> offsets;
    for (const Change& c : ideal) offsets.push_back(c.micros - ideal.front().micros);
    baseline(rt, offsets);
  }
  return mismatched == 0 ? 0 : 2;
}
