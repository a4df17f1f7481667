#include "device/paddle_input.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarn {
namespace {

class NullPaddle : public PaddleInput {
 public:
  PaddleRead read() override { return {}; }
  bool present() const override { return false; }
  std::string describe() const override { return "none"; }
};

// CTS = left contact (dot), DSR = right contact (dash).
class SerialPaddle : public PaddleInput {
 public:
  SerialPaddle(int fd, std::string device) : fd_(fd), device_(std::move(device)) {}
  ~SerialPaddle() override { close(fd_); }
  PaddleRead read() override {
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) return {PaddleContacts::none, errno ? errno : EIO};
    const bool left = bits & TIOCM_CTS;
    const bool right = bits & TIOCM_DSR;
    return {left && right ? PaddleContacts::both
            : left        ? PaddleContacts::left
            : right       ? PaddleContacts::right
                          : PaddleContacts::none,
            0};
  }
  std::string describe() const override { return "serial:" + device_; }

 private:
  int fd_;
  std::string device_;
};

}  // namespace

std::unique_ptr<PaddleInput> makeNullPaddle() { return std::make_unique<NullPaddle>(); }

PaddleOpen openSerialPaddle(const std::string& device) {
  const int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {nullptr, "cannot open " + device + ": " + std::strerror(errno)};
  auto paddle = std::make_unique<SerialPaddle>(fd, device);
  if (const PaddleRead r = paddle->read(); r.error != 0)
    return {nullptr, "cannot read the modem lines of " + device + ": " + std::strerror(r.error)};
  return {std::move(paddle), ""};
}

PaddleOpen openPaddle(const std::string& setting) {
  std::string s = setting;
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  const auto colon = s.find(':');
  std::string kind = s.substr(0, colon);
  for (char& c : kind)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (kind.empty() || kind == "none") return {makeNullPaddle(), ""};
  if (kind == "serial" && colon != std::string::npos && colon + 1 < s.size())
    return openSerialPaddle(s.substr(colon + 1));
  return {nullptr, "PADDLE " + s + ": use none or serial:DEVICE"};
}

}  // namespace tarn
