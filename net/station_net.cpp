/*
 * Keeps the broker's copy of the own QSOs up to date and follows those of the other positions.
 * receiveStation empties the link and writes the other positions' logs; serveStationNet takes its
 * result and brings net up to date. Each new connection sends a marker on the own sync topic.
 * Until it comes back, own QSOs only wait; then whatever the broker lacks is sent. startStationNet
 * has to run before serving, as it sets the link, the log and the nonce behind the marker.
 */
#include "net/station_net.h"

#include <algorithm>
#include <cstdio>

namespace tarn {
namespace {

// Sixteen hex digits, padded with zeros, and the terminating null fill text exactly: 255 gives
// 00000000000000ff.
std::string nonceText(std::uint64_t nonce) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(nonce));
  return text;
}

void publishMessage(StationNet& net, const StationMessage& m) {
  net.link->publish(qsoTopic(net.own.group, m.id), encodeMessage(m), true);
}

// Every own QSO the broker holds at an older version, or not at all, is sent.
void sendWhatTheBrokerLacks(StationNet& net) {
  // With the broker at version 2 and ours at 3 the QSO is sent; with both at 3 it is not.
  auto lacks = [&](std::uint32_t number, std::uint32_t version) {
    auto it = net.brokerOwn.find(number);
    return it == net.brokerOwn.end() || it->second < version;
  };
  const QsoIdentities& ids = net.own.ids;
  for (std::size_t k = 0; k < ids.live.size(); ++k)
    if (lacks(ids.live[k].number, ids.live[k].version)) publishMessage(net, ownMessage(net.own, *net.log, k));
  for (std::size_t g = 0; g < ids.gone.size(); ++g)
    if (lacks(ids.gone[g].number, ids.gone[g].version)) publishMessage(net, ownDeletion(net.own, g));
  // The loops above went through the own QSOs by version, the waiting ones among them.
  net.waiting.clear();
}

void tellNameClash(StationNet& net, StationServe& out) {
  if (net.nameClash) return;
  net.nameClash = true;
  out.notices.push_back("network: another position is named " + net.own.name);
}

}  // namespace

std::vector<std::string> stationSubscriptions(const std::string& group, const std::string& name) {
  return {qsoTopicFilter(group), syncTopic(group, name)};
}

void startStationNet(StationNet& net, StationLink& link, const LogStore& log, std::uint64_t nonce) {
  net.link = &link;
  net.log = &log;
  net.nonce = nonce;
  net.view.clear();
  // The view is a copy of the logs as they are now and later follows the changes alone, so the
  // logs have to be open before this.
  for (const auto& [name, p] : net.logs.positions) {
    auto& records = net.view[name];
    for (const auto& n : p->store.nodes) records.push_back(n.qso);
  }
}

StationInbound receiveStation(StationLogs& logs, StationLink& link, std::size_t most) {
  StationInbound r;
  LinkInbox in = link.take(most);
  // A full batch may have emptied the link exactly; the next call then finds nothing.
  r.more = in.messages.size() == most;
  r.connections = in.connections;
  r.connected = in.connected;
  r.reason = std::move(in.reason);
  r.oversized = in.oversized;
  r.unacknowledged = in.unacknowledged;
  const std::string ownSync = syncTopic(logs.group, logs.ownName);
  // tarn/1/GROUP/qso/: every other topic of the group is passed on as it came.
  const std::string qsoTopics = qsoTopicFilter(logs.group).substr(0, qsoTopicFilter(logs.group).size() - 3);
  std::vector<StationMessage> others;
  for (LinkMessage& m : in.messages) {
    if (m.topic == ownSync) {
      r.events.push_back({InboundEvent::kMarker, 0, 0, std::move(m.payload)});
      continue;
    }
    if (!m.topic.starts_with(qsoTopics)) {
      r.passed.push_back(std::move(m));
      continue;
    }
    DecodedMessage d = receiveMessage(logs.group, m.topic, m.payload);
    if (!d.message) {
      ++r.ignored[static_cast<int>(d.fault)];
      continue;
    }
    if (d.message->id.owner == logs.ownName) {
      r.events.push_back({InboundEvent::kOwnSeen, d.message->id.number, d.message->version, {}});
      continue;
    }
    others.push_back(std::move(*d.message));
  }
  if (!others.empty()) r.changes = applyStationMessages(logs, others);
  return r;
}

