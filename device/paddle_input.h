// The paddle contacts. Chosen by the PADDLE setting:
//   none              no paddle
//   serial:/dev/ttyX  CTS = left contact (dot), DSR = right contact (dash), read with TIOCMGET
// The keyer thread reads the contacts at every element boundary while a lever is held or a paddle
// element sounds, and about 60 times a second otherwise.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "cw/paddle.h"

namespace tarn {

struct PaddleRead {
  PaddleContacts contacts = PaddleContacts::none;
  int error = 0;  // errno of a failed read (contacts then none)
};

class PaddleInput {
 public:
  virtual ~PaddleInput() = default;
  virtual PaddleRead read() = 0;
  // false for the none paddle: the driver then does not poll at all.
  virtual bool present() const { return true; }
  virtual std::string describe() const = 0;
};

struct PaddleOpen {
  std::unique_ptr<PaddleInput> paddle;
  std::string error;  // empty on success
};

// Opens what a PADDLE value names (empty or "none" = no paddle).
PaddleOpen openPaddle(const std::string& setting);
std::unique_ptr<PaddleInput> makeNullPaddle();
PaddleOpen openSerialPaddle(const std::string& device);

// The fake: contacts set by the test, from any thread.
class FakePaddle : public PaddleInput {
 public:
  PaddleRead read() override { return {contacts.load(), error.load()}; }
  std::string describe() const override { return "fake"; }
  std::atomic<PaddleContacts> contacts{PaddleContacts::none};
  std::atomic<int> error{0};
};

}  // namespace tarn
