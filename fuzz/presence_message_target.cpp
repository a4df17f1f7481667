// A presence or a talk line from the broker, any bytes on any topic: the decoders never read outside
// the payload, what they give is within its bounds (a position name, an operator without a control
// byte, a band and mode of the tables, a talk text of at most its capacity) and encodes back to the
// same payload; what is accepted on a topic is of our group and, for a presence, the topic's position.
#include "fuzz/fuzz_target.h"
#include "net/presence.h"
#include "net/station_message.h"

namespace tarn::fuzz {

// Parts: the topic, then the payload.
void presenceMessageTarget(std::string_view input) {
  const auto part = pieces(input, 2);
  const std::string_view topic = part[0], payload = part[1];
  const DecodedPresence d = decodePresence(payload);
  expect(d.presence.has_value() == (d.fault == PresenceFault::kNone), "a presence comes with no fault");
  if (d.presence) {
    const Presence& p = *d.presence;
    expect(payload.size() <= kMaxPresenceSize, "no presence is taken from an oversized payload");
    expect(validPositionName(p.name), "the position is a position name");
    expect(!holdsControlByte(p.group) && !holdsControlByte(p.op), "no control byte in the group or the operator");
    expect(bandIndex(p.band) < kBandCount && modeIndex(p.mode) < kModeCount, "band and mode are in range");
    expect(encodePresence(p) == payload, "a decoded presence encodes back to its payload");
  }
  const DecodedTalk talk = decodeTalk(payload);
  expect(talk.talk.has_value() == (talk.fault == PresenceFault::kNone), "a talk line comes with no fault");
  if (talk.talk) {
    expect(talk.talk->text.size() <= kMaxTalkText, "a talk text is within its capacity");
    expect(validPositionName(talk.talk->name), "a talk line names a position");
    expect(encodeTalk(*talk.talk) == payload, "a decoded talk line encodes back to its payload");
  }
  const DecodedPresence r = receivePresence("JA1ZZZ", topic, payload);
  if (r.presence) {
    expect(r.presence->group == "JA1ZZZ", "a received presence is of our group");
    expect(parsePresenceTopic("JA1ZZZ", topic) == r.presence->name, "a received presence is the topic's position");
  }
  const DecodedTalk rt = receiveTalk("JA1ZZZ", topic, payload);
  if (rt.talk) expect(rt.talk->group == "JA1ZZZ" && topic == talkTopic("JA1ZZZ"), "a received talk line is our group's");
}

}  // namespace tarn::fuzz
