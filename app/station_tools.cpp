#include "app/station_tools.h"

#include <cmath>
#include <ctime>

#include "app/station_view.h"
#include "voice/voice.h"

namespace tarn {

std::int64_t stationClockMs(Clock& clock) {
  const LocalDateTime now = clock.localNow();
  std::tm tm{};
  tm.tm_year = now.year - 1900;
  tm.tm_mon = now.month - 1;
  tm.tm_mday = now.day;
  tm.tm_hour = now.hour;
  tm.tm_min = now.minute;
  tm.tm_sec = now.second;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1000 + now.hundredths * 10;
}

Presence ownPresence(Program& p) {
  const Tarn& t = p.t;
  const QsoRecord& q = t.logging.currentQso;
  Presence own;
  own.name = t.settings.netName;
  const OperatorTable& ops = p.tools.operators;
  if (ops.count > 0 && q.operatorNo >= 1 && q.operatorNo < kOperatorSlots) {
    std::string name = ops.entries[q.operatorNo].name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    own.op = name;
  }
  own.band = bandOf(q);
  own.mode = modeOf(q);
  if (p.tools.rigFrequency) own.frequencyHz = static_cast<std::uint64_t>(std::max<std::int64_t>(0, p.tools.rigFrequency()));
  if (p.messages.keyer)
    p.messages.keyer->withKeyer([&](KeyerState& k) {
      own.sending = k.sending;
      own.cqLoop = cqLoopRunning(k);
    });
  own.sending = own.sending || isVoicePlaying(p.voice);
  own.qsos = static_cast<std::uint32_t>(t.log.nodes.size());
  own.rate = static_cast<std::uint16_t>(std::clamp(std::lround(t.rates.rate10), 0L, 65535L));
  return own;
}

void wireStationTools(Program& p) {
  p.tools.stationView = [&p] {
    StationTable alone;
    const StationTable& table = p.presence.link ? p.presence.table : alone;
    if (!p.presence.link) alone.own = p.t.settings.netName.empty() ? "-" : p.t.settings.netName;
    NetworkState network = p.stationNetwork ? p.stationNetwork() : NetworkState{};
    if (!p.presence.link) network.on = false;
    return stationView(table, ownPresence(p), network, p.t.settings.netLock);
  };
  p.tools.sendTalk = [&p](const std::string& text) -> std::string {
    if (!p.presence.link) return "not sent: no station network (NET none)";
    if (!sendTalk(p.presence, text, stationClockMs(p.clock))) return "not sent: the network is down";
    return {};
  };
  p.messages.transmitRefusal = [&p]() -> std::string {
    if (!p.presence.link) return {};
    return interlockRefusal(interlockDecision(p.presence.table, p.t.settings.netLock, p.presence.connected));
  };
}

}  // namespace tarn
