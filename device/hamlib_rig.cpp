#include "device/hamlib_rig.h"

#include <cstdarg>
#include <cstdlib>
#include <hamlib/rig.h>

namespace tarn {
namespace {

// Hamlib writes its debugging to stderr, which is the operator's terminal: it goes nowhere.
int quietHamlib(enum rig_debug_level_e, rig_ptr_t, const char*, va_list) { return 0; }

void silenceHamlib() {
  static std::once_flag once;
  std::call_once(once, [] {
    rig_set_debug(RIG_DEBUG_NONE);
    rig_set_debug_callback(quietHamlib, nullptr);
  });
}

bool allDigits(const std::string& s) {
  return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

std::string hamlibProblem(const char* what, int code) {
  return std::string(what) + ": " + rigerror(code);
}

struct RigHandle {
  RIG* rig = nullptr;
  ~RigHandle() { reset(); }
  void reset() {
    if (!rig) return;
    rig_close(rig);
    rig_cleanup(rig);
    rig = nullptr;
  }
};

// Opens the rig; the reason in *problem when it cannot be.
RIG* openRig(const RigAddress& a, int timeoutMs, std::string* problem) {
  RIG* rig = rig_init(static_cast<rig_model_t>(a.model));
  if (!rig) {
    *problem = "Hamlib knows no rig model " + std::to_string(a.model);
    return nullptr;
  }
  const std::string timeout = std::to_string(timeoutMs);
  int rc = rig_set_conf(rig, rig_token_lookup(rig, "rig_pathname"), a.path.c_str());
  if (rc == RIG_OK) rc = rig_set_conf(rig, rig_token_lookup(rig, "timeout"), timeout.c_str());
  if (rc == RIG_OK) rc = rig_set_conf(rig, rig_token_lookup(rig, "retry"), "0");
  if (rc == RIG_OK && a.baud > 0)
    rc = rig_set_conf(rig, rig_token_lookup(rig, "serial_speed"), std::to_string(a.baud).c_str());
  if (rc != RIG_OK) {
    *problem = hamlibProblem("settings", rc);
    rig_cleanup(rig);
    return nullptr;
  }
  rc = rig_open(rig);
  if (rc != RIG_OK) {
    *problem = "cannot be opened (" + std::string(rigerror(rc)) + ")";
    rig_cleanup(rig);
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

HamlibRig::HamlibRig(const RigAddress& address, RigTiming timing) : address_(address), timing_(timing) {
  silenceHamlib();
  thread_ = std::thread([this] { pollLoop(); });
}

HamlibRig::~HamlibRig() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopCv_.notify_all();
  thread_.join();
}

RigReading HamlibRig::latest(bool* fresh) {
  std::lock_guard lock(mutex_);
  if (fresh) *fresh = slotFresh_;
  slotFresh_ = false;
  return slot_;
}

void HamlibRig::publish(RigReading reading) {
  {
    std::lock_guard lock(mutex_);
    if (published_ && reading.answering == slot_.answering && reading.hz == slot_.hz &&
        reading.mode == slot_.mode && reading.problem == slot_.problem)
      return;  // nothing new: the main thread is not woken
    slot_ = std::move(reading);
    slotFresh_ = true;
    published_ = true;
  }
  wake_.raise();
}

bool HamlibRig::sleepFor(std::chrono::milliseconds d) {
  std::unique_lock lock(mutex_);
  return !stopCv_.wait_for(lock, d, [this] { return stopping_; });
}

void HamlibRig::pollLoop() {
  RigHandle handle;
  while (true) {
    if (!handle.rig) {
      std::string problem;
      handle.rig = openRig(address_, timing_.timeoutMs, &problem);
      if (!handle.rig) {
        publish({false, 0, "", problem});
        if (!sleepFor(timing_.reconnect)) return;
        continue;
      }
    }
    freq_t freq = 0;
    rmode_t mode = RIG_MODE_NONE;
    pbwidth_t width = 0;
    int rc = rig_get_freq(handle.rig, RIG_VFO_CURR, &freq);
    if (rc == RIG_OK) rc = rig_get_mode(handle.rig, RIG_VFO_CURR, &mode, &width);
    if (rc != RIG_OK) {
      // Stopped answering or went away: closed, and opened again after the pause.
      handle.reset();
      publish({false, 0, "", "stopped answering (" + std::string(rigerror(rc)) + ")"});
      if (!sleepFor(timing_.reconnect)) return;
      continue;
    }
    publish({true, static_cast<std::int64_t>(freq + 0.5), rig_strrmode(mode), ""});
    if (!sleepFor(timing_.poll)) return;
  }
}

}  // namespace tarn
