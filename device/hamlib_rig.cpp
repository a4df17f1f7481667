#include "device/hamlib_rig.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <fcntl.h>
#include <hamlib/rig.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "base/shared_library.h"
#include "device/wake_signal.h"

namespace tarn {
namespace {

// Hamlib's functions, loaded when the first rig is started (RIG names one).
struct HamlibApi {
  decltype(&rig_set_debug) setDebug = nullptr;
  decltype(&rig_set_debug_callback) setDebugCallback = nullptr;
  decltype(&rigerror2) errorText = nullptr;
  decltype(&rig_init) init = nullptr;
  decltype(&rig_cleanup) cleanup = nullptr;
  decltype(&rig_open) open = nullptr;
  decltype(&rig_close) close = nullptr;
  decltype(&rig_token_lookup) tokenLookup = nullptr;
  decltype(&rig_set_conf) setConf = nullptr;
  decltype(&rig_set_cache_timeout_ms) setCacheTimeout = nullptr;
  decltype(&rig_get_freq) getFreq = nullptr;
  decltype(&rig_get_mode) getMode = nullptr;
  decltype(&rig_strrmode) modeText = nullptr;
  std::string error;  // empty when the library and every function were found
};

// Hamlib writes its debugging to stderr, which is the operator's terminal: it goes nowhere.
int quietHamlib(enum rig_debug_level_e, rig_ptr_t, const char*, va_list) { return 0; }

const HamlibApi& hamlib() {
  static const HamlibApi api = [] {
    static SharedLibrary library(TARN_HAMLIB_SONAME);
    HamlibApi h;
    library.find(h.setDebug, "rig_set_debug");
    library.find(h.setDebugCallback, "rig_set_debug_callback");
    library.find(h.errorText, "rigerror2");
    library.find(h.init, "rig_init");
    library.find(h.cleanup, "rig_cleanup");
    library.find(h.open, "rig_open");
    library.find(h.close, "rig_close");
    library.find(h.tokenLookup, "rig_token_lookup");
    library.find(h.setConf, "rig_set_conf");
    library.find(h.setCacheTimeout, "rig_set_cache_timeout_ms");
    library.find(h.getFreq, "rig_get_freq");
    library.find(h.getMode, "rig_get_mode");
    library.find(h.modeText, "rig_strrmode");
    h.error = library.error();
    if (h.error.empty()) {
      h.setDebug(RIG_DEBUG_NONE);
      h.setDebugCallback(quietHamlib, nullptr);
    }
    return h;
  }();
  return api;
}

bool allDigits(const std::string& s) {
  return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

// Hamlib's short text for an error code (rigerror adds its kept debugging lines to it).
std::string hamlibError(int code) {
  std::string text = hamlib().errorText(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

struct RigHandle {
  RIG* rig = nullptr;
  ~RigHandle() { reset(); }
  void reset() {
    if (!rig) return;
    hamlib().close(rig);
    hamlib().cleanup(rig);
    rig = nullptr;
  }
};

// A TCP connection to rigctld's host, made before Hamlib's own and held until Hamlib's open is done.
// rigctld 4.5 closes a leaving client's descriptor more than once (its two stdio streams and the
// descriptor itself each close it), so a connection it accepts while a client leaves can be given
// that descriptor number and be closed under it: Hamlib's open then fails with an I/O error. A probe
// closed at once before the open made that race about one open in three; held, the open's
// connection is accepted while the probe's descriptor is still in use.
struct HeldProbe {
  int fd = -1;
  HeldProbe() = default;
  HeldProbe(const HeldProbe&) = delete;
  HeldProbe& operator=(const HeldProbe&) = delete;
  ~HeldProbe() {
    if (fd >= 0) close(fd);
  }
};

// Whether rigctld's host takes a TCP connection to HOST:PORT within `wait`; the connection made is
// kept in *held. A name that does not resolve or a refusal is left to Hamlib, which tells it.
bool rigctldTakesConnections(const std::string& hostPort, std::chrono::milliseconds wait, HeldProbe* held) {
  const std::size_t colon = hostPort.rfind(':');
  std::string host = hostPort.substr(0, colon);
  const std::string port = hostPort.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool answered = false;
  for (addrinfo* ai = found; ai && !answered; ai = ai->ai_next) {
    const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    bool connected = connect(fd, ai->ai_addr, ai->ai_addrlen) == 0;
    if (connected || errno != EINPROGRESS) {
      answered = true;  // connected, or refused at once: Hamlib's own open tells which
    } else {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd, POLLOUT, 0};
      answered = left.count() > 0 && poll(&p, 1, static_cast<int>(left.count())) > 0;
      int error = 0;
      socklen_t length = sizeof error;
      connected = answered && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    if (connected) held->fd = fd;
    else close(fd);
  }
  freeaddrinfo(found);
  return answered;
}

// Opens the rig; the reason in *problem when it cannot be.
RIG* openRig(const RigAddress& a, const RigTiming& timing, std::string* problem) {
  HeldProbe probe;
  if (a.model == RIG_MODEL_NETRIGCTL && !rigctldTakesConnections(a.path, timing.connect, &probe)) {
    *problem = "cannot be opened (no answer from " + a.path + " within " +
               std::to_string(timing.connect.count()) + " ms)";
    return nullptr;
  }
  const HamlibApi& h = hamlib();
  if (!h.error.empty()) {
    *problem = "Hamlib cannot be loaded (" + h.error + ")";
    return nullptr;
  }
  const int timeoutMs = timing.timeoutMs;
  RIG* rig = h.init(static_cast<rig_model_t>(a.model));
  if (!rig) {
    *problem = "Hamlib knows no rig model " + std::to_string(a.model);
    return nullptr;
  }
  const std::string timeout = std::to_string(timeoutMs);
  int rc = h.setConf(rig, h.tokenLookup(rig, "rig_pathname"), a.path.c_str());
  if (rc == RIG_OK) rc = h.setConf(rig, h.tokenLookup(rig, "timeout"), timeout.c_str());
  if (rc == RIG_OK) rc = h.setConf(rig, h.tokenLookup(rig, "retry"), "0");
  if (rc == RIG_OK && a.baud > 0)
    rc = h.setConf(rig, h.tokenLookup(rig, "serial_speed"), std::to_string(a.baud).c_str());
  // Every poll reads the rig itself; a reading inside one poll may still be taken from the cache.
  if (rc == RIG_OK) rc = h.setCacheTimeout(rig, HAMLIB_CACHE_ALL, 100);
  if (rc != RIG_OK) {
    *problem = "settings: " + hamlibError(rc);
    h.cleanup(rig);
    return nullptr;
  }
  rc = h.open(rig);
  if (rc != RIG_OK) {
    *problem = "cannot be opened (" + hamlibError(rc) + ")";
    h.cleanup(rig);
    return nullptr;
  }
  return rig;
}

}  // namespace

std::optional<RigAddress> parseRigSetting(const std::string& value, std::string* error) {
  error->clear();
  if (value.empty() || value == "none" || value == "NONE") return std::nullopt;
  const std::size_t colon = value.find(':');
  const std::string kind = value.substr(0, colon);
  const std::string rest = colon == std::string::npos ? "" : value.substr(colon + 1);
  RigAddress a;
  if (kind == "rigctld") {
    const std::size_t port = rest.rfind(':');
    if (port == std::string::npos || port == 0 || !allDigits(rest.substr(port + 1)) ||
        std::atoi(rest.c_str() + port + 1) > 65535) {
      *error = "RIG rigctld: wants HOST:PORT";
      return std::nullopt;
    }
    a.model = RIG_MODEL_NETRIGCTL;
    a.path = rest;
    return a;
  }
  if (kind == "hamlib") {
    const std::size_t modelEnd = rest.find(':');
    const std::string model = rest.substr(0, modelEnd);
    std::string device = modelEnd == std::string::npos ? "" : rest.substr(modelEnd + 1);
    // A last field of digits is the speed (device paths do not end in ":digits").
    const std::size_t speed = device.rfind(':');
    if (speed != std::string::npos && allDigits(device.substr(speed + 1))) {
      a.baud = std::atoi(device.c_str() + speed + 1);
      device.resize(speed);
    }
    if (!allDigits(model) || device.empty()) {
      *error = "RIG hamlib: wants MODEL:DEVICE[:BAUD]";
      return std::nullopt;
    }
    a.model = std::atoi(model.c_str());
    a.path = device;
    return a;
  }
  *error = "RIG wants none, hamlib:MODEL:DEVICE[:BAUD] or rigctld:HOST:PORT";
  return std::nullopt;
}

void PollPace::read(Time now, bool changed) {
  last_ = now;
  if (changed) quickUntil_ = std::max(quickUntil_, now + timing_.settle);
}

void PollPace::hurry(Time now) { quickUntil_ = std::max(quickUntil_, now + timing_.settle); }

PollPace::Time PollPace::due() const { return last_ + (quick(last_) ? timing_.poll : timing_.rest); }

struct HamlibRig::Shared {
  std::mutex mutex;
  std::condition_variable cv;   // stopping, hurried, finished
  bool stopping = false;
  bool hurried = false;
  bool finished = false;        // the poll thread has closed the rig and ends
  RigReading slot;
  bool slotFresh = false;
  bool published = false;
  WakeSignal wake;

  void publish(RigReading reading);
  // Sleeps for d; false once stopping.
  bool sleepFor(std::chrono::milliseconds d);
  // Sleeps until the pace's next reading is due, taking the hurries that come; false once stopping.
  bool sleepUntilDue(PollPace& pace);
};

namespace {

void pollLoop(HamlibRig::Shared& s, const RigAddress& address, const RigTiming& timing) {
  RigHandle handle;
  PollPace pace(timing);
  std::int64_t hz = -1;  // the last reading's, -1 before the first after an open
  std::string mode;
  while (true) {
    if (!handle.rig) {
      std::string problem;
      handle.rig = openRig(address, timing, &problem);
      if (!handle.rig) {
        s.publish({false, 0, "", problem});
        if (!s.sleepFor(timing.reconnect)) return;
        continue;
      }
      pace = PollPace(timing);
      hz = -1;
    }
    const auto now = std::chrono::steady_clock::now();
    freq_t freq = 0;
    int rc = hamlib().getFreq(handle.rig, RIG_VFO_CURR, &freq);
    const std::int64_t newHz = std::llround(freq);
    std::string newMode;
    if (rc == RIG_OK) {
      rmode_t m = RIG_MODE_NONE;
      pbwidth_t width = 0;
      rc = hamlib().getMode(handle.rig, RIG_VFO_CURR, &m, &width);
      newMode = hamlib().modeText(m);
    }
    if (rc != RIG_OK) {
      // Stopped answering or went away: closed, and opened again after the pause.
      handle.reset();
      s.publish({false, 0, "", "stopped answering (" + hamlibError(rc) + ")"});
      if (!s.sleepFor(timing.reconnect)) return;
      continue;
    }
    pace.read(now, newHz != hz || newMode != mode);
    hz = newHz;
    mode = std::move(newMode);
    s.publish({true, hz, mode, ""});
    if (!s.sleepUntilDue(pace)) return;
  }
}

}  // namespace

HamlibRig::HamlibRig(const RigAddress& address, RigTiming timing)
    : timing_(timing), shared_(std::make_shared<Shared>()) {
  hamlib();  // loaded (and silenced) before the thread uses it
  // The thread holds its own share, the address and the timing: nothing of this object.
  thread_ = std::thread([shared = shared_, address, timing] {
    pollLoop(*shared, address, timing);
    std::lock_guard lock(shared->mutex);
    shared->finished = true;
    shared->cv.notify_all();
  });
}

HamlibRig::~HamlibRig() {
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->cv.notify_all();
  const bool finished = shared_->cv.wait_for(lock, timing_.stopWait, [this] { return shared_->finished; });
  lock.unlock();
  // A thread still inside a Hamlib call that hangs ends by itself when the call returns.
  if (finished) thread_.join();
  else thread_.detach();
}

int HamlibRig::wakeFd() const { return shared_->wake.fd(); }

void HamlibRig::drainWake() { shared_->wake.drain(); }

RigReading HamlibRig::latest(bool* fresh) {
  std::lock_guard lock(shared_->mutex);
  if (fresh) *fresh = shared_->slotFresh;
  shared_->slotFresh = false;
  return shared_->slot;
}

void HamlibRig::hurry() {
  std::lock_guard lock(shared_->mutex);
  shared_->hurried = true;
  shared_->cv.notify_all();
}

void HamlibRig::Shared::publish(RigReading reading) {
  {
    std::lock_guard lock(mutex);
    if (published && reading.answering == slot.answering && reading.hz == slot.hz && reading.mode == slot.mode &&
        reading.problem == slot.problem)
      return;  // nothing new: the main thread is not woken
    slot = std::move(reading);
    slotFresh = true;
    published = true;
  }
  wake.raise();
}

bool HamlibRig::Shared::sleepFor(std::chrono::milliseconds d) {
  std::unique_lock lock(mutex);
  return !cv.wait_for(lock, d, [this] { return stopping; });
}

bool HamlibRig::Shared::sleepUntilDue(PollPace& pace) {
  std::unique_lock lock(mutex);
  while (!stopping) {
    if (hurried) {
      hurried = false;
      pace.hurry(std::chrono::steady_clock::now());
    }
    const PollPace::Time due = pace.due();
    if (std::chrono::steady_clock::now() >= due) return true;
    cv.wait_until(lock, due, [this] { return stopping || hurried; });
  }
  return false;
}

}  // namespace tarn
