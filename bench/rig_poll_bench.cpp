// The rig's poll thread at rest: rigctld with Hamlib's dummy rig on a loopback port, the rig read four
// times a second for 20 s, and the CPU the process spent (user + system) as a share of one core.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "device/hamlib_rig.h"

int main() {
  using namespace std::chrono_literals;
  const int port = 47000 + static_cast<int>(getpid() % 1000);
  const pid_t server = fork();
  if (server == 0) {
    const std::string p = std::to_string(port);
    execlp("rigctld", "rigctld", "-m", "1", "-T", "127.0.0.1", "-t", p.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(500ms);
  std::string error;
  auto address = tarn::parseRigSetting("rigctld:127.0.0.1:" + std::to_string(port), &error);
  double share = -1;
  bool answered = false;
  {
    tarn::HamlibRig rig(*address);
    std::this_thread::sleep_for(1s);  // opened and polling
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(20s);
    getrusage(RUSAGE_SELF, &after);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    const double cpu = secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
    share = 100.0 * cpu / wall;
    answered = rig.latest().answering;
  }
  kill(server, SIGKILL);
  waitpid(server, nullptr, 0);
  std::printf("rig poll thread, 4 polls/s of rigctld's dummy rig: %.4f %% of a core (target <= 0.05 %%)%s\n", share,
              answered ? "" : " -- the rig did not answer");
  return answered ? 0 : 1;
}
