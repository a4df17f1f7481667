// Hamlib's dummy rig served by rigctld on a loopback port, started and stopped by the test, and moved
// with rigctl as an operator would turn the radio's dial.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace tarn {

// rigctld and rigctl (libhamlib-utils) are on the PATH.
inline bool haveRigctld() {
  return std::system("command -v rigctld >/dev/null 2>&1 && command -v rigctl >/dev/null 2>&1") == 0;
}

inline sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A loopback port nobody listens on now.
inline int freePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

inline bool canConnect(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in a = loopback(port);
  const bool ok = connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// A host that never answers a connect, as a black-holed address does: a loopback listener that accepts
// nobody, its queue of one connection already taken, so the kernel drops every further SYN and a
// connect waits until it gives up (about two minutes).
struct SilentHost {
  int listener = -1;
  int port = 0;
  std::array<int, 2> queued{-1, -1};
  SilentHost() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 0);
    socklen_t n = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    for (int& q : queued) {
      q = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(q, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the queue is full
  }
  ~SilentHost() {
    for (int q : queued) close(q);
    close(listener);
  }
  SilentHost(const SilentHost&) = delete;
  SilentHost& operator=(const SilentHost&) = delete;
  std::string rigSetting() const { return "rigctld:127.0.0.1:" + std::to_string(port); }
  // A connect to it is still waiting after timeoutMs (the host stands in for a black hole).
  bool swallowsConnects(int timeoutMs) const {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const sockaddr_in a = loopback(port);
    connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    pollfd p{s, POLLOUT, 0};
    const bool waiting = poll(&p, 1, timeoutMs) == 0;
    close(s);
    return waiting;
  }
};

// rigctld with the dummy rig (Hamlib model 1) on 127.0.0.1:port, killed when it goes.
struct Rigctld {
  pid_t pid = -1;
  int port = 0;
  explicit Rigctld(int p = freePort()) : port(p) { start(); }
  ~Rigctld() { stop(); }
  Rigctld(const Rigctld&) = delete;
  Rigctld& operator=(const Rigctld&) = delete;

  // Starts it and waits (bounded) until it takes connections.
  void start() {
    pid = fork();
    if (pid == 0) {
      const std::string portText = std::to_string(port);
      execlp("rigctld", "rigctld", "-m", "1", "-T", "127.0.0.1", "-t", portText.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && !canConnect(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  // RIG's value for this server.
  std::string rigSetting() const { return "rigctld:127.0.0.1:" + std::to_string(port); }
  // Sets the dummy rig's frequency and mode with rigctl; false when rigctl fails five times.
  // rigctld 4.5 closes a leaving client's descriptor more than once, so a connection it accepts just
  // after another one went (the start's probe, the last rigctl) can be closed under it: rigctl then
  // reads "Connection reset by peer" and is run again.
  bool set(long hz, const char* mode) const {
    const std::string cmd = "rigctl -m 2 -r 127.0.0.1:" + std::to_string(port) + " F " + std::to_string(hz) + " M " +
                            mode + " 0 >/dev/null 2>&1";
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (std::system(cmd.c_str()) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

}  // namespace tarn
