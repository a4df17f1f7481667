#include "net/presence.h"

#include "net/station_message.h"
#include "net/wire_bytes.h"

namespace tarn {
namespace {

constexpr std::string_view kTopicRoot = "tarn/1/";
constexpr std::uint8_t kAlive = 1, kGone = 2;
constexpr std::uint8_t kSendingFlag = 1, kCqFlag = 2;

bool validGroup(std::string_view group) { return !group.empty() && noControls(group); }

std::string groupRoot(std::string_view group) { return std::string(kTopicRoot) + groupTopicWord(group); }

// The magic and the format; the fault when they are not ours.
PresenceFault readHead(WireReader& in, char second) {
  if (in.bytes.size() < 3 || in.bytes[0] != 'T' || in.bytes[1] != second) return PresenceFault::kMalformed;
  in.at = 2;
  return in.number(1) == kPresenceFormat ? PresenceFault::kNone : PresenceFault::kUnknownFormat;
}

}  // namespace

std::string encodePresence(const Presence& p) {
  std::string out = "TP";
  out.push_back(static_cast<char>(kPresenceFormat));
  out.push_back(static_cast<char>(p.gone ? kGone : kAlive));
  putText(out, p.group, kMaxGroupName);
  putText(out, p.name, kMaxPositionName);
  if (p.gone) return out;
  putText(out, p.op, kMaxOperatorText);
  out.push_back(static_cast<char>(p.band));
  out.push_back(static_cast<char>(p.mode));
  out.push_back(static_cast<char>((p.sending ? kSendingFlag : 0) | (p.cqLoop ? kCqFlag : 0)));
  putNumber(out, p.frequencyHz, 8);
  putNumber(out, p.qsos, 4);
  putNumber(out, p.rate, 2);
  putNumber(out, static_cast<std::uint64_t>(p.clockMs), 8);
  return out;
}

DecodedPresence decodePresence(std::string_view payload) {
  DecodedPresence d;
  if (payload.size() > kMaxPresenceSize) {
    d.fault = PresenceFault::kOversized;
    return d;
  }
  WireReader in{payload};
  d.fault = readHead(in, 'P');
  if (d.fault != PresenceFault::kNone) return d;
  d.fault = PresenceFault::kMalformed;
  Presence p;
  const std::uint64_t kind = in.number(1);
  p.group = in.text(kMaxGroupName);
  p.name = in.text(kMaxPositionName);
  if (!in.ok || (kind != kAlive && kind != kGone) || !validGroup(p.group) || !validPositionName(p.name)) return d;
  p.gone = kind == kGone;
  if (!p.gone) {
    p.op = in.text(kMaxOperatorText);
    const std::uint64_t band = in.number(1), mode = in.number(1), flags = in.number(1);
    p.frequencyHz = in.number(8);
    p.qsos = static_cast<std::uint32_t>(in.number(4));
    p.rate = static_cast<std::uint16_t>(in.number(2));
    p.clockMs = static_cast<std::int64_t>(in.number(8));
    if (!in.ok || !noControls(p.op) || band >= kBandCount || mode >= kModeCount || flags > (kSendingFlag | kCqFlag) ||
        p.clockMs < 0)
      return d;
    p.band = static_cast<Band>(band);
    p.mode = static_cast<Mode>(mode);
    p.sending = (flags & kSendingFlag) != 0;
    p.cqLoop = (flags & kCqFlag) != 0;
  }
  if (!in.done()) return d;
  d.presence = std::move(p);
  d.fault = PresenceFault::kNone;
  return d;
}

std::string encodeTalk(const TalkMessage& m) {
  std::string out = "TQ";
  out.push_back(static_cast<char>(kPresenceFormat));
  putText(out, m.group, kMaxGroupName);
  putText(out, m.name, kMaxPositionName);
  putNumber(out, static_cast<std::uint64_t>(m.clockMs), 8);
  putText(out, m.text, kMaxTalkText);
  return out;
}

DecodedTalk decodeTalk(std::string_view payload) {
  DecodedTalk d;
  if (payload.size() > kMaxTalkSize) {
    d.fault = PresenceFault::kOversized;
    return d;
  }
  WireReader in{payload};
  d.fault = readHead(in, 'Q');
  if (d.fault != PresenceFault::kNone) return d;
  d.fault = PresenceFault::kMalformed;
  TalkMessage m;
  m.group = in.text(kMaxGroupName);
  m.name = in.text(kMaxPositionName);
  m.clockMs = static_cast<std::int64_t>(in.number(8));
  m.text = in.text(kMaxTalkText);
  if (!in.done() || !validGroup(m.group) || !validPositionName(m.name) || m.clockMs < 0) return d;
  d.talk = std::move(m);
  d.fault = PresenceFault::kNone;
  return d;
}

std::string presenceTopic(std::string_view group, std::string_view name) {
  return groupRoot(group) + "/presence/" + std::string(name);
}

std::string presenceTopicFilter(std::string_view group) { return groupRoot(group) + "/presence/+"; }

std::string talkTopic(std::string_view group) { return groupRoot(group) + "/talk"; }

std::optional<std::string> parsePresenceTopic(std::string_view group, std::string_view topic) {
  const std::string prefix = groupRoot(group) + "/presence/";
  if (!topic.starts_with(prefix)) return std::nullopt;
  topic.remove_prefix(prefix.size());
  if (!validPositionName(topic)) return std::nullopt;
  return std::string(topic);
}

std::string goneMessage(std::string_view group, std::string_view name) {
  Presence p;
  p.group = std::string(group);
  p.name = std::string(name);
  p.gone = true;
  return encodePresence(p);
}

DecodedPresence receivePresence(std::string_view group, std::string_view topic, std::string_view payload) {
  DecodedPresence d = decodePresence(payload);
  if (!d.presence) return d;
  if (d.presence->group != group.substr(0, kMaxGroupName)) {
    d = {std::nullopt, PresenceFault::kOtherGroup};
  } else if (parsePresenceTopic(group, topic) != d.presence->name) {
    d = {std::nullopt, PresenceFault::kWrongTopic};
  }
  return d;
}

DecodedTalk receiveTalk(std::string_view group, std::string_view topic, std::string_view payload) {
  DecodedTalk d = decodeTalk(payload);
  if (!d.talk) return d;
  if (d.talk->group != group.substr(0, kMaxGroupName)) {
    d = {std::nullopt, PresenceFault::kOtherGroup};
  } else if (topic != talkTopic(group)) {
    d = {std::nullopt, PresenceFault::kWrongTopic};
  }
  return d;
}

}  // namespace tarn
