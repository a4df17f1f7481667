// The transceiver read through Hamlib (RIG): a radio on a serial port (hamlib:MODEL:DEVICE[:BAUD], MODEL
// Hamlib's model number) or a rigctld already serving one (rigctld:HOST:PORT, through Hamlib's network
// model). No radio's protocol is spoken here.
//
// A poll thread owns the Hamlib handle: it opens the rig, reads the frequency and mode a few times a
// second, and sleeps on a condition variable in between (no busy wait). A reading that differs from
// the last one is put into a locked slot and the wake signal raised, so the main thread's wait for a
// key ends and takes it (latest). A rig that cannot be opened or stops answering gives a reading with
// the reason; the thread closes it and tries again every few seconds. Hamlib's own messages are kept
// off the terminal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/rig_follow.h"
#include "device/wake_signal.h"

namespace tarn {

// RIG parsed: what Hamlib is asked to open.
struct RigAddress {
  int model = 0;          // Hamlib's model number (2: its rigctld network model)
  std::string path;       // the serial device, or HOST:PORT of a rigctld
  int baud = 0;           // 0: the model's default
};
// Null for RIG none (or empty); an error text in *error for a value that names no rig.
std::optional<RigAddress> parseRigSetting(const std::string& value, std::string* error);

struct RigTiming {
  std::chrono::milliseconds poll{250};        // between readings
  std::chrono::milliseconds reconnect{2000};  // between attempts to open a rig that failed
  int timeoutMs = 800;                        // an answer later than this is a failure
};

class HamlibRig {
 public:
  // Starts the poll thread on the rig at address.
  HamlibRig(const RigAddress& address, RigTiming timing = {});
  ~HamlibRig();  // stops the thread and closes the rig
  HamlibRig(const HamlibRig&) = delete;
  HamlibRig& operator=(const HamlibRig&) = delete;

  // Readable when a new reading is in the slot, until drainWake.
  int wakeFd() const { return wake_.fd(); }
  void drainWake() { wake_.drain(); }
  // The newest reading and whether it was not taken before.
  RigReading latest(bool* fresh = nullptr);

 private:
  void pollLoop();
  void publish(RigReading reading);
  bool sleepFor(std::chrono::milliseconds d);  // false once stopping

  RigAddress address_;
  RigTiming timing_;
  WakeSignal wake_;
  std::mutex mutex_;
  std::condition_variable stopCv_;
  bool stopping_ = false;
  RigReading slot_;
  bool slotFresh_ = false;
  bool published_ = false;
  std::thread thread_;
};

}  // namespace tarn
