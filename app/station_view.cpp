#include "app/station_view.h"

namespace tarn {
namespace {

StationRow rowOf(const std::string& name, const Presence& p) {
  StationRow r;
  r.name = name;
  r.op = p.op;
  r.band = p.band;
  r.mode = p.mode;
  r.frequencyHz = p.frequencyHz;
  r.sending = p.sending;
  r.cqLoop = p.cqLoop;
  r.qsos = p.qsos;
  r.rate = p.rate;
  return r;
}

}  // namespace

StationView stationView(const StationTable& table, const Presence& own, const NetworkState& network, bool netlock) {
  StationView v;
  v.group = table.group;
  v.network = network;
  v.netlock = netlock;
  StationRow self = rowOf(table.own, own);
  self.own = true;
  v.rows.push_back(self);
  for (const auto& [name, s] : table.positions) {
    StationRow r = rowOf(name, s.presence);
    r.gone = s.gone;
    r.heardAlive = s.heardAlive;
    r.heardClockMs = s.heardClockMs;
    r.clockMarked = clockMarked(s);
    r.clockOffsetMs = s.clockOffsetMs.value_or(0);
    v.rows.push_back(r);
  }
  for (const TalkLine& t : table.talk) v.talk.push_back({t.name, t.text, t.clockMs});
  return v;
}

}  // namespace tarn
