// The messages positions of one station exchange through the broker, and their topics.
//
// Every QSO of the station has an identity: the position that logged it (its NETNAME, 1-8 letters and
// digits) and a number that position never gives again. Each change of a QSO raises its version; a
// message carries the QSO's whole state at a version (the record and its memo, or the mark that it is
// deleted), so applying messages twice or in any order ends in the state of the highest version.
//
// Every byte of a message is outside input. The payload, little-endian, exactly this long:
//   0 'T' 'N' | 2 format u8 (1) | 3 kind u8 (1 QSO, 2 deleted) | 4 group length u8, group bytes
//   | owner length u8, owner bytes | number u32 | version u32
//   kind 1 only: | the 56-byte record | memo length u8, memo bytes
// A payload over kMaxMessageSize is refused before it is read. Topics, all under the station's group:
//   tarn/1/GROUP/qso/OWNER/NUMBER  the QSO's state, retained (a late joiner gets every QSO)
//   tarn/1/GROUP/sync/OWNER        a position's own marker: once it comes back, the broker has
//                                  delivered everything retained before it
// GROUP in a topic is the group's topic word (groupTopicWord); the payload holds the group itself.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/qso_record.h"

namespace tarn {

inline constexpr std::size_t kMaxMessageSize = 512;
inline constexpr std::size_t kMaxPositionName = 8;
inline constexpr std::size_t kMaxGroupName = 32;
inline constexpr std::size_t kMaxMemoText = 255;
inline constexpr std::uint8_t kMessageFormat = 1;

enum class MessageKind : std::uint8_t { kQso = 1, kDeleted = 2 };

struct QsoId {
  std::string owner;          // the position that logged it
  std::uint32_t number = 0;   // 1 and up, never given twice by the owner
  friend auto operator<=>(const QsoId&, const QsoId&) = default;
};

struct StationMessage {
  MessageKind kind = MessageKind::kQso;
  std::string group;
  QsoId id;
  std::uint32_t version = 1;  // 1 when logged, one more at each change
  QsoRecord qso;              // kQso only; memoNo is the sender's and means nothing elsewhere
  std::string memo;           // kQso only: the memo's text, up to 255 bytes
  friend bool operator==(const StationMessage&, const StationMessage&) = default;
};

// Why a message was ignored. Each is counted where messages are received.
enum class MessageFault : std::uint8_t {
  kNone = 0,
  kOversized,      // over kMaxMessageSize
  kMalformed,      // not a message of ours, cut short, too long, or a field out of its range
  kUnknownFormat,  // a format this program does not read
  kOtherGroup,     // of another station sharing the broker
  kNotOwner,       // the topic's position is not the QSO's owner (or topic and payload disagree)
};
inline constexpr int kMessageFaultCount = 6;
std::string_view messageFaultText(MessageFault f);

struct DecodedMessage {
  std::optional<StationMessage> message;
  MessageFault fault = MessageFault::kNone;
};

// A position name is 1-8 ASCII letters and digits.
bool validPositionName(std::string_view name);
// The group's word in topics: letters and digits as they are, every other byte '_' (at most 32).
std::string groupTopicWord(std::string_view group);

std::string encodeMessage(const StationMessage& m);
// Reads a payload; nothing of it is trusted: every field is checked for its range.
DecodedMessage decodeMessage(std::string_view payload);

std::string qsoTopic(std::string_view group, const QsoId& id);
std::string qsoTopicFilter(std::string_view group);   // every QSO of the group
std::string syncTopic(std::string_view group, std::string_view owner);

// A QSO topic taken apart; nothing when it is not one of the group's QSO topics.
std::optional<QsoId> parseQsoTopic(std::string_view group, std::string_view topic);

// A message received on `topic`, decoded and checked against the station: the topic must be a QSO
// topic of our group naming the payload's owner and number, and the payload's group ours.
DecodedMessage receiveMessage(std::string_view group, std::string_view topic, std::string_view payload);

}  // namespace tarn
