/*
 * Turns a QSO's state into a payload and a topic, and takes both apart again. encodeMessage and
 * decodeMessage go through the fields in the same order and have to change together. Arriving
 * messages go through receiveMessage, which decodes first and then holds group, owner and number
 * against the topic. A message is handed out only with the fault kNone.
 */
#include "net/station_message.h"

#include <array>

#include "net/wire_bytes.h"

namespace tarn {
namespace {

constexpr std::string_view kTopicRoot = "tarn/1/";

// Plain ASCII ranges: the locale has no say, and bytes from 0x80 up do not match.
bool isAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The fields a position may log: a record out of these ranges is not one tarn wrote.
bool recordInRange(const QsoRecord& q) {
  for (char c : q.call)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  if (!noControls(std::string_view(q.exchange.data(), q.exchange.size()))) return false;
  if (q.month < 1 || q.month > 12 || q.day < 1 || q.day > 31) return false;
  // The time is hours times 100 plus minutes: 2359 passes, 2360 fails on its 60 minutes, 2400 on
  // its 24 hours.
  if (q.time < 0 || q.time / 100 > 23 || q.time % 100 > 59) return false;
  return q.band < kBandCount && q.mode < kModeCount && q.power < 11 && q.cqFlag <= 1;
}

}  // namespace

std::string_view messageFaultText(MessageFault f) {
  switch (f) {
    case MessageFault::kNone: return "none";
    case MessageFault::kOversized: return "oversized";
    case MessageFault::kMalformed: return "malformed";
    case MessageFault::kUnknownFormat: return "unknown format";
    case MessageFault::kOtherGroup: return "another group";
    case MessageFault::kNotOwner: return "not the owner";
  }
  return "?";
}

bool validPositionName(std::string_view name) {
  if (name.empty() || name.size() > kMaxPositionName) return false;
  for (char c : name)
    if (!isAlnum(c)) return false;
  return true;
}

// The characters with a meaning in MQTT topics (/, + and #) become '_' too. Different groups can
// end in one word: "A-1" and "A 1" both give A_1, which is why receiveMessage compares the group
// in the payload as well.
std::string groupTopicWord(std::string_view group) {
  std::string word;
  for (char c : group.substr(0, kMaxGroupName)) word.push_back(isAlnum(c) ? c : '_');
  return word.empty() ? std::string("_") : word;
}

// With every text at its limit this makes 366 bytes, under kMaxMessageSize: 4, then 33 for the
// group, 9 for the owner, 8 for number and version, 56 for the record and 256 for the memo. A
// text's length takes one byte, so no limit can go above 255.
std::string encodeMessage(const StationMessage& m) {
  std::string out = "TN";
  out.push_back(static_cast<char>(kMessageFormat));
  out.push_back(static_cast<char>(m.kind));
  putText(out, m.group, kMaxGroupName);
  putText(out, m.id.owner, kMaxPositionName);
  putNumber(out, m.id.number, 4);
  putNumber(out, m.version, 4);
  if (m.kind == MessageKind::kQso) {
    const RecordBytes r = encodeRecord(m.qso);
    out.append(reinterpret_cast<const char*>(r.data()), r.size());
    putText(out, m.memo, kMaxMemoText);
  }
  return out;
}

DecodedMessage decodeMessage(std::string_view payload) {
  DecodedMessage d;
  if (payload.size() > kMaxMessageSize) {
    d.fault = MessageFault::kOversized;
    return d;
  }
  // Set ahead, so that each plain return below reports it.
  d.fault = MessageFault::kMalformed;
  WireReader in{payload};
  if (in.take(2) != "TN") return d;
  const std::uint8_t format = in.u8();
  if (!in.ok) return d;
  if (format != kMessageFormat) {
    d.fault = MessageFault::kUnknownFormat;
    return d;
  }
  StationMessage m;
  const std::uint8_t kind = in.u8();
  if (kind != static_cast<std::uint8_t>(MessageKind::kQso) && kind != static_cast<std::uint8_t>(MessageKind::kDeleted))
    return d;
  m.kind = static_cast<MessageKind>(kind);
  const std::uint8_t groupLength = in.u8();
  m.group = std::string(in.take(groupLength));
  const std::uint8_t ownerLength = in.u8();
  m.id.owner = std::string(in.take(ownerLength));
  m.id.number = in.u32();
  m.version = in.u32();
  if (!in.ok || m.group.empty() || groupLength > kMaxGroupName || !noControls(m.group) ||
      !validPositionName(m.id.owner) || m.id.number == 0 || m.version == 0)
    return d;
  if (m.kind == MessageKind::kQso) {
    const std::string_view record = in.take(kRecordSize);
    // decodeRecord gets a bare pointer without a length, so the whole record has to be there
    // before it runs.
    if (!in.ok) return d;
    m.qso = decodeRecord(reinterpret_cast<const std::uint8_t*>(record.data()));
    m.qso.memoNo = 0;
    const std::uint8_t memoLength = in.u8();
    m.memo = std::string(in.take(memoLength));
    if (!in.ok || !recordInRange(m.qso) || !noControls(m.memo)) return d;
  }
  if (in.at != payload.size()) return d;
  d.message = std::move(m);
  d.fault = MessageFault::kNone;
  return d;
}

std::string qsoTopic(std::string_view group, const QsoId& id) {
  return std::string(kTopicRoot) + groupTopicWord(group) + "/qso/" + id.owner + "/" + std::to_string(id.number);
}

std::string qsoTopicFilter(std::string_view group) {
  return std::string(kTopicRoot) + groupTopicWord(group) + "/qso/+/+";
}

std::string syncTopic(std::string_view group, std::string_view owner) {
  return std::string(kTopicRoot) + groupTopicWord(group) + "/sync/" + std::string(owner);
}

std::optional<QsoId> parseQsoTopic(std::string_view group, std::string_view topic) {
  const std::string prefix = std::string(kTopicRoot) + groupTopicWord(group) + "/qso/";
  if (!topic.starts_with(prefix)) return std::nullopt;
  topic.remove_prefix(prefix.size());
  const std::size_t slash = topic.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  QsoId id{std::string(topic.substr(0, slash)), 0};
  const std::string_view digits = topic.substr(slash + 1);
  // No leading zero, so a QSO has one topic only: 7, not 07, and 0 is out. Ten digits are enough
  // for 4294967295, and n cannot overflow its 64 bits before the range check below.
  if (!validPositionName(id.owner) || digits.empty() || digits.size() > 10 || digits[0] == '0') return std::nullopt;
  std::uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n > 0xFFFFFFFFu) return std::nullopt;
  id.number = static_cast<std::uint32_t>(n);
  return id;
}

DecodedMessage receiveMessage(std::string_view group, std::string_view topic, std::string_view payload) {
  DecodedMessage d = decodeMessage(payload);
  if (!d.message) return d;
  // The own group is cut to the length a payload may carry; one of 40 bytes would otherwise not
  // match its own messages.
  if (d.message->group != group.substr(0, kMaxGroupName)) {
    d.message.reset();
    d.fault = MessageFault::kOtherGroup;
    return d;
  }
  const std::optional<QsoId> id = parseQsoTopic(group, topic);
  if (!id || *id != d.message->id) {
    d.message.reset();
    d.fault = MessageFault::kNotOwner;
  }
  return d;
}

}  // namespace tarn
