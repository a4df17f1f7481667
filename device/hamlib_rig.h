// The transceiver read through Hamlib (RIG): a radio on a serial port (hamlib:MODEL:DEVICE[:BAUD], MODEL
// Hamlib's model number) or a rigctld already serving one (rigctld:HOST:PORT, through Hamlib's network
// model). No radio's protocol is spoken here.
//
// A poll thread owns the Hamlib handle: it opens the rig, reads it, and sleeps on a condition variable
// in between (no busy wait). A reading that differs from the last one is put into a locked slot and
// the wake signal raised, so the main thread's wait for a key ends and takes it (latest). A rig that
// cannot be opened or stops answering gives a reading with the reason; the thread closes it and tries
// again every few seconds. Hamlib's own messages are kept off the terminal.
//
// The pace: every Hamlib call costs a few hundred microseconds of CPU however little it carries
// (Hamlib 4.5 formats and keeps about fifty lines of its debugging text per call, whatever the debug
// level, and reads a rigctld's answer a byte at a time), so the rig is read only as often as following
// it needs. Every reading takes the frequency and the mode (a mode changed alone is seen as soon as a
// frequency change): every `poll` while the rig moves (for `settle` after its frequency or mode last
// changed) and while the operator types a call (hurry), every `rest` once the rig has been still for
// `settle`. Hamlib 4.5 has no one call that reads both: rig_get_vfo_info reads the frequency, the mode
// and the split one after the other, three round trips to a rigctld, so the two are read by their own
// calls. Hamlib's cache is kept shorter than `poll`, so every poll reads the rig itself.
//
// Stopping never waits long on Hamlib: a call that hangs (a connect to a host that never answers, a
// name lookup) is left to end by itself on its thread, which holds everything it touches (the slot,
// the wake signal, its Hamlib handle) and finds the stop when the call returns.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/rig_follow.h"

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
  std::chrono::milliseconds poll{250};        // between readings while the rig moves or a call is typed
  std::chrono::milliseconds rest{1000};       // between readings once the rig is still
  std::chrono::milliseconds settle{3000};     // still this long: the rest pace
  std::chrono::milliseconds reconnect{2000};  // between attempts to open a rig that failed
  int timeoutMs = 800;                        // an answer later than this is a failure
  std::chrono::milliseconds stopWait{500};    // the longest a stop waits for a Hamlib call to return
  std::chrono::milliseconds connect{3000};    // a rigctld host that takes no connection in this time
                                              // is told as not answering (Hamlib's own connect waits
                                              // for the kernel to give up, about two minutes)
};

// When the poll thread reads the rig next. Pure: the times are given.
class PollPace {
 public:
  using Time = std::chrono::steady_clock::time_point;
  explicit PollPace(const RigTiming& timing) : timing_(timing) {}
  // A reading taken at now; changed: its frequency or mode differs from the reading before (the first
  // reading after an open counts as a change).
  void read(Time now, bool changed);
  // The operator is typing a call at now: the quick pace, from the last reading on.
  void hurry(Time now);
  Time due() const;

 private:
  bool quick(Time t) const { return t < quickUntil_; }
  RigTiming timing_;
  Time last_{};          // the last reading
  Time quickUntil_{};    // the quick pace lasts until then
};

class HamlibRig {
 public:
  // Starts the poll thread on the rig at address.
  HamlibRig(const RigAddress& address, RigTiming timing = {});
  // Stops the thread (it closes the rig); waits for it at most timing.stopWait.
  ~HamlibRig();
  HamlibRig(const HamlibRig&) = delete;
  HamlibRig& operator=(const HamlibRig&) = delete;

  // Readable when a new reading is in the slot, until drainWake.
  int wakeFd() const;
  void drainWake();
  // The newest reading and whether it was not taken before.
  RigReading latest(bool* fresh = nullptr);
  // The operator is typing a call: the rig is read at once (at most every `poll`) and at the quick
  // pace until `settle` after the last hurry. Never blocks.
  void hurry();

  // What the poll thread shares with its owner; the thread holds it too, so it outlives a stop that
  // did not wait for the thread.
  struct Shared;

 private:
  RigTiming timing_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace tarn
