// Presence on a loopback broker of its own (mosquitto):
//   change     a position changes band (or starts sending) until another position's table shows it:
//              median and p99 over 300 changes
//   rest       two positions at rest for 30 s, with and then without presence on their links: the
//              process's share of a core a position, and what presence adds to it
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/mosquitto_broker.h"
#include "tests/presence_position.h"

namespace {

using namespace tarn;
using namespace tarn::station_test;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void change(const std::string& url, const std::string& scratch) {
  Station a("RUN", scratch, url), b("MULT", scratch, url);
  if (!serveStations({&a, &b}, [&] { return b.seen("RUN") != nullptr; }, 10)) {
    std::printf("change    skipped -- the positions did not see each other\n");
    return;
  }
  std::vector<double> seen;
  for (int i = 0; i < 300; ++i) {
    const Band band = i % 2 ? Band::k7 : Band::k14;
    a.own.band = band;
    a.own.sending = i % 4 == 0;
    const auto t = Clock::now();
    a.serve();  // publishes the change
    while (!b.seesAlive("RUN", band) && Clock::now() - t < std::chrono::seconds(5)) {
      pollfd fd{b.position.receiver->wakeDescriptor(), POLLIN, 0};
      ::poll(&fd, 1, 50);
      b.serve();
    }
    seen.push_back(ms(Clock::now() - t));
  }
  std::sort(seen.begin(), seen.end());
  std::printf("change    a presence change at A seen in B's table over %zu changes: median %.2f ms, p99 %.2f ms, worst %.2f ms\n",
              seen.size(), seen[seen.size() / 2], seen[seen.size() * 99 / 100], seen.back());
}

// The share of a core the process took for `seconds` while two positions rest, their main loops
// waking only when a link's descriptor does or the presence is due.
double atRest(const std::string& url, const std::string& scratch, bool presence, int seconds) {
  Station a("RUN", scratch, url), b("MULT", scratch, url);
  serveStations({&a, &b}, [&] { return a.position.net.synced && b.position.net.synced; }, 10);
  std::vector<Station*> both{&a, &b};
  auto serve = [&](Station& s) {
    if (presence) {
      s.serve();
    } else {
      s.position.serve();
      s.position.passed.clear();
    }
  };
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (Station* s : both) serve(*s);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto t = Clock::now();
  while (Clock::now() - t < std::chrono::seconds(seconds)) {
    std::int64_t due = 1000;
    if (presence)
      for (Station* s : both) {
        const std::int64_t d = sharePresence(s->presence, s->own, steadyMs(), clockMs());
        if (d >= 0) due = std::min(due, d);
      }
    pollfd fds[2] = {{a.position.receiver->wakeDescriptor(), POLLIN, 0}, {b.position.receiver->wakeDescriptor(), POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(due)) > 0)
      for (int i = 0; i < 2; ++i)
        if (fds[i].revents) serve(*both[static_cast<std::size_t>(i)]);
  }
  getrusage(RUSAGE_SELF, &after);
  const double wall = ms(Clock::now() - t) / 1000;
  auto secs = [](const timeval& v) { return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) / 1e6; };
  const double cpu = secs(after.ru_utime) + secs(after.ru_stime) - secs(before.ru_utime) - secs(before.ru_stime);
  return 100 * cpu / wall / 2;
}

}  // namespace

int main() {
  if (mosquittoProgram().empty()) {
    std::printf("presence: skipped -- mosquitto is not installed\n");
    return 0;
  }
  std::string scratch = (fs::temp_directory_path() / "tarn-presence-bench-XXXXXX").string();
  if (!::mkdtemp(scratch.data())) return 1;
  int n = 0;
  auto broker = [&](auto&& figure) {
    MosquittoBroker b;
    if (!b.start()) {
      std::printf("presence: skipped -- the broker did not start\n");
      return;
    }
    figure(b.url(), scratch + "/" + std::to_string(++n));
  };
  broker([](const std::string& url, const std::string& folder) { change(url, folder); });
  constexpr int kSeconds = 30;
  double with = 0, without = 0;
  broker([&](const std::string& url, const std::string& folder) { with = atRest(url, folder, true, kSeconds); });
  broker([&](const std::string& url, const std::string& folder) { without = atRest(url, folder, false, kSeconds); });
  std::printf("rest      two positions at rest %d s: %.4f %% of a core a position with presence, %.4f %% without; "
              "presence adds %.4f %% (heartbeat %lld s, keep-alive 10 s)\n",
              kSeconds, with, without, with - without, static_cast<long long>(kPresenceHeartbeatMs / 1000));
  fs::remove_all(scratch);
  return 0;
}
