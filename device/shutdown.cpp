// The registry is a fixed table of slots so that a signal handler can walk it without locks or
// allocation. A slot is free (0), registered (1), running (2: one thread has claimed its action and
// not finished it) or done (3); the fields of a slot are written only while it is free and are
// published by the release store of state 1. A way out that finds an action running on another
// thread waits for it (a bounded time, in case that thread is the one it interrupted), so no way
// out finishes before the key lines are off, whichever thread got which signal.
#include "device/shutdown.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <time.h>
#include <unistd.h>

namespace tarn {
namespace {

constexpr int kSlots = 64;

struct Slot {
  std::atomic<int> state{0};
  std::atomic<int> id{0};
  ShutdownTier tier = ShutdownTier::terminal;
  ShutdownAction action = nullptr;
  void* context = nullptr;
  int order = 0;
};

// The one global of the program: a signal handler has nowhere else to find the undo actions.
struct Registry {
  Slot slots[kSlots];
  std::atomic<int> nextOrder{1};
  std::atomic<int> nextGeneration{1};
  std::atomic<bool> installed{false};
  alignas(16) char altStack[64 * 1024];
};
Registry registry;

static_assert(std::atomic<int>::is_always_lock_free);

std::int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Waits (at most 200 ms) until no action of the tier is running on another thread.
void waitForRunning(ShutdownTier tier) {
  const std::int64_t giveUp = monotonicNs() + 200'000'000;
  for (;;) {
    bool running = false;
    for (Slot& slot : registry.slots)
      if (slot.state.load(std::memory_order_acquire) == 2 && slot.tier == tier) running = true;
    if (!running || monotonicNs() >= giveUp) return;
  }
}

void runTier(ShutdownTier tier) {
  for (;;) {
    Slot* newest = nullptr;
    for (Slot& slot : registry.slots) {
      if (slot.state.load(std::memory_order_acquire) == 1 && slot.tier == tier &&
          (newest == nullptr || slot.order > newest->order)) {
        newest = &slot;
      }
    }
    if (newest == nullptr) break;
    int expected = 1;
    if (newest->state.compare_exchange_strong(expected, 2, std::memory_order_acq_rel)) {
      newest->action(newest->context);
      newest->state.store(3, std::memory_order_release);
    }
  }
  waitForRunning(tier);
}

// Every signal whose default action ends the process takes the way out; SIGPIPE is ignored (a write
// to a closed pipe or socket fails with EPIPE instead).
constexpr int kTerminatingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,
    SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
};

void forEachTerminatingSignal(void (*fn)(int)) {
  for (int s : kTerminatingSignals) fn(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) fn(s);
}

void onFatalSignal(int signal) {
  const int savedErrno = errno;
  runShutdownActions();
  // End the process the way the signal would have ended it (exit status, core dump).
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
  errno = savedErrno;  // only reached for a signal whose default is to be ignored
}

void atExit() { runShutdownActions(); }

}  // namespace

int registerShutdownAction(ShutdownTier tier, ShutdownAction action, void* context) {
  if (action == nullptr) return 0;
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = registry.slots[i];
    if (slot.state.load(std::memory_order_acquire) != 0 || slot.id.load() != 0) continue;
    const int generation = registry.nextGeneration.fetch_add(1) & 0xFFFFFF;
    const int id = generation * kSlots + i + 1;
    slot.id.store(id);
    slot.tier = tier;
    slot.action = action;
    slot.context = context;
    slot.order = registry.nextOrder.fetch_add(1);
    slot.state.store(1, std::memory_order_release);
    return id;
  }
  return 0;
}

void unregisterShutdownAction(int id) {
  if (id <= 0) return;
  Slot& slot = registry.slots[(id - 1) % kSlots];
  int expected = id;
  if (slot.id.load() != id) return;
  slot.state.store(0, std::memory_order_release);
  slot.id.compare_exchange_strong(expected, 0);
}

void runShutdownActions() {
  runTier(ShutdownTier::keyLines);
  runTier(ShutdownTier::terminal);
}

void installShutdownHandlers() {
  if (registry.installed.exchange(true)) return;
  stack_t stack{};
  stack.ss_sp = registry.altStack;
  stack.ss_size = sizeof registry.altStack;
  sigaltstack(&stack, nullptr);
  static struct sigaction handler {};
  handler.sa_handler = onFatalSignal;
  sigemptyset(&handler.sa_mask);
  // Block the other asynchronous terminating signals on this thread while the actions run, so they
  // run once, undisturbed (the crash signals stay deliverable: they cannot wait).
  forEachTerminatingSignal([](int s) {
    if (s != SIGSEGV && s != SIGBUS && s != SIGFPE && s != SIGILL && s != SIGABRT && s != SIGTRAP &&
        s != SIGSYS)
      sigaddset(&handler.sa_mask, s);
  });
  handler.sa_flags = SA_ONSTACK;
  forEachTerminatingSignal([](int s) { sigaction(s, &handler, nullptr); });
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  std::atexit(atExit);
}

}  // namespace tarn