StationServe serveStationNet(StationNet& net, StationInbound in) {
  StationServe out;
  out.more = in.more;
  const std::string ownSync = syncTopic(net.own.group, net.own.name);
  const std::string ownPrefix = "M" + nonceText(net.nonce) + "-";
  // The count tells of a new connection even when the link dropped and came back between two
  // calls. What the broker holds is learnt anew, and the count in the marker tells it from an
  // earlier connection's.
  if (in.connections != net.connections) {
    net.connections = in.connections;
    net.synced = false;
    net.brokerOwn.clear();
    net.marker = ownPrefix + std::to_string(in.connections);
    net.link->publish(ownSync, net.marker, false);
  }
  if (in.connected) {
    net.toldDown = false;
  } else if (!net.toldDown && !in.reason.empty()) {
    net.toldDown = true;
    out.notices.push_back("network: not connected (" + in.reason + ")");
  }
  net.connected = in.connected;
  net.reason = in.connected ? std::string() : in.reason;
  net.oversized += in.oversized;
  net.unacknowledged = in.unacknowledged;
  for (int f = 0; f < kMessageFaultCount; ++f) net.ignored[f] += in.ignored[f];

  std::unordered_map<std::uint32_t, std::uint32_t> ownVersion;
  auto knownVersion = [&](std::uint32_t number) -> long long {
    if (ownVersion.empty()) {
      for (const auto& e : net.own.ids.live) ownVersion[e.number] = e.version;
      for (const auto& e : net.own.ids.gone) ownVersion[e.number] = std::max(ownVersion[e.number], e.version);
      // decodeMessage refuses number 0, so this entry stands for no QSO; it keeps the map from
      // being empty, and a position without QSOs does not rebuild it at each event.
      ownVersion[0] = 0;
    }
    auto it = ownVersion.find(number);
    return it == ownVersion.end() ? -1 : it->second;
  };
  // In order of arrival: the own QSOs the broker retained have to be in brokerOwn before the
  // marker sets off sendWhatTheBrokerLacks, or they would be sent again.
  for (InboundEvent& e : in.events) {
    if (e.kind == InboundEvent::kMarker) {
      if (e.payload == net.marker) {
        net.synced = true;
        sendWhatTheBrokerLacks(net);
      } else if (!e.payload.starts_with(ownPrefix)) {
        tellNameClash(net, out);
        // The answer lets the other side see the clash too. A foreign marker is answered once;
        // otherwise two positions would answer each other without end.
        if (net.answered.insert(e.payload).second) net.link->publish(ownSync, net.marker, false);
      }
      continue;
    }
    auto& held = net.brokerOwn[e.number];
    held = std::max(held, e.version);
    // Ours at a version we never gave, or a number we never gave: someone else writes as us.
    if (knownVersion(e.number) < static_cast<long long>(e.version)) tellNameClash(net, out);
  }
  for (const StationChange& c : in.changes) {
    // Each index holds for the log as it was at that change: after record 0 is removed, a change
    // of record 0 means the former record 1.
    auto& records = net.view[c.position];
    switch (c.kind) {
      case StationChangeKind::kAdded:
        records.insert(records.begin() + static_cast<std::ptrdiff_t>(std::min(c.record, records.size())), c.after);
        break;
      case StationChangeKind::kChanged:
        if (c.record < records.size()) records[c.record] = c.after;
        break;
      case StationChangeKind::kRemoved:
        if (c.record < records.size()) records.erase(records.begin() + static_cast<std::ptrdiff_t>(c.record));
        break;
    }
  }
  out.changes = std::move(in.changes);
  out.passed = std::move(in.passed);
  return out;
}

StationServe serveStationNet(StationNet& net) {
  return serveStationNet(net, receiveStation(net.logs, *net.link, net.serveBatch));
}

// Until the broker's state is known only the number is kept; sendWhatTheBrokerLacks later sends
// the QSO as it is then, so several changes cost one message.
void shareOwnQso(StationNet& net, const StationMessage& m) {
  if (net.link && net.connected && net.synced) publishMessage(net, m);
  else net.waiting.insert(m.id.number);
}

std::size_t waitingOwnQsos(const StationNet& net) {
  return net.waiting.size() + (net.link ? net.link->unacknowledged() : 0);
}

std::size_t otherPositionsQsos(const StationNet& net) {
  std::size_t n = 0;
  for (const auto& [name, records] : net.view) n += records.size();
  return n;
}

std::uint64_t ignoredMessages(const StationNet& net) {
  // Payloads the link dropped for their size do not reach decodeMessage, so the sum counts none of
  // them twice.
  std::uint64_t n = net.oversized;
  for (auto c : net.ignored) n += c;
  return n;
}

}  // namespace tarn
