// The keyer thread: plays the keyer state machine (cw/keyer.h) on time.
//
// It does not wake every 300 us. It asks the keyer how many ticks remain until something can
// change (the end of waitTicks, the next paddle poll at about 60 Hz), sleeps until that tick of
// the grid with an absolute deadline (CLOCK_MONOTONIC, timer slack 1 ns), advances the keyer by the
// ticks it slept and applies what changed to the key port, the side tone and the voice player.
// While nothing plays (and no paddle is connected) it blocks until the main thread starts
// something. Deadlines are always origin + n * 300 us, never now + duration, so errors never add up.
//
// A late wake-up (the thread stalled: a loaded machine, a stopped process, a held lock) is never
// made up by playing the missed ticks at once: the grid's origin moves by the lateness, so what is
// still to come plays at its own lengths from the moment the thread runs again.
//
// The paddle is read at every element boundary while a paddle element sounds or a lever is held,
// and about 60 times a second otherwise, so a held lever repeats at the keyer's own rate.
//
// One mutex guards the keyer state: every operation of the main thread goes through withKeyer().
// The sleep is a condition-variable wait with the grid deadline as an absolute CLOCK_MONOTONIC time
// (pthread_cond_timedwait on a monotonic condition), so the main thread can cut it short when it
// starts a message. The lock has priority inheritance.
// The playVoiceCq and voicePlaying callbacks run on the keyer thread with the keyer lock held:
// they must be quick and must not call back into the Ticker.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cw/keyer.h"
#include "cw/keyer_control.h"

namespace tarn {

class Audio;
class KeyPort;
class PaddleInput;

// A mutex with priority inheritance: the main thread, holding the keyer lock, runs at the keyer
// thread's priority until it lets go, so a real-time keyer never waits behind an ordinary thread.
class PiMutex {
 public:
  PiMutex();
  ~PiMutex();
  PiMutex(const PiMutex&) = delete;
  PiMutex& operator=(const PiMutex&) = delete;
  void lock();
  void unlock();
  pthread_mutex_t* native() { return &m_; }

 private:
  pthread_mutex_t m_;
};

struct TickerDevices {
  KeyPort* keyPort = nullptr;    // required
  PaddleInput* paddle = nullptr; // optional
  Audio* audio = nullptr;        // optional: the side tone
  // Voice message 0 for the voice CQ loop, and whether a voice message is playing (optional).
  std::function<void()> playVoiceCq;
  std::function<bool()> voicePlaying;
  // Called on the keyer thread, with the keyer lock held, when the main thread has something to
  // look at: a message or the CQ loop ended, a device failed, a paddle character was captured, the
  // call sign of a message has gone out (the TAB repeat check waits for it), and, while the keyer
  // state's progressShown is set (keyboard sending), each character that goes out (optional; it
  // must only signal, e.g. write an eventfd).
  std::function<void()> notice;
};

struct TickerOptions {
  bool realTime = true;        // ask for SCHED_FIFO
  int realTimePriority = 80;
  // CLOCK_MONOTONIC in ns (empty: the clock itself). The thread's sleeps are on CLOCK_MONOTONIC, so
  // a replacement must follow it; tests use one to hold a reading up.
  std::function<std::int64_t()> clockNs;
};

class Ticker : public KeyerControl {
 public:
  Ticker(KeyerState& keyer, TickerDevices devices, TickerOptions options = {});
  ~Ticker() override;  // stops the thread; every line off
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  // Starts the thread; the tick grid's origin is now. Returns false when the thread could not start.
  bool start();
  // Stops the thread, then writes every line off.
  void stop();

  // Runs `fn` on the keyer state with the keyer thread held off, then applies the lines and the
  // tone the state now asks for and wakes the keyer thread. Returns the key port's errno (0 = ok).
  int withKeyer(const std::function<void(KeyerState&)>& fn) override;

  // A key port write failed: the keyer stopped sending and this holds the errno until taken.
  // The main thread calls it (after each key) to tell the operator.
  int takeDeviceError() override;

  // Whether the thread got SCHED_FIFO, and the one-line notice (shown once) when it did not.
  bool realTime() const;
  std::string realTimeNotice() const;

  // CLOCK_MONOTONIC ns of tick 0 (also the record port's time zero).
  std::int64_t originNs() const { return originNs_; }
  // Wake-ups of the keyer thread so far (for the benchmark).
  std::uint64_t wakeups() const;
  // Every time the keyer thread woke, its deadline or the main thread's change (for the tests).
  std::uint64_t threadWakes() const;
  // CPU time of the keyer thread in ns (CLOCK_THREAD_CPUTIME_ID of the thread).
  std::int64_t threadCpuNs() const;
  // Late wake-ups absorbed so far: the grid tick each came at and the ticks the origin moved
  // (the first 1000, for the benchmark and the tests).
  struct Stall {
    std::int64_t atTick;
    std::int64_t ticks;
  };
  std::vector<Stall> stalls() const;

  // Virtual time, for tests: plays `ticks` grid ticks on the calling thread as the keyer thread
  // would over that time (paddle reads, outputs). Only while the thread is not started.
  void advanceForTest(std::int64_t ticks);

 private:
  void run();
  int applyOutputsLocked();
  // Moves the grid's origin by how late the change due next is at grid tick `nowTick` (the thread
  // stalled), and returns the grid tick now on the moved grid.
  std::int64_t absorbLatenessLocked(std::int64_t nowTick);
  void noticeLocked();
  void catchUpLocked(std::int64_t targetTick);
  std::int64_t nextDueLocked() const;
  // The grid tick the thread sleeps until (kNoTickDue: until woken).
  std::int64_t nextChangeTickLocked() const;
  std::int64_t nowNs() const;
  std::int64_t gridTickNow() const;
  bool paddlePolled() const;

  KeyerState& k_;
  TickerDevices dev_;
  TickerOptions opt_;
  mutable PiMutex mutex_;
  pthread_cond_t wake_;  // on CLOCK_MONOTONIC
  // Waits until stop or a change by the main thread, or until `deadlineNs` (CLOCK_MONOTONIC;
  // < 0: no deadline). Called with mutex_ held.
  void waitLocked(std::int64_t deadlineNs);
  void notify();
  std::thread thread_;
  bool running_ = false;
  bool stopRequested_ = false;
  bool changed_ = false;
  bool realTime_ = false;
  bool threadStarted_ = false;
  bool paddleFailed_ = false;
  bool paddleBusy_ = false;    // a lever held or a paddle element sounding: read at every boundary
  bool lastSending_ = false;
  bool lastCapture_ = false;
  bool lastCallPending_ = false;   // callInsertPos was set: the call sign still to go out
  int lastProgressSlot_ = -1;      // the slot being sent while progressShown, else -1
  std::vector<Stall> stalls_;
  std::int64_t played_ = 0;    // grid ticks the keyer state has been advanced by
  std::int64_t nextPoll_ = 0;  // grid tick of the next paddle poll
  std::string realTimeError_;
  std::int64_t originNs_ = 0;
  std::uint64_t wakeups_ = 0;
  std::uint64_t threadWakes_ = 0;
  std::uint8_t lastPort_ = 0xFF;  // forces the first write
  bool lastTone_ = false;
  std::uint32_t lastVoiceStarts_ = 0;
  int deviceError_ = 0;
  pthread_t nativeHandle_{};
};

}  // namespace tarn
