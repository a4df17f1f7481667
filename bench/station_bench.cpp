// The station network on a loopback broker of its own (mosquitto, persistence in a scratch folder):
//   latency    a QSO logged at A (on A's disk, handed to the network) until it is on B's disk and
//              counted: median and p99 over 500 QSOs
//   main       the longest the main thread spent in the network's calls (handing a QSO over, serving
//              a wake-up with the duplicate index following it) during all of the below: what a key
//              can wait for the network; and the most changes one serve took in
//   catch-up   a fresh position taking in 100,000 QSOs of four positions from the broker's state
//   sixteen    16 positions logging 1,000 QSOs an hour each for 10 minutes of time compressed 60
//              times (2,672 QSOs in 10 s), then whether every position holds the same station
//   idle       a connected position at rest for 20 s: share of a core and wake-ups a second (the
//              process's context switches)
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "net/station_dupes.h"
#include "tests/mosquitto_broker.h"
#include "tests/station_position.h"

namespace {

using namespace tarn;
using namespace tarn::station_test;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double longestMainCall = 0;  // ms
std::vector<double> mainCalls;
std::size_t mostChanges = 0;  // the most changes one serve took in
std::map<const Position*, StationDupes> dupes;

// The network's calls as the main loop makes them, each timed: a serve is what the logger's serve
// does with the network (the position's view of the others' QSOs, the notices) and the duplicate
// index following the changes.
double longestServeCpu = 0;  // ms of the thread's own CPU time: the call's work without preemption

double threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void timedServe(Position& p) {
  StationDupes& index = dupes[&p];
  const double cpu = threadCpuMs();
  const auto t = Clock::now();
  const StationServe s = p.serve();
  followStationChanges(index, s.changes);
  longestMainCall = std::max(longestMainCall, ms(Clock::now() - t));
  mainCalls.push_back(ms(Clock::now() - t));
  longestServeCpu = std::max(longestServeCpu, threadCpuMs() - cpu);
  mostChanges = std::max(mostChanges, s.changes.size());
}
void timedLog(Position& p, const std::string& call) {
  appendQso(p.log, record(call, static_cast<int>(p.log.nodes.size())));
  const StationMessage m = ownLogged(p.net.own, p.log, p.log.nodes.size() - 1);  // the log's own disk work
  const auto t = Clock::now();
  shareOwnQso(p.net, m);
  longestMainCall = std::max(longestMainCall, ms(Clock::now() - t));
}

bool serveAll(const std::vector<Position*>& ps, const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    for (Position* p : ps) timedServe(*p);
    if (done()) return true;
    std::vector<pollfd> fds;
    for (Position* p : ps) fds.push_back({p->receiver->wakeDescriptor(), POLLIN, 0});
    ::poll(fds.data(), fds.size(), 50);
  }
  return false;
}

void latency(const std::string& url, const std::string& scratch) {
  Position a("A", scratch), b("B", scratch);
  a.open(url);
  b.open(url);
  serveAll({&a, &b}, [&] { return a.net.synced && b.net.synced; }, std::chrono::seconds(10));
  std::vector<double> took;
  for (int i = 0; i < 500; ++i) {
    const std::size_t before = otherPositionsQsos(b.net);
    const auto t = Clock::now();
    timedLog(a, "JA1L" + std::to_string(i));
    serveAll({&a, &b}, [&] { return otherPositionsQsos(b.net) > before; }, std::chrono::seconds(5));
    took.push_back(ms(Clock::now() - t));
  }
  std::sort(took.begin(), took.end());
  std::printf("latency   logged at A -> counted at B: median %.2f ms, p99 %.2f ms, max %.2f ms (500 QSOs; the log append's own fdatasync included)\n",
              took[took.size() / 2], took[took.size() * 99 / 100], took.back());
}

