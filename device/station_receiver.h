// The station network's receiving side on a thread of its own: it waits for the link, takes what came
// in batches, files the other positions' QSOs durably (net/station_net.h receiveStation) and hands
// each batch to the main thread, whose wait watches wakeDescriptor(). The disk's syncs for QSOs of
// other positions thus never hold a key; the main thread only counts what is already on disk.
// Between start and stop the thread alone touches the StationLogs it was given.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "net/station_net.h"

namespace tarn {

class StationReceiver {
 public:
  StationReceiver();
  ~StationReceiver();
  StationReceiver(const StationReceiver&) = delete;
  StationReceiver& operator=(const StationReceiver&) = delete;

  void start(StationLogs& logs, StationLink& link, std::size_t batch = kServeBatch);
  void stop();
  // Readable while a filed batch waits to be taken.
  int wakeDescriptor() const { return wakeFd_; }
  // The oldest batch filed and not yet taken (nothing when none waits); `more`: others wait after it.
  // A failure to write the files (a run-time error on the thread) is thrown here, on the main thread.
  std::optional<StationInbound> take(bool& more);
  // The batches filed and not yet taken.
  std::size_t waiting();

 private:
  void run();
  StationLogs* logs_ = nullptr;
  StationLink* link_ = nullptr;
  std::size_t batch_ = kServeBatch;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int wakeFd_ = -1;
  int stopFd_ = -1;
  std::mutex mutex_;
  std::deque<StationInbound> ready_;  // guarded by mutex_
  std::exception_ptr failure_;        // guarded by mutex_
};

// Serves the main thread's side: the oldest batch the receiver filed (at most the batch's messages),
// taken into the position. `more` is set while others wait: they follow, in the order they came, at
// the next serves, and the keys have their turn in between.
StationServe serveStationNet(StationNet& net, StationReceiver& receiver);

}  // namespace tarn
