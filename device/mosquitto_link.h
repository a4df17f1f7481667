// The station's broker spoken through libmosquitto, on a thread of its own (device side of
// net/station_link.h).
//
// The thread runs the library's loop: it connects (TLS for mqtts://), subscribes on every
// connection, delivers what arrives into an inbox under a mutex and raises an eventfd for the main
// thread, and after a failure tries again with a back-off that doubles from 250 ms to at most 5 s.
// publish only queues the message for a sender thread that hands it to the library, so the caller
// never waits on the library's locks (the main thread's key wait stays free of the network). The password is
// given to the library and wiped from here; it is never written anywhere else.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/station_link.h"

struct mosquitto;
struct mosquitto_message;

namespace tarn {

// NET mqtt://HOST[:PORT] or mqtts://HOST[:PORT] (ports 1883 and 8883 when not given).
struct BrokerAddress {
  std::string host;
  int port = 1883;
  bool tls = false;
};
// Nothing for "none", an empty value or anything that is not such an address.
std::optional<BrokerAddress> parseBrokerAddress(std::string_view text);

// Reads the broker's password from NETPASSFILE: refused (false, problem for the operator, never the
// password) when it is not a regular file or its group or others may read or write it.
bool readPasswordFile(const std::string& path, std::string& password, std::string& problem);

struct BrokerLogin {
  BrokerAddress address;
  std::string caFile;      // NETCA: the CA certificate for mqtts://
  std::string user;        // NETUSER
  std::string password;    // from NETPASSFILE; wiped once given to the library
  std::string clientId;
  int keepAliveSeconds = 10;
  std::vector<std::string> subscriptions;  // QoS 1, on every connection
  // The last will: published (retained) by the broker when the connection is lost without a goodbye,
  // and by stop() as the goodbye. Empty: none.
  std::string willTopic;
  std::string willPayload;
};

struct Settings;

// The login the settings give: nothing with `problem` empty for NET none (a single position);
// nothing with the problem for the operator when NET is not an address, NETNAME is missing or not
// 1-8 letters and digits, or NETPASSFILE is refused. The group is NETGROUP, else MYCALL.
std::optional<BrokerLogin> brokerLoginFrom(const Settings& s, std::string& group, std::string& problem);

class MosquittoLink : public StationLink {
 public:
  MosquittoLink();
  ~MosquittoLink() override;
  MosquittoLink(const MosquittoLink&) = delete;
  MosquittoLink& operator=(const MosquittoLink&) = delete;

  // Starts the thread; false with the problem when the library cannot be set up (TLS files).
  bool start(BrokerLogin login, std::string& problem);
  // Says goodbye (the will, when there is one and the broker is there: up to 500 ms for it and what
  // else is unacknowledged), disconnects and joins the thread (within about 2 s).
  void stop();

  void publish(const std::string& topic, const std::string& payload, bool retain) override;
  void publishStatus(const std::string& topic, const std::string& payload, bool retain) override;
  LinkInbox take(std::size_t most) override;
  int wakeDescriptor() const override { return wakeFd_; }
  std::size_t unacknowledged() override;

 private:
  static void onConnect(struct mosquitto*, void* self, int rc);
  static void onDisconnect(struct mosquitto*, void* self, int rc);
  static void onMessage(struct mosquitto*, void* self, const struct mosquitto_message* m);
  static void onPublish(struct mosquitto*, void* self, int mid);
  void run();
  void send();
  void queue(const std::string& topic, const std::string& payload, bool retain, bool status);
  std::size_t unsentQsos();  // QSOs queued or being handed to the library
  void down(std::string reason);
  void raise();

  struct mosquitto* mosq_ = nullptr;
  BrokerLogin login_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int wakeFd_ = -1;
  std::mutex mutex_;
  std::condition_variable stopWait_;
  LinkInbox inbox_;             // guarded by mutex_ (its messages unused: queue_ holds them)
  std::deque<LinkMessage> queue_;  // guarded by mutex_
  std::set<int> inFlight_;      // guarded by mutex_: published, not yet acknowledged
  std::set<int> earlyAcks_;     // guarded by mutex_: acknowledged before publish returned
  std::set<int> statusInFlight_;  // guarded by mutex_: presence and talk published, not yet acknowledged
  struct Outgoing {
    std::string topic, payload;
    bool retain = false;
    bool status = false;  // presence or talk, not a QSO
  };
  // The sender's queue has a lock of its own, so a caller queueing a message never waits for the
  // library's callbacks (which hold mutex_).
  std::thread sender_;
  std::mutex outMutex_;
  std::condition_variable outWait_;
  std::deque<Outgoing> outbox_;  // guarded by outMutex_: queued, not yet handed to the library
  std::size_t unsentQsos_ = 0;   // guarded by outMutex_: QSOs queued or being handed over
};

}  // namespace tarn
