#include "device/mosquitto_link.h"

#include <fcntl.h>
#include <mosquitto.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>

#include "base/runtime_error.h"
#include "base/shared_library.h"
#include "config/settings.h"
#include "net/station_message.h"
#include "net/station_net.h"

namespace tarn {
namespace {

// libmosquitto's functions, loaded when the first link starts (NET names a broker): a run without the
// station network does not load it, nor the TLS libraries it pulls in.
struct MosquittoApi {
  decltype(&mosquitto_lib_init) libInit = nullptr;
  decltype(&mosquitto_new) newClient = nullptr;
  decltype(&mosquitto_threaded_set) threadedSet = nullptr;
  decltype(&mosquitto_int_option) intOption = nullptr;
  decltype(&mosquitto_connect_callback_set) connectCallbackSet = nullptr;
  decltype(&mosquitto_disconnect_callback_set) disconnectCallbackSet = nullptr;
  decltype(&mosquitto_message_callback_set) messageCallbackSet = nullptr;
  decltype(&mosquitto_publish_callback_set) publishCallbackSet = nullptr;
  decltype(&mosquitto_max_inflight_messages_set) maxInflightMessagesSet = nullptr;
  decltype(&mosquitto_username_pw_set) usernamePwSet = nullptr;
  decltype(&mosquitto_tls_set) tlsSet = nullptr;
  decltype(&mosquitto_will_set) willSet = nullptr;
  decltype(&mosquitto_disconnect) disconnect = nullptr;
  decltype(&mosquitto_destroy) destroy = nullptr;
  decltype(&mosquitto_connect_async) connectAsync = nullptr;
  decltype(&mosquitto_reconnect_async) reconnectAsync = nullptr;
  decltype(&mosquitto_loop) loop = nullptr;
  decltype(&mosquitto_connack_string) connackString = nullptr;
  decltype(&mosquitto_subscribe) subscribe = nullptr;
  decltype(&mosquitto_strerror) strerror = nullptr;
  decltype(&mosquitto_publish) publish = nullptr;
  std::string error;  // empty when the library and every function were found
};

const MosquittoApi& libmosquitto() {
  static const MosquittoApi api = [] {
    static SharedLibrary library(TARN_MOSQUITTO_SONAME);
    MosquittoApi m;
    library.find(m.libInit, "mosquitto_lib_init");
    library.find(m.newClient, "mosquitto_new");
    library.find(m.threadedSet, "mosquitto_threaded_set");
    library.find(m.intOption, "mosquitto_int_option");
    library.find(m.connectCallbackSet, "mosquitto_connect_callback_set");
    library.find(m.disconnectCallbackSet, "mosquitto_disconnect_callback_set");
    library.find(m.messageCallbackSet, "mosquitto_message_callback_set");
    library.find(m.publishCallbackSet, "mosquitto_publish_callback_set");
    library.find(m.maxInflightMessagesSet, "mosquitto_max_inflight_messages_set");
    library.find(m.usernamePwSet, "mosquitto_username_pw_set");
    library.find(m.tlsSet, "mosquitto_tls_set");
    library.find(m.willSet, "mosquitto_will_set");
    library.find(m.disconnect, "mosquitto_disconnect");
    library.find(m.destroy, "mosquitto_destroy");
    library.find(m.connectAsync, "mosquitto_connect_async");
    library.find(m.reconnectAsync, "mosquitto_reconnect_async");
    library.find(m.loop, "mosquitto_loop");
    library.find(m.connackString, "mosquitto_connack_string");
    library.find(m.subscribe, "mosquitto_subscribe");
    library.find(m.strerror, "mosquitto_strerror");
    library.find(m.publish, "mosquitto_publish");
    m.error = library.error();
    if (m.error.empty()) m.libInit();
    return m;
  }();
  return api;
}

std::string lowerFirst(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string reasonOf(int rc, int savedErrno) {
  if (rc == MOSQ_ERR_ERRNO) return lowerFirst(std::strerror(savedErrno));
  if (rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_NO_CONN) return "connection lost";
  return lowerFirst(libmosquitto().strerror(rc));
}

}  // namespace

std::optional<BrokerAddress> parseBrokerAddress(std::string_view text) {
  BrokerAddress a;
  if (text.starts_with("mqtt://")) {
    text.remove_prefix(7);
  } else if (text.starts_with("mqtts://")) {
    text.remove_prefix(8);
    a.tls = true;
    a.port = 8883;
  } else {
    return std::nullopt;
  }
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  std::string_view host = text;
  // A port after the last colon, unless the colon is inside an IPv6 literal "[::1]".
  const std::size_t colon = text.rfind(':');
  const std::size_t bracket = text.rfind(']');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = text.substr(0, colon);
    const std::string_view digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    a.port = port;
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty() || host.find_first_of("/@ ") != std::string_view::npos) return std::nullopt;
  a.host = std::string(host);
  return a;
}

bool readPasswordFile(const std::string& path, std::string& password, std::string& problem) {
  password.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    problem = "NETPASSFILE " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    problem = "NETPASSFILE " + path + ": not a file";
    return false;
  }
  if (st.st_mode & (S_IRWXG | S_IRWXO)) {
    ::close(fd);
    problem = "NETPASSFILE " + path + " may be read by others: chmod 600 " + path;
    return false;
  }
  char buffer[512];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n < 0) {
    problem = "NETPASSFILE " + path + ": " + std::strerror(errno);
    return false;
  }
  std::size_t length = static_cast<std::size_t>(n);
  const void* newline = std::memchr(buffer, '\n', length);
  if (newline) length = static_cast<std::size_t>(static_cast<const char*>(newline) - buffer);
  if (length && buffer[length - 1] == '\r') --length;
  password.assign(buffer, length);
  ::explicit_bzero(buffer, sizeof buffer);
  if (password.empty()) {
    problem = "NETPASSFILE " + path + ": no password in it";
    return false;
  }
  return true;
}

