// A message from the broker, any bytes on any topic: the decoder never reads outside the payload,
// keeps no control byte in any text it gives, and what it gives is exactly what encodes back to a
// payload that decodes to the same message; a message accepted on a topic names the topic's QSO.
#include "fuzz/fuzz_target.h"
#include "net/station_message.h"

namespace tarn::fuzz {

// Parts: the topic, then the payload.
void stationMessageTarget(std::string_view input) {
  const auto part = pieces(input, 2);
  const std::string_view topic = part[0], payload = part[1];
  const DecodedMessage d = decodeMessage(payload);
  expect(d.message.has_value() == (d.fault == MessageFault::kNone), "a message comes with no fault, a fault without one");
  if (d.message) {
    const StationMessage& m = *d.message;
    expect(payload.size() <= kMaxMessageSize, "no message is taken from an oversized payload");
    expect(validPositionName(m.id.owner), "the owner is a position name");
    expect(!holdsControlByte(m.group) && !holdsControlByte(m.memo), "no control byte in the group or the memo");
    expect(!holdsControlByte(std::string_view(m.qso.call.data(), m.qso.call.size())) &&
               !holdsControlByte(std::string_view(m.qso.exchange.data(), m.qso.exchange.size())),
           "no control byte in the call or the exchange");
    expect(m.qso.band < kBandCount && m.qso.mode < kModeCount, "band and mode are in range");
    const std::string again = encodeMessage(m);
    expect(again.size() == payload.size(), "a decoded message encodes back to its length");
    const DecodedMessage back = decodeMessage(again);
    expect(back.message && *back.message == m, "a decoded message encodes back to itself");
  }
  const DecodedMessage r = receiveMessage("JA1ZZZ", topic, payload);
  if (r.message) {
    expect(r.message->group == "JA1ZZZ", "a received message is of our group");
    const auto id = parseQsoTopic("JA1ZZZ", topic);
    expect(id && *id == r.message->id, "a received message is the topic's QSO");
  }
}

}  // namespace tarn::fuzz
