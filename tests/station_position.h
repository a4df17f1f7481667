// One position of a station as the tests and benchmarks run it in process: its own log in its own
// folder, its station files, its link to the broker, served as the main loop would serve it.
#pragma once

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "device/host_log_files.h"
#include "device/mosquitto_link.h"
#include "device/station_receiver.h"
#include "net/station_net.h"

namespace tarn::station_test {

inline constexpr const char* kGroup = "JA1ZZZ";

inline QsoRecord record(const std::string& call, int minute) {
  QsoRecord q;
  q.month = 11;
  q.day = 3;
  q.time = static_cast<std::int16_t>(2100 + minute % 60);
  setField(q.call, call);
  setField(q.exchange, "100110H");
  return q;
}

// Opens and loads the log LOG in folder with its memo file, as tarn does at start; false when another
// program holds it.
inline bool openFolderLog(LogStore& log, LogFiles& files, const std::string& folder) {
  log = LogStore{};
  log.files = &files;
  nameLog(log, "LOG", folder);
  if (!openLog(log)) return false;
  SerialCounters counters;
  loadLog(log, counters, 0);
  openMemoFile(log);
  return true;
}

struct Position {
  std::string name;
  std::string folder;
  HostLogFiles files;
  LogStore log;
  StationNet net;
  std::unique_ptr<MosquittoLink> link;
  std::unique_ptr<StationReceiver> receiver;
  std::vector<std::string> notices;
  std::function<void(BrokerLogin&)> adjustLogin;  // what a test adds to the login (presence, will)
  std::vector<LinkMessage> passed;                 // what serving passed on (presence, talk), until taken

  Position(std::string n, const std::string& parent) : name(std::move(n)), folder(parent + "/" + name) {
    std::filesystem::create_directories(folder);
  }
  ~Position() { close(); }

  std::string user, password;
  void open(const std::string& url, std::uint64_t nonce = 0) {
    if (!openFolderLog(log, files, folder)) throw std::runtime_error("the log of " + name + " is locked");
    net = StationNet{};
    openOwnQsos(net.own, files, log, kGroup, name);
    openStationLogs(net.logs, files, folder, log.logName, kGroup, name);
    link = std::make_unique<MosquittoLink>();
    BrokerLogin login;
    login.address = *parseBrokerAddress(url);
    login.clientId = "tarn-test-" + name + "-" + std::to_string(nonce);
    login.subscriptions = stationSubscriptions(kGroup, name);
    login.user = user;
    login.password = password;
    if (adjustLogin) adjustLogin(login);
    std::string problem;
    if (!link->start(login, problem)) throw std::runtime_error(problem);
    startStationNet(net, *link, log, nonce ? nonce : std::hash<std::string>{}(name));
    receiver = std::make_unique<StationReceiver>();
    receiver->start(net.logs, *link);
  }
  void close() {
    if (receiver) receiver->stop();
    receiver.reset();
    if (link) link->stop();
    link.reset();
    closeStationLogs(net.logs);
    closeIdentities(net.own.ids);
    if (log.fd >= 0) closeLog(log);
  }
  // What the serve took (its notices and what it passed on are kept here too).
  StationServe serve() {
    StationServe s = serveStationNet(net, *receiver);
    for (auto& n : s.notices) notices.push_back(n);
    for (auto& m : s.passed) passed.push_back(m);
    return s;
  }
  void logQso(const std::string& call) {
    appendQso(log, record(call, static_cast<int>(log.nodes.size())));
    shareOwnQso(net, ownLogged(net.own, log, log.nodes.size() - 1));
  }
  // Every QSO of the station this position holds: "POSITION:CALL", sorted.
  std::vector<std::string> station() const {
    std::vector<std::string> out;
    for (const auto& n : log.nodes) out.push_back(name + ":" + callText(n.qso));
    for (const auto& [p, records] : net.view)
      for (const auto& q : records) out.push_back(p + ":" + callText(q));
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Serves the positions as the main loop would (each when its descriptor wakes) until done() or the
// time is up.
inline bool serveUntil(const std::vector<Position*>& ps, const std::function<bool()>& done,
                       std::chrono::seconds limit = std::chrono::seconds(15)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    for (Position* p : ps) p->serve();
    if (done()) return true;
    std::vector<pollfd> fds;
    for (Position* p : ps) fds.push_back({p->receiver->wakeDescriptor(), POLLIN, 0});
    ::poll(fds.data(), fds.size(), 100);
  }
  return false;
}

// What a position holds, for a failure's message.
inline std::string describe(const std::vector<Position*>& ps) {
  std::string out;
  for (Position* p : ps) {
    out += "\n" + p->name + (p->net.synced ? " synced" : " not synced") + ", waiting " + std::to_string(waitingOwnQsos(p->net)) + ":";
    for (const auto& q : p->station()) out += " " + q;
  }
  return out;
}

inline bool allAgree(const std::vector<Position*>& ps, std::size_t qsos) {
  for (Position* p : ps)
    if (p->station().size() != qsos || p->station() != ps[0]->station() || waitingOwnQsos(p->net) != 0 || !p->net.synced)
      return false;
  return true;
}

}  // namespace tarn::station_test
