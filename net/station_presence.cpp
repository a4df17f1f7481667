/*
 * Moves one position's presence and talk between the link and its table. Incoming messages are
 * split by topic: those on the talk topic become talk lines, the others are decoded as presences,
 * and faulty ones are only counted. Outgoing presence goes through the pacer. startStationPresence
 * must come first, as it sets the link, and takePresenceNews must run before sharePresence or
 * sendTalk can send, because it supplies the connected flag.
 */
#include "net/station_presence.h"

#include <algorithm>

namespace tarn {

std::vector<std::string> presenceSubscriptions(const std::string& group) {
  return {presenceTopicFilter(group), talkTopic(group)};
}

PresenceWill presenceWill(const std::string& group, const std::string& name) {
  return {presenceTopic(group, name), goneMessage(group, name)};
}

void startStationPresence(StationPresence& p, StationLink& link, const std::string& group, const std::string& name) {
  p = StationPresence{};
  p.link = &link;
  p.table.group = group;
  p.table.own = name;
}

PresenceNews takePresenceNews(StationPresence& p, std::vector<LinkMessage>& passed, std::uint64_t connections,
                              bool connected, std::int64_t steadyMs, std::int64_t clockMs) {
  PresenceNews news;
  // Comparing the count rather than the connected flag also catches a link that dropped and came
  // back between two calls.
  if (connections != p.connections) {
    p.connections = connections;
    presenceResend(p.pacer);
  }
  p.connected = connected;
  const std::string talk = talkTopic(p.table.group);
  for (const LinkMessage& m : passed) {
    if (m.topic == talk) {
      DecodedTalk d = receiveTalk(p.table.group, m.topic, m.payload);
      if (!d.talk) {
        countIgnored(p.table, d.fault);
      } else if (d.talk->name != p.table.own) {  // our own line, back from the broker: kept when sent
        takeTalk(p.table, *d.talk, false);
        // takeTalk drops lines from the front, so the back is the line just added, already cut to
        // the kept length.
        news.talk.push_back(p.table.talk.back());
      }
      continue;
    }
    const DecodedPresence d = receivePresence(p.table.group, m.topic, m.payload);
    if (!d.presence) {
      countIgnored(p.table, d.fault);
      continue;
    }
    if (takePresence(p.table, *d.presence, m.retained, steadyMs, clockMs)) news.changed = true;
  }
  if (sweepSilence(p.table, steadyMs)) news.changed = true;
  return news;
}

std::int64_t sharePresence(StationPresence& p, Presence own, std::int64_t steadyMs, std::int64_t clockMs) {
  const std::int64_t silence = silenceDueMs(p.table, steadyMs);
  // While not connected only the others' silence is timed, so the caller still knows when to
  // sweep.
  if (!p.link || !p.connected) return silence;
  own.group = p.table.group;
  own.name = p.table.own;
  own.clockMs = 0;
  std::int64_t due = presenceDueMs(p.pacer, own, steadyMs);
  if (due == 0) {
    presenceSent(p.pacer, own, steadyMs);
    Presence stamped = own;
    stamped.clockMs = clockMs;
    p.link->publishStatus(presenceTopic(p.table.group, p.table.own), encodePresence(stamped), true);
    // Asked again after sending, the pacer gives the full heartbeat of 5000 ms; if a position goes
    // silent in 3200 ms, the result is 3200.
    due = presenceDueMs(p.pacer, own, steadyMs);
  }
  return silence < 0 ? due : std::min(due, silence);
}

bool sendTalk(StationPresence& p, const std::string& text, std::int64_t clockMs) {
  if (!p.link || !p.connected) return false;
  const TalkMessage m{p.table.group, p.table.own, clockMs, text.substr(0, kMaxTalkText)};
  p.link->publishStatus(talkTopic(p.table.group), encodeTalk(m), false);
  takeTalk(p.table, m, true);
  return true;
}

}  // namespace tarn
