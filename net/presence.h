// What each position of the station tells the others about itself (its presence) and the short words
// operators pass between positions (talk), with their topics.
//
// A presence is the position's whole state at one moment: name, operator, band, mode, the rig's
// frequency, whether it is sending or in a CQ loop, its QSO count and rate, and its clock. It is
// retained on the broker, so a position joining later sees every other at once; the broker's last
// will of a position is its "gone" presence (name only), published for it when its connection is lost
// without a goodbye. A talk line is not retained: it is for the positions on the air now.
//
// Every byte of either is outside input. Payloads, little-endian, exactly this long:
//   presence: 'T' 'P' | format u8 (1) | kind u8 (1 here, 2 gone) | group length u8, group
//             | name length u8, name | kind 1 only: operator length u8, operator | band u8 | mode u8
//             | flags u8 (1 sending, 2 CQ loop) | frequency u64 (Hz, 0 none) | QSOs u32
//             | rate u16 (QSOs an hour) | clock i64 (ms since 1970, UTC)
//   talk:     'T' 'Q' | format u8 (1) | group length u8, group | name length u8, name
//             | clock i64 | text length u8, text (Shift-JIS, up to kMaxTalkText bytes)
// Topics, under the group's topic word (net/station_message.h groupTopicWord):
//   tarn/1/GROUP/presence/NAME   a position's presence, retained, and its last will
//   tarn/1/GROUP/talk            every talk line of the group
// The talk text is kept as it came: it reaches the screen only as cells, where a control byte is a
// visible placeholder, as any text from outside is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/qso_record.h"

namespace tarn {

inline constexpr std::size_t kMaxPresenceSize = 160;
inline constexpr std::size_t kMaxOperatorText = 20;
inline constexpr std::size_t kMaxTalkText = 60;
inline constexpr std::size_t kMaxTalkSize = 128;
inline constexpr std::uint8_t kPresenceFormat = 1;

struct Presence {
  std::string group;
  std::string name;             // the position's NETNAME
  bool gone = false;            // the last will or a goodbye: only group and name mean anything
  std::string op;               // the operator's name (tarn.op, Shift-JIS), "" for none
  Band band = Band::k7;
  Mode mode = Mode::kCw;
  std::uint64_t frequencyHz = 0;  // the rig's, 0 without one
  bool sending = false;         // the transmitter keyed by the keyer or a voice message
  bool cqLoop = false;
  std::uint32_t qsos = 0;
  std::uint16_t rate = 0;       // QSOs an hour
  std::int64_t clockMs = 0;     // the position's clock when it published this
  friend bool operator==(const Presence&, const Presence&) = default;
};

struct TalkMessage {
  std::string group;
  std::string name;             // the position that sent it
  std::int64_t clockMs = 0;     // its clock when sent
  std::string text;             // as typed there, up to kMaxTalkText bytes
  friend bool operator==(const TalkMessage&, const TalkMessage&) = default;
};

// Why a presence or talk message was ignored (counted where they are received).
enum class PresenceFault : std::uint8_t {
  kNone = 0,
  kOversized,
  kMalformed,      // not a message of ours, cut short, too long or a field out of its range
  kUnknownFormat,
  kOtherGroup,
  kWrongTopic,     // the topic is not the group's or names another position than the payload
};
inline constexpr int kPresenceFaultCount = 6;

struct DecodedPresence {
  std::optional<Presence> presence;
  PresenceFault fault = PresenceFault::kNone;
};
struct DecodedTalk {
  std::optional<TalkMessage> talk;
  PresenceFault fault = PresenceFault::kNone;
};

std::string encodePresence(const Presence& p);
DecodedPresence decodePresence(std::string_view payload);
std::string encodeTalk(const TalkMessage& m);
DecodedTalk decodeTalk(std::string_view payload);

std::string presenceTopic(std::string_view group, std::string_view name);
std::string presenceTopicFilter(std::string_view group);  // every position's presence
std::string talkTopic(std::string_view group);
// The position a presence topic of the group names; nothing when it is not one.
std::optional<std::string> parsePresenceTopic(std::string_view group, std::string_view topic);

// The payload of a position's last will (and of its goodbye): it is gone.
std::string goneMessage(std::string_view group, std::string_view name);

// Received on `topic`: decoded and checked against the station (our group, the topic naming the
// payload's position).
DecodedPresence receivePresence(std::string_view group, std::string_view topic, std::string_view payload);
DecodedTalk receiveTalk(std::string_view group, std::string_view topic, std::string_view payload);

}  // namespace tarn
