// The sending side of a serial line for tests: what was sent, and the answer each send gets.
#pragma once

#include <string>
#include <string_view>

#include "serial/serial_line.h"

namespace tarn {

struct RecordingPort : SerialPort {
  std::string sent;
  SendResult result = SendResult::kSent;   // what every send answers; only kSent keeps the bytes
  int lost = 0;                            // lineLost
  int sends = 0;
  SendResult send(std::string_view bytes, int) override {
    ++sends;
    if (result == SendResult::kSent) sent.append(bytes);
    return result;
  }
  int lineLost() const override { return lost; }
  bool takes = true;                       // takesBytes
  bool takesBytes() override { return takes; }
};

}  // namespace tarn
