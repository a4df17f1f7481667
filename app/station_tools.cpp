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
    const Program::StationFeed& f = p.stationFeed;
    NetworkState network = p.stationNetwork ? p.stationNetwork()
                                            : NetworkState{true, f.connected, f.downSinceClockMs, f.reason, f.waitingQsos};
    network.on = p.presence.link != nullptr;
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

void addPresenceToLogin(BrokerLogin& login, const std::string& group, const std::string& name) {
  for (std::string& topic : presenceSubscriptions(group)) login.subscriptions.push_back(std::move(topic));
  const PresenceWill will = presenceWill(group, name);
  login.willTopic = will.topic;
  login.willPayload = will.payload;
}

void startPresenceOn(Program& p, StationLink& link, const std::string& group) {
  startStationPresence(p.presence, link, group, p.t.settings.netName);
  p.toolMenus.stationMenuEntry = true;
  p.stationFeed = {};
  p.stationFeed.downSinceClockMs = stationClockMs(p.clock);
}

namespace {

// While the own transmitter is keyed the end of sending is looked for this often, so the others'
// interlock lets go soon after it.
constexpr std::int64_t kSendingLookMs = 50;

void servePresence(Program& p) {
  Program::StationFeed& f = p.stationFeed;
  const std::int64_t steady = p.clock.monotonicMs();
  const std::int64_t clock = stationClockMs(p.clock);
  if (f.connections != 0 || !f.passed.empty()) {
    if (f.wasConnected && !f.connected) f.downSinceClockMs = clock;
    f.wasConnected = f.connected;
    const PresenceNews news = takePresenceNews(p.presence, f.passed, f.connections, f.connected, steady, clock);
    f.passed.clear();
    for (const TalkLine& line : news.talk) raiseNotice(p.t.wait, line.name, line.text);
  }
  const Presence own = ownPresence(p);
  f.ownSending = own.sending;
  const std::int64_t due = sharePresence(p.presence, own, steady, clock);
  f.presenceDueAtMs = due < 0 ? -1 : steady + due;
  // The band and mode chosen: told once when another position is already on them.
  const std::pair<Band, Mode> chosen{own.band, own.mode};
  if (f.checkedBand != chosen) {
    f.checkedBand = chosen;
    const std::string warning = occupancyWarning(p.presence.table, own.band, own.mode);
    if (!warning.empty()) raiseNotice(p.t.wait, "Band", warning);
  }
}

}  // namespace

WaitSource stationPresenceSource(Program& p) {
  return {"station presence", kEveryWait, {}, {},
          [&p]() -> int {
            if (!p.presence.link) return -1;
            const Program::StationFeed& f = p.stationFeed;
            std::int64_t due = f.presenceDueAtMs < 0 ? -1 : std::max<std::int64_t>(0, f.presenceDueAtMs - p.clock.monotonicMs());
            if (f.ownSending) due = due < 0 ? kSendingLookMs : std::min(due, kSendingLookMs);
            return static_cast<int>(std::min<std::int64_t>(due, 60'000));
          },
          [&p](WaitStep&) {
            if (p.presence.link) servePresence(p);
          }};
}

WaitOverlay interlockStateOverlay(Program& p) {
  return {"interlock state", [&p](TextScreen& s) {
            // The status window's free row under the band table.
            constexpr int kColumn = 44, kRow = 14;
            const std::string_view text =
                p.presence.link ? interlockStatus(p.t.settings.netLock, p.presence.connected) : std::string_view();
            if (!text.empty()) {
              writeAt(s, kColumn, kRow, kAttrRed, std::string(text));
              p.stationFeed.interlockShown = true;
            } else if (p.stationFeed.interlockShown) {
              writeAt(s, kColumn, kRow, kAttrWhite, std::string(interlockStatus(true, false).size(), ' '));
              p.stationFeed.interlockShown = false;
            }
          }};
}

}  // namespace tarn
