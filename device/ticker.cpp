// The keyer thread. `played_` counts the grid ticks the keyer state has been advanced by; grid
// tick n is due at originNs_ + n * tickMicros. Both the keyer thread (when a deadline comes) and
// the main thread (before it changes the state in withKeyer) bring the state up to a grid tick
// with catchUpLocked(), so a change made by the operator lands on the tick it was made at.
#include "device/ticker.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "cw/paddle.h"
#include "device/audio.h"
#include "device/key_port.h"
#include "device/paddle_input.h"

namespace tarn {

PiMutex::PiMutex() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Without priority inheritance support the mutex is an ordinary one.
  pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
  if (pthread_mutex_init(&m_, &attr) != 0) pthread_mutex_init(&m_, nullptr);
  pthread_mutexattr_destroy(&attr);
}

PiMutex::~PiMutex() { pthread_mutex_destroy(&m_); }
void PiMutex::lock() { pthread_mutex_lock(&m_); }
void PiMutex::unlock() { pthread_mutex_unlock(&m_); }

Ticker::Ticker(KeyerState& keyer, TickerDevices devices, TickerOptions options)
    : k_(keyer), dev_(std::move(devices)), opt_(std::move(options)) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&wake_, &attr);
  pthread_condattr_destroy(&attr);
}

Ticker::~Ticker() {
  stop();
  pthread_cond_destroy(&wake_);
}

void Ticker::waitLocked(std::int64_t deadlineNs) {
  timespec ts{};
  ts.tv_sec = deadlineNs / 1'000'000'000;
  ts.tv_nsec = deadlineNs % 1'000'000'000;
  while (!stopRequested_ && !changed_) {
    const int r = deadlineNs < 0 ? pthread_cond_wait(&wake_, mutex_.native())
                                 : pthread_cond_timedwait(&wake_, mutex_.native(), &ts);
    ++threadWakes_;
    if (r == ETIMEDOUT) return;
  }
}

void Ticker::notify() { pthread_cond_broadcast(&wake_); }

bool Ticker::start() {
  std::lock_guard<PiMutex> lock(mutex_);
  if (running_) return true;
  originNs_ = nowNs();
  played_ = 0;
  nextPoll_ = 0;
  stopRequested_ = false;
  if (dev_.keyPort) dev_.keyPort->setTimeOrigin(originNs_);
  applyOutputsLocked();
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    return false;
  }
  running_ = true;
  return true;
}

void Ticker::stop() {
  {
    std::lock_guard<PiMutex> lock(mutex_);
    if (!running_) return;
    stopRequested_ = true;
    notify();
  }
  thread_.join();
  std::lock_guard<PiMutex> lock(mutex_);
  running_ = false;
  keyerStop(k_);
  applyOutputsLocked();
}

