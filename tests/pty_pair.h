// A pseudo-terminal pair standing in for a serial line: the test holds the master (the far end of the
// line), the code under test opens the slave by its name.
#pragma once

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace tarn {

struct PtyPair {
  int master = -1;
  std::string slave;
  PtyPair() {
    int s = -1;
    char name[128];
    if (::openpty(&master, &s, name, nullptr, nullptr) != 0) return;
    slave = name;
    ::close(s);  // opened again by name; the master alone keeps the pair
  }
  ~PtyPair() {
    if (master >= 0) ::close(master);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // Writes all the bytes from the far end; false when the pair refuses them.
  bool write(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  // What arrived at the far end until `count` bytes came or the timeout passed.
  std::string read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(3)) const {
    std::string out;
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (out.size() < count && std::chrono::steady_clock::now() < until) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
};

}  // namespace tarn