void catchUp(const std::string& url, const std::string& scratch) {
  // Four positions' QSOs put on the broker as they would have sent them.
  MosquittoLink feeder;
  BrokerLogin login;
  login.address = *parseBrokerAddress(url);
  login.clientId = "tarn-bench-feeder";
  std::string problem;
  feeder.start(login, problem);
  while (!feeder.take(0).connected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const char* owners[] = {"RUN", "MULT", "B40", "B20"};
  for (int i = 0; i < 100000; ++i) {
    StationMessage m;
    m.group = kGroup;
    m.id = {owners[i % 4], static_cast<std::uint32_t>(i / 4 + 1)};
    m.qso = record("J" + std::to_string(i), i);
    m.qso.serial = static_cast<std::int16_t>(i / 4 + 1);
    feeder.publish(qsoTopic(kGroup, m.id), encodeMessage(m), true);
    if (i % 5000 == 4999)
      while (feeder.unacknowledged() > 2000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  while (feeder.unacknowledged() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  feeder.stop();

  Position fresh("FRESH", scratch);
  const auto t = Clock::now();
  fresh.open(url);
  const bool all = serveAll({&fresh}, [&] { return otherPositionsQsos(fresh.net) == 100000; }, std::chrono::seconds(60));
  if (!all)
    std::printf("  holds %zu, ignored %llu, stale %llu, connected %d synced %d\n", otherPositionsQsos(fresh.net),
                static_cast<unsigned long long>(ignoredMessages(fresh.net)), static_cast<unsigned long long>(fresh.net.logs.stale),
                fresh.net.connected, fresh.net.synced);
  std::printf("catch-up  a fresh position takes 100,000 QSOs of 4 positions: %.2f s%s (on its disk in 4 position files)\n",
              ms(Clock::now() - t) / 1000, all ? "" : " -- NOT ALL ARRIVED");
}

void sixteen(const std::string& url, const std::string& scratch) {
  std::vector<std::unique_ptr<Position>> ps;
  std::vector<Position*> raw;
  for (int i = 0; i < 16; ++i) {
    ps.push_back(std::make_unique<Position>("P" + std::to_string(i), scratch));
    ps.back()->open(url);
    raw.push_back(ps.back().get());
  }
  serveAll(raw, [&] { return std::all_of(raw.begin(), raw.end(), [](Position* p) { return p->net.synced; }); },
           std::chrono::seconds(20));
  // 1,000 QSOs an hour each for 10 minutes: 167 each; compressed 60 times, one QSO of the station every
  // 3.74 ms, positions in turn.
  const int each = 167;
  const auto start = Clock::now();
  for (int q = 0; q < each * 16; ++q) {
    const auto due = start + std::chrono::microseconds(3744) * q;
    while (Clock::now() < due) serveAll(raw, [&] { return Clock::now() >= due; }, std::chrono::seconds(1));
    timedLog(*raw[q % 16], "JS" + std::to_string(q));
  }
  const double logging = ms(Clock::now() - start) / 1000;
  const auto end = Clock::now();
  const bool agree = serveAll(raw, [&] { return allAgree(raw, each * 16); }, std::chrono::seconds(60));
  if (!agree)
    for (Position* p : raw)
      std::printf("  %s holds %zu, waiting %zu, synced %d, ignored %llu\n", p->name.c_str(), p->station().size(),
                  waitingOwnQsos(p->net), p->net.synced, static_cast<unsigned long long>(ignoredMessages(p->net)));
  std::printf("sixteen   16 positions, %d QSOs in %.1f s: %s %.2f s after the last QSO\n", each * 16, logging,
              agree ? "every position holds the same station" : "POSITIONS DISAGREE", ms(Clock::now() - end) / 1000);
}

void idle(const std::string& url, const std::string& scratch) {
  Position a("IDLE", scratch);
  a.open(url);
  serveAll({&a}, [&] { return a.net.synced; }, std::chrono::seconds(10));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto t = Clock::now();
  // The main thread as at the entry line: it wakes only when the link's descriptor does.
  while (Clock::now() - t < std::chrono::seconds(20)) {
    pollfd fd{a.receiver->wakeDescriptor(), POLLIN, 0};
    if (::poll(&fd, 1, 1000) > 0) timedServe(a);
  }
  getrusage(RUSAGE_SELF, &after);
  const double wall = ms(Clock::now() - t) / 1000;
  auto secs = [](const timeval& v) { return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) / 1e6; };
  const double cpu = secs(after.ru_utime) + secs(after.ru_stime) - secs(before.ru_utime) - secs(before.ru_stime);
  const double switches = static_cast<double>(after.ru_nvcsw + after.ru_nivcsw - before.ru_nvcsw - before.ru_nivcsw);
  std::printf("idle      connected, at rest %.0f s: %.4f %% of a core, %.2f wake-ups a second (the bench's own 1 s poll included; keep-alive 10 s)\n",
              wall, 100 * cpu / wall, switches / wall);
}

}  // namespace

int main() {
  if (mosquittoProgram().empty()) {
    std::printf("station network: skipped -- mosquitto is not installed\n");
    return 0;
  }
  std::string scratch = (fs::temp_directory_path() / "tarn-station-bench-XXXXXX").string();
  if (!::mkdtemp(scratch.data())) return 1;
  // Each figure on a broker of its own, so no station sees another's QSOs.
  for (auto figure : {latency, idle, sixteen, catchUp}) {
    MosquittoBroker broker;
    if (!broker.start()) {
      std::printf("station network: skipped -- the broker did not start\n");
      return 0;
    }
    static int n = 0;
    dupes.clear();
    figure(broker.url(), scratch + "/" + std::to_string(++n));
  }
  std::sort(mainCalls.begin(), mainCalls.end());
  std::printf("main      serve calls %zu: p99 %.2f ms, p99.9 %.2f ms; the ten longest:", mainCalls.size(),
              mainCalls[mainCalls.size() * 99 / 100], mainCalls[mainCalls.size() * 999 / 1000]);
  for (std::size_t i = mainCalls.size() >= 10 ? mainCalls.size() - 10 : 0; i < mainCalls.size(); ++i) std::printf(" %.1f", mainCalls[i]);
  std::printf("\n");
  std::printf("main      longest main-thread call into the network (handing a QSO over or serving) in all of the above: %.2f ms\n", longestMainCall);
  std::printf("main      the most changes one serve took in: %zu; the longest serve in the thread's CPU time: %.2f ms\n",
              mostChanges, longestServeCpu);
  fs::remove_all(scratch);
  return 0;
}