std::int64_t Ticker::nowNs() const {
  if (opt_.clockNs) return opt_.clockNs();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::int64_t Ticker::gridTickNow() const {
  const std::int64_t elapsed = nowNs() - originNs_;
  return elapsed <= 0 ? 0 : elapsed / (std::int64_t{k_.source.tickMicros} * 1000);
}

std::int64_t Ticker::nextDueLocked() const {
  std::int64_t due = ticksUntilChange(k_);
  if (paddlePolled()) due = std::min(due, std::max<std::int64_t>(nextPoll_ - played_, 1));
  return due;
}

bool Ticker::paddlePolled() const { return dev_.paddle && dev_.paddle->present() && !paddleFailed_; }

void Ticker::catchUpLocked(std::int64_t target) {
  while (played_ < target) {
    setVoicePlaying(k_, dev_.voicePlaying ? dev_.voicePlaying() : false);
    const std::int64_t due = nextDueLocked();
    if (due > target - played_) {
      advanceTicks(k_, target - played_);
      played_ = target;
      break;
    }
    advanceTicks(k_, due);
    played_ += due;
    // Every due step of a paddle element is an element boundary.
    if (paddlePolled() && (played_ >= nextPoll_ || paddleBusy_)) {
      const PaddleRead r = dev_.paddle->read();
      if (r.error != 0) {
        paddleFailed_ = true;
        paddleBusy_ = false;
        if (deviceError_ == 0) deviceError_ = r.error;
        noticeLocked();
      } else {
        pollPaddle(k_, r.contacts);
        paddleBusy_ = r.contacts != PaddleContacts::none || onPaddleStream(k_);
      }
      nextPoll_ = played_ + keyerTiming(k_).pollTicks;
    }
    applyOutputsLocked();
  }
}

std::int64_t Ticker::absorbLatenessLocked(std::int64_t nowTick) {
  const std::int64_t due = nextDueLocked();
  if (due == kNoTickDue) return nowTick;
  const std::int64_t late = nowTick - (played_ + due);
  if (late < 1) return nowTick;
  originNs_ += late * std::int64_t{k_.source.tickMicros} * 1000;
  if (stalls_.size() < 1000) stalls_.push_back({played_ + due, late});
  return nowTick - late;
}

void Ticker::noticeLocked() {
  if (dev_.notice) dev_.notice();
}

int Ticker::applyOutputsLocked() {
  int err = 0;
  bool tell = false;
  if (k_.portValue != lastPort_ && dev_.keyPort) {
    err = dev_.keyPort->write(k_.portValue);
    if (err != 0) {
      // The adapter is gone or broken: stop sending, try to drop the lines, tell the operator.
      if (deviceError_ == 0) deviceError_ = err;
      stopSendingNow(k_);
      dev_.keyPort->write(0);
      lastPort_ = 0;
      tell = true;
    } else {
      lastPort_ = k_.portValue;
    }
  }
  if (k_.toneOn != lastTone_) {
    if (dev_.audio) dev_.audio->setTone(k_.toneOn);
    lastTone_ = k_.toneOn;
  }
  if (k_.voiceStarts != lastVoiceStarts_) {
    lastVoiceStarts_ = k_.voiceStarts;
    if (dev_.playVoiceCq) dev_.playVoiceCq();
  }
  if (lastSending_ && !k_.sending) tell = true;  // a message or the CQ loop ended
  lastSending_ = k_.sending;
  const bool capture = captureAvailable(k_);
  if (capture && !lastCapture_) tell = true;  // a paddle character is ready
  lastCapture_ = capture;
  const bool callPending = k_.callInsertPos != 0;
  if (lastCallPending_ && !callPending) tell = true;  // the call sign has gone out
  lastCallPending_ = callPending;
  const int progressSlot = k_.progressShown ? k_.sendPos / kSlotSize : -1;
  if (progressSlot >= 0 && progressSlot != lastProgressSlot_) tell = true;  // the next character goes out
  lastProgressSlot_ = progressSlot;
  if (tell) noticeLocked();
  return err;
}

void Ticker::run() {
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  bool rt = false;
  std::string rtError;
  if (opt_.realTime) {
    sched_param param{};
    param.sched_priority = opt_.realTimePriority;
    const int r = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    rt = r == 0;
    if (!rt) rtError = std::strerror(r);
  } else {
    rtError = "not asked for";
  }
  std::lock_guard<PiMutex> lock(mutex_);
  realTime_ = rt;
  realTimeError_ = rtError;
  nativeHandle_ = pthread_self();
  threadStarted_ = true;
  const std::int64_t tickNs = std::int64_t{k_.source.tickMicros} * 1000;
  while (!stopRequested_) {
    const std::int64_t due = nextDueLocked();
    changed_ = false;
    if (due == kNoTickDue) {
      // Nothing plays and no paddle to poll: sleep until the main thread starts something.
      waitLocked(-1);
      continue;
    }
    const std::int64_t target = played_ + due;
    // An absolute deadline on the tick grid (CLOCK_MONOTONIC), which the main thread can cut
    // short when it changes the state.
    waitLocked(originNs_ + target * tickNs);
    if (stopRequested_) break;
    if (changed_) continue;  // the main thread caught up and changed the plan
    ++wakeups_;
    absorbLatenessLocked(gridTickNow());
    catchUpLocked(target);
  }
}

std::int64_t Ticker::nextChangeTickLocked() const {
  const std::int64_t due = nextDueLocked();
  return due == kNoTickDue ? kNoTickDue : played_ + due;
}

int Ticker::withKeyer(const std::function<void(KeyerState&)>& fn) {
  std::lock_guard<PiMutex> lock(mutex_);
  // One look at the clock: read again after the lateness was taken out, it would count the time
  // this thread was held up in between, and what came due meanwhile would be played at once.
  if (running_) catchUpLocked(absorbLatenessLocked(gridTickNow()));
  // The thread sleeps until the grid tick of the state's next change (or until woken, when nothing
  // is due). Only a change that moves that tick wakes it: a look at the state (the sending indicator
  // at every key wait, the -CL clock's each second) leaves it asleep.
  const std::int64_t sleepsUntil = nextChangeTickLocked();
  fn(k_);
  const int err = applyOutputsLocked();
  if (nextChangeTickLocked() != sleepsUntil) {
    changed_ = true;
    notify();
  }
  return err;
}

int Ticker::takeDeviceError() {
  std::lock_guard<PiMutex> lock(mutex_);
  const int e = deviceError_;
  deviceError_ = 0;
  return e;
}

bool Ticker::realTime() const {
  std::lock_guard<PiMutex> lock(mutex_);
  return realTime_;
}

std::string Ticker::realTimeNotice() const {
  std::lock_guard<PiMutex> lock(mutex_);
  if (!threadStarted_ || realTime_) return "";
  return "Keyer without real-time priority (SCHED_FIFO: " + realTimeError_ +
         "): keying is good to a few ms only";
}

std::uint64_t Ticker::wakeups() const {
  std::lock_guard<PiMutex> lock(mutex_);
  return wakeups_;
}

std::uint64_t Ticker::threadWakes() const {
  std::lock_guard<PiMutex> lock(mutex_);
  return threadWakes_;
}

std::vector<Ticker::Stall> Ticker::stalls() const {
  std::lock_guard<PiMutex> lock(mutex_);
  return stalls_;
}

void Ticker::advanceForTest(std::int64_t ticks) {
  std::lock_guard<PiMutex> lock(mutex_);
  if (running_) return;
  catchUpLocked(played_ + ticks);
}

std::int64_t Ticker::threadCpuNs() const {
  std::lock_guard<PiMutex> lock(mutex_);
  if (!threadStarted_) return 0;
  clockid_t cid;
  if (pthread_getcpuclockid(nativeHandle_, &cid) != 0) return 0;
  timespec ts{};
  if (clock_gettime(cid, &ts) != 0) return 0;
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace tarn
