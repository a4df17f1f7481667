// The RS-232C line on a host tty (COMPORT): raw, 8 data bits, no parity, 1 stop bit, the speed of the
// speed code, no flow control, the receiver on and the modem lines as the driver raises them at open
// (DTR and RTS on). The tty is claimed exclusively (TIOCEXCL and an advisory lock), so a second
// program cannot read the same line; its modes are given back when the line is closed.
//
// A reader thread blocks in poll on the tty and takes every byte as it arrives into the ReceiveRing,
// then makes wakeFd readable so the main thread's wait ends and its idle task runs. When the tty goes
// away (an unplugged adapter: a hang-up or a read error) the thread stops, lineLost gives the error,
// and wakeFd is made readable once more. Nothing spins: with no bytes the thread sleeps in poll.
//
// Sending writes from the main thread with a bounded wait for the tty to take the bytes; the kernel's
// output queue then sends them at the line's speed.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <termios.h>
#include <thread>

#include "serial/serial_line.h"

namespace tarn {

class SerialTty : public SerialPort {
 public:
  // Opens path at the speed code (0..9: 110 .. 38400 bit/s) and starts the reader on ring. Null with
  // the reason in *error when the tty cannot be opened (missing, busy, no permission, not a tty).
  static std::unique_ptr<SerialTty> open(const std::string& path, int baudCode, ReceiveRing& ring,
                                         std::string* error);
  ~SerialTty() override;  // stops the reader, gives the tty its modes back, closes it
  SerialTty(const SerialTty&) = delete;
  SerialTty& operator=(const SerialTty&) = delete;

  SendResult send(std::string_view bytes, int timeoutMs) override;
  bool takesBytes() override;
  int lineLost() const override { return lost_.load(); }

  // Readable after bytes arrived or the line went away, until drainWake.
  int wakeFd() const { return wakeFd_; }
  void drainWake();

 private:
  SerialTty() = default;
  void readLoop();

  int fd_ = -1;
  int wakeFd_ = -1;
  int stopFd_ = -1;
  ReceiveRing* ring_ = nullptr;
  termios saved_{};
  bool modesChanged_ = false;
  std::atomic<int> lost_{0};
  std::thread reader_;
};

// The termios speed constant of a speed code.
speed_t ttySpeed(int baudCode);

}  // namespace tarn
