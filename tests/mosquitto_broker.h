// A Mosquitto broker of the test's own: a free loopback port, persistence in a scratch folder,
// optionally with a password file and an ACL; stopped (SIGTERM: it saves its state) and started again
// on the same port and folder to make partitions and broker restarts.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/rigctld_server.h"  // freePort, canConnect

namespace tarn {

// The broker program, in the PATH or where Debian puts it; empty when it is not installed.
inline std::string mosquittoProgram() {
  for (const char* p : {"/usr/sbin/mosquitto", "/usr/local/sbin/mosquitto"})
    if (::access(p, X_OK) == 0) return p;
  return std::system("command -v mosquitto >/dev/null 2>&1") == 0 ? "mosquitto" : "";
}

// mosquitto_pub, for messages no position would send; empty when it is not installed.
inline std::string mosquittoPublisher() {
  return std::system("command -v mosquitto_pub >/dev/null 2>&1") == 0 ? "mosquitto_pub" : "";
}

struct MosquittoBroker {
  std::string folder;
  int port = 0;
  pid_t pid = -1;
  std::string extraConfig;  // lines added to the configuration (password_file, acl_file ...)

  MosquittoBroker() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarn-broker-XXXXXX").string();
    if (::mkdtemp(pattern.data())) folder = pattern;
    port = freePort();
  }
  ~MosquittoBroker() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  MosquittoBroker(const MosquittoBroker&) = delete;
  MosquittoBroker& operator=(const MosquittoBroker&) = delete;

  std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port); }

  // Starts it and waits until it takes connections (false after 10 s).
  bool start() {
    const std::string config = folder + "/mosquitto.conf";
    {
      std::ofstream c(config);
      // Started as root the broker would become the user "mosquitto", who may not write our folder.
      const passwd* me = ::getpwuid(::geteuid());
      if (me) c << "user " << me->pw_name << "\n";
      c << "listener " << port << " 127.0.0.1\n"
        << (extraConfig.find("password_file") == std::string::npos ? "allow_anonymous true\n" : "allow_anonymous false\n")
        << "persistence true\npersistence_location " << folder << "/\nautosave_interval 1\n"
        << "max_queued_messages 0\n"
        << "log_dest file " << folder << "/broker.log\n" << extraConfig;
    }
    pid = ::fork();
    if (pid == 0) {
      const int out = ::open((folder + "/broker.out").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
      const std::string program = mosquittoProgram();
      ::execlp(program.c_str(), program.c_str(), "-c", config.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 200; ++i) {
      if (canConnect(port)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Stops it as a service stop does: it writes its persistence and ends.
  void stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
  }
};

}  // namespace tarn
