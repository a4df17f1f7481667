// The link to the station's broker as the station network uses it; device/mosquitto_link.h speaks it
// over libmosquitto on a thread of its own, tests may give their own.
//
// Nothing here waits for the network: publish hands the message to the link's thread, take gives
// what arrived since the last call. The link raises wakeDescriptor() (readable) whenever there is
// something to take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

struct LinkMessage {
  std::string topic;
  std::string payload;
  bool retained = false;  // delivered from the broker's retained state, not as it was published
};

struct LinkInbox {
  std::vector<LinkMessage> messages;  // in the order the broker delivered them
  std::uint64_t connections = 0;      // connections made so far (a new one: subscribed again)
  bool connected = false;
  std::string reason;                 // why it is not connected ("connection refused")
  std::uint64_t oversized = 0;        // payloads dropped on arrival for their size
  std::size_t unacknowledged = 0;     // published, the broker's acknowledgement not yet in
};

class StationLink {
 public:
  virtual ~StationLink() = default;
  // A QoS 1 message; retained ones are what a position joining later receives.
  virtual void publish(const std::string& topic, const std::string& payload, bool retain) = 0;
  // The same for what is not a QSO (a position's presence, a talk line): not counted as waiting to be
  // sent, and dropped while not connected (it is sent again once connected).
  virtual void publishStatus(const std::string& topic, const std::string& payload, bool retain) {
    publish(topic, payload, retain);
  }
  // At most `most` messages, oldest first; the descriptor stays raised while more wait.
  virtual LinkInbox take(std::size_t most) = 0;
  virtual int wakeDescriptor() const = 0;
  // Published and not yet acknowledged by the broker, now.
  virtual std::size_t unacknowledged() = 0;
};

}  // namespace tarn
