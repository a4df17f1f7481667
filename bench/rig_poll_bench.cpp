// The rig's poll thread: rigctld with Hamlib's dummy rig on a loopback port, and the CPU the process
// spends (user + system) as a share of one core, measured over 20 s with getrusage
//   at rest: the rig still, nobody typing (the idle figure, target <= 0.05 %), and
//   typing:  a call typed all the while (a hurry every 150 ms, from a thread that wakes for it), the
//            quick pace with the mode each time.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "device/hamlib_rig.h"
#include "tests/rigctld_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return secs(u.ru_utime) + secs(u.ru_stime);
}

// The share of a core the process spent while during ran for the given time.
template <typename During>
double coreShare(std::chrono::seconds span, During during) {
  const double cpu = cpuSeconds();
  const auto start = Clock::now();
  while (Clock::now() - start < span) during();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * (cpuSeconds() - cpu) / wall;
}

}  // namespace

int main() {
  if (!tarn::haveRigctld()) {
    std::printf("rig poll thread: skipped -- rigctld and rigctl (libhamlib-utils) are not installed\n");
    return 0;
  }
  tarn::Rigctld server;
  std::string error;
  const auto address = tarn::parseRigSetting(server.rigSetting(), &error);
  const tarn::RigTiming timing;
  double rest = -1, typing = -1;
  bool answered = false;
  {
    tarn::HamlibRig rig(*address, timing);
    // Opened, then still for longer than the settle time: the rest pace.
    std::this_thread::sleep_for(timing.settle + 1s);
    rest = coreShare(20s, [] { std::this_thread::sleep_for(20s); });
    typing = coreShare(20s, [&rig] {
      rig.hurry();
      std::this_thread::sleep_for(150ms);
    });
    answered = rig.latest().answering;
  }
  std::printf("rig poll thread, rigctld's dummy rig at rest (frequency and mode every %lld ms): %.4f %% of a "
              "core (target <= 0.05 %%)%s\n",
              static_cast<long long>(timing.rest.count()), rest,
              answered ? "" : " -- the rig did not answer");
  std::printf("rig poll thread, a call being typed (frequency and mode every %lld ms): %.4f %% of a core\n",
              static_cast<long long>(timing.poll.count()), typing);
  return answered ? 0 : 1;
}
