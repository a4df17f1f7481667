#include "device/station_receiver.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "base/runtime_error.h"

namespace tarn {
namespace {

void raiseFd(int fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}
void drainFd(int fd) {
  std::uint64_t value;
  [[maybe_unused]] ssize_t n = ::read(fd, &value, sizeof value);
}

}  // namespace

StationReceiver::StationReceiver() {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0 || stopFd_ < 0) throwRuntimeError("eventfd");
}

StationReceiver::~StationReceiver() {
  stop();
  ::close(wakeFd_);
  ::close(stopFd_);
}

void StationReceiver::start(StationLogs& logs, StationLink& link, std::size_t batch) {
  logs_ = &logs;
  link_ = &link;
  batch_ = batch;
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

void StationReceiver::stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  raiseFd(stopFd_);
  thread_.join();
}

void StationReceiver::run() {
  bool more = true;  // look at once: something may have come before the thread started
  while (!stopping_) {
    if (!more) {
      pollfd fds[2] = {{link_->wakeDescriptor(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
      if (stopping_) break;
    }
    try {
      StationInbound in = receiveStation(*logs_, *link_, batch_);
      more = in.more;
      {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(in));
      }
    } catch (...) {
      std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
      stopping_ = true;
    }
    raiseFd(wakeFd_);
  }
}

std::optional<StationInbound> StationReceiver::take(bool& more) {
  std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
  more = false;
  // The descriptor is drained only with nothing left to take: each batch filed raises it after it is
  // queued, so it stays readable while a batch waits.
  if (ready_.empty()) {
    drainFd(wakeFd_);
    return std::nullopt;
  }
  StationInbound in = std::move(ready_.front());
  ready_.pop_front();
  if (ready_.empty()) drainFd(wakeFd_);
  else more = true;
  return in;
}

std::size_t StationReceiver::waiting() {
  std::lock_guard lock(mutex_);
  return ready_.size();
}

StationServe serveStationNet(StationNet& net, StationReceiver& receiver) {
  bool more = false;
  std::optional<StationInbound> in = receiver.take(more);
  if (!in) return {};
  StationServe s = serveStationNet(net, std::move(*in));
  s.more = more;   // what is still at the link raises the descriptor once it is filed
  return s;
}

}  // namespace tarn