std::optional<BrokerLogin> brokerLoginFrom(const Settings& s, std::string& group, std::string& problem) {
  problem.clear();
  if (s.net.empty() || s.net == "none" || s.net == "NONE") return std::nullopt;
  BrokerLogin login;
  const auto address = parseBrokerAddress(s.net);
  if (!address) {
    problem = "NET " + s.net + ": not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
    return std::nullopt;
  }
  login.address = *address;
  if (!validPositionName(s.netName)) {
    problem = s.netName.empty() ? std::string("NET needs NETNAME: this position's name (1-8 letters and digits)")
                                : "NETNAME " + s.netName + ": 1-8 letters and digits";
    return std::nullopt;
  }
  group = s.netGroup.empty() ? s.myCall : s.netGroup;
  if (group.empty()) {
    problem = "NET needs NETGROUP or MYCALL: the station the positions share";
    return std::nullopt;
  }
  login.caFile = s.netCa;
  login.user = s.netUser;
  if (!s.netPassFile.empty() && !readPasswordFile(s.netPassFile, login.password, problem)) return std::nullopt;
  login.clientId = "tarn-" + groupTopicWord(group) + "-" + s.netName;
  login.subscriptions = stationSubscriptions(group, s.netName);
  return login;
}

MosquittoLink::MosquittoLink() {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) throwRuntimeError("eventfd");
}

