// A position of a station with its presence on the link, as the tests and benchmarks run it in
// process (tests/station_position.h), served as the main loop serves it.
#pragma once

#include <poll.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "net/station_presence.h"
#include "tests/station_position.h"

namespace tarn::station_test {

inline std::int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
inline std::int64_t clockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A position with its presence on the link, in a folder of its name under `scratch`; serve() takes
// what came and publishes its presence (`own`) when due.
struct Station {
  Position position;
  StationPresence presence;
  Presence own;
  std::vector<TalkLine> heard;

  Station(const std::string& name, const std::string& scratch, const std::string& url) : position(name, scratch) {
    position.adjustLogin = [name](BrokerLogin& login) {
      for (auto& topic : presenceSubscriptions(kGroup)) login.subscriptions.push_back(topic);
      const PresenceWill will = presenceWill(kGroup, name);
      login.willTopic = will.topic;
      login.willPayload = will.payload;
    };
    position.open(url);
    startStationPresence(presence, *position.link, kGroup, name);
  }
  void serve() {
    position.serve();
    PresenceNews news = takePresenceNews(presence, position.passed, position.net.connections, position.net.connected,
                                         steadyMs(), clockMs());
    position.passed.clear();
    for (auto& t : news.talk) heard.push_back(t);
    sharePresence(presence, own, steadyMs(), clockMs());
  }
  const StationPosition* seen(const std::string& name) const {
    auto it = presence.table.positions.find(name);
    return it == presence.table.positions.end() ? nullptr : &it->second;
  }
  bool seesAlive(const std::string& name, Band band) const {
    const StationPosition* p = seen(name);
    return p && !p->gone && p->presence.band == band;
  }
  bool seesGone(const std::string& name) const {
    const StationPosition* p = seen(name);
    return p && p->gone;
  }
};

inline bool serveStations(const std::vector<Station*>& ss, const std::function<bool()>& done, int seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    for (Station* s : ss) s->serve();
    if (done()) return true;
    std::vector<pollfd> fds;
    for (Station* s : ss) fds.push_back({s->position.receiver->wakeDescriptor(), POLLIN, 0});
    ::poll(fds.data(), fds.size(), 20);
  }
  return false;
}

}  // namespace tarn::station_test