MosquittoLink::~MosquittoLink() {
  stop();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool MosquittoLink::start(BrokerLogin login, std::string& problem) {
  if (!libmosquitto().error.empty()) {
    problem = "network: " + libmosquitto().error;
    return false;
  }
  login_ = std::move(login);
  mosq_ = libmosquitto().newClient(login_.clientId.c_str(), true, this);
  if (!mosq_) {
    problem = "network: " + std::string(std::strerror(errno));
    return false;
  }
  libmosquitto().threadedSet(mosq_, true);
  libmosquitto().intOption(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  libmosquitto().connectCallbackSet(mosq_, &MosquittoLink::onConnect);
  libmosquitto().disconnectCallbackSet(mosq_, &MosquittoLink::onDisconnect);
  libmosquitto().messageCallbackSet(mosq_, &MosquittoLink::onMessage);
  libmosquitto().publishCallbackSet(mosq_, &MosquittoLink::onPublish);
  // Messages are queued while the broker is away and sent on the next connection.
  libmosquitto().maxInflightMessagesSet(mosq_, 0);
  if (!login_.user.empty()) {
    const int rc = libmosquitto().usernamePwSet(mosq_, login_.user.c_str(),
                                             login_.password.empty() ? nullptr : login_.password.c_str());
    ::explicit_bzero(login_.password.data(), login_.password.size());
    login_.password.clear();
    if (rc != MOSQ_ERR_SUCCESS) {
      problem = "network: " + reasonOf(rc, errno);
      return false;
    }
  }
  if (login_.address.tls) {
    const char* ca = login_.caFile.empty() ? nullptr : login_.caFile.c_str();
    const int rc = libmosquitto().tlsSet(mosq_, ca, ca ? nullptr : "/etc/ssl/certs", nullptr, nullptr, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
      problem = "network: NETCA " + login_.caFile + ": " + reasonOf(rc, errno);
      return false;
    }
  }
  if (!login_.willTopic.empty()) {
    const int rc = libmosquitto().willSet(mosq_, login_.willTopic.c_str(), static_cast<int>(login_.willPayload.size()),
                                      login_.willPayload.data(), 1, true);
    if (rc != MOSQ_ERR_SUCCESS) {
      problem = "network: " + reasonOf(rc, errno);
      return false;
    }
  }
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
  sender_ = std::thread([this] { send(); });
  return true;
}

void MosquittoLink::stop() {
  if (!mosq_) return;
  if (thread_.joinable()) {
    bool connected;
    {
      std::lock_guard lock(mutex_);
      connected = inbox_.connected;
    }
    if (connected && !login_.willTopic.empty()) {
      publish(login_.willTopic, login_.willPayload, true);
      for (int i = 0; i < 100 && unacknowledged() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    {
      std::lock_guard lock(outMutex_);
      stopping_ = true;
    }
    outWait_.notify_all();
    sender_.join();
    libmosquitto().disconnect(mosq_);
    stopWait_.notify_all();
    thread_.join();
  }
  libmosquitto().destroy(mosq_);
  mosq_ = nullptr;
}

void MosquittoLink::run() {
  using namespace std::chrono;
  milliseconds backOff{250};
  bool first = true, socketUp = false;
  while (!stopping_) {
    if (!socketUp) {
      const int rc = first ? libmosquitto().connectAsync(mosq_, login_.address.host.c_str(), login_.address.port,
                                                     login_.keepAliveSeconds)
                           : libmosquitto().reconnectAsync(mosq_);
      const int e = errno;
      if (rc == MOSQ_ERR_SUCCESS) {
        first = false;
        socketUp = true;
      } else {
        if (rc != MOSQ_ERR_EAI && rc != MOSQ_ERR_ERRNO) first = false;
        down(reasonOf(rc, e));
      }
    }
    if (socketUp) {
      const int rc = libmosquitto().loop(mosq_, 2000, 1);
      const int e = errno;
      if (rc == MOSQ_ERR_SUCCESS) {
        std::lock_guard lock(mutex_);
        if (inbox_.connected) backOff = milliseconds{250};
        continue;
      }
      socketUp = false;
      // A connection that never came up is told by what the socket said ("connection refused").
      bool wasUp;
      {
        std::lock_guard lock(mutex_);
        wasUp = inbox_.connected;
      }
      if (!stopping_) down(!wasUp && rc == MOSQ_ERR_CONN_LOST && e ? lowerFirst(std::strerror(e)) : reasonOf(rc, e));
    }
    if (stopping_) break;
    std::unique_lock lock(mutex_);
    stopWait_.wait_for(lock, backOff, [this] { return stopping_.load(); });
    backOff = std::min(backOff * 2, milliseconds{5000});
  }
}

void MosquittoLink::down(std::string reason) {
  {
    std::lock_guard lock(mutex_);
    // The first reason since the last connection is the one told (the broker's refusal, not the
    // lost connection that follows it).
    if (!inbox_.connected && !inbox_.reason.empty()) return;
    inbox_.connected = false;
    inbox_.reason = std::move(reason);
  }
  raise();
}

void MosquittoLink::raise() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void MosquittoLink::onConnect(struct mosquitto* m, void* self, int rc) {
  auto* link = static_cast<MosquittoLink*>(self);
  if (rc != 0) {
    std::string text = libmosquitto().connackString(rc);
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    link->down(lowerFirst(text));
    return;
  }
  for (const auto& topic : link->login_.subscriptions) libmosquitto().subscribe(m, nullptr, topic.c_str(), 1);
  {
    std::lock_guard lock(link->mutex_);
    link->inbox_.connected = true;
    link->inbox_.reason.clear();
    ++link->inbox_.connections;
    link->inFlight_.clear();
    link->statusInFlight_.clear();
    link->earlyAcks_.clear();
  }
  link->raise();
}

void MosquittoLink::onDisconnect(struct mosquitto*, void* self, int rc) {
  auto* link = static_cast<MosquittoLink*>(self);
  if (link->stopping_) return;
  {
    // A connection that never came up is told by the loop, with the socket's own reason.
    std::lock_guard lock(link->mutex_);
    if (!link->inbox_.connected) return;
  }
  link->down(rc == 0 ? "disconnected" : "connection lost");
}

void MosquittoLink::onMessage(struct mosquitto*, void* self, const struct mosquitto_message* m) {
  auto* link = static_cast<MosquittoLink*>(self);
  bool wasEmpty;
  {
    std::lock_guard lock(link->mutex_);
    if (m->payloadlen < 0 || static_cast<std::size_t>(m->payloadlen) > kMaxMessageSize || !m->topic) {
      ++link->inbox_.oversized;
      return;
    }
    wasEmpty = link->queue_.empty();
    link->queue_.push_back(
        {m->topic, std::string(static_cast<const char*>(m->payload), static_cast<std::size_t>(m->payloadlen)), m->retain});
  }
  if (wasEmpty) link->raise();
}

void MosquittoLink::onPublish(struct mosquitto*, void* self, int mid) {
  auto* link = static_cast<MosquittoLink*>(self);
  bool allIn;
  {
    std::lock_guard lock(link->mutex_);
    if (link->statusInFlight_.erase(mid)) return;
    if (!link->inFlight_.erase(mid)) link->earlyAcks_.insert(mid);
    allIn = link->inFlight_.empty();
  }
  // The count of QSOs waiting to be sent is shown: tell the main thread once all are acknowledged.
  if (allIn) link->raise();
}

void MosquittoLink::publish(const std::string& topic, const std::string& payload, bool retain) {
  queue(topic, payload, retain, false);
}

void MosquittoLink::publishStatus(const std::string& topic, const std::string& payload, bool retain) {
  queue(topic, payload, retain, true);
}

void MosquittoLink::queue(const std::string& topic, const std::string& payload, bool retain, bool status) {
  if (!mosq_) return;
  {
    std::lock_guard lock(outMutex_);
    outbox_.push_back({topic, payload, retain, status});
    if (!status) ++unsentQsos_;
  }
  outWait_.notify_one();
}

void MosquittoLink::send() {
  std::unique_lock out(outMutex_);
  while (true) {
    outWait_.wait(out, [this] { return stopping_ || !outbox_.empty(); });
    if (stopping_) return;
    std::deque<Outgoing> batch;
    batch.swap(outbox_);
    out.unlock();
    for (const Outgoing& m : batch) {
      int mid = 0;
      const int rc = libmosquitto().publish(mosq_, &mid, m.topic.c_str(), static_cast<int>(m.payload.size()),
                                       m.payload.data(), 1, m.retain);
      {
        // In flight before it leaves the unsent count: the waiting count never dips below the truth.
        std::lock_guard handed(mutex_);
        // Not connected: a QSO is sent by the next connection's sync, a presence again once connected.
        if (rc == MOSQ_ERR_SUCCESS && !earlyAcks_.erase(mid)) (m.status ? statusInFlight_ : inFlight_).insert(mid);
      }
      if (!m.status) {
        std::lock_guard counted(outMutex_);
        --unsentQsos_;
      }
    }
    out.lock();
  }
}

std::size_t MosquittoLink::unsentQsos() {
  std::lock_guard lock(outMutex_);
  return unsentQsos_;
}

std::size_t MosquittoLink::unacknowledged() {
  // The unsent count first: a QSO moving on to in flight is then counted twice, never not at all.
  const std::size_t unsent = unsentQsos();
  std::lock_guard lock(mutex_);
  return unsent + inFlight_.size();
}

LinkInbox MosquittoLink::take(std::size_t most) {
  std::uint64_t drained;
  [[maybe_unused]] ssize_t n = ::read(wakeFd_, &drained, sizeof drained);
  const std::size_t unsent = unsentQsos();
  std::lock_guard lock(mutex_);
  LinkInbox out;
  const std::size_t count = std::min(most, queue_.size());
  out.messages.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.begin() + static_cast<std::ptrdiff_t>(count)));
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
  if (!queue_.empty()) raise();
  out.connections = inbox_.connections;
  out.connected = inbox_.connected;
  out.reason = inbox_.reason;
  out.oversized = inbox_.oversized;
  inbox_.oversized = 0;
  out.unacknowledged = unsent + inFlight_.size();
  return out;
}

}  // namespace tarn
