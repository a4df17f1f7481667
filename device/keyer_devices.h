// The keyer's devices as the program runs them: the key port, the paddle and the sound card opened
// from KEYPORT, PADDLE and AUDIO, "key lines off" registered for every way out, and the keyer
// thread started on them.
//
// A device that cannot be opened is replaced by none (the program still runs, silent or unkeyed)
// and the reason goes into `notices`, for the operator to read once, as does the missing real-time
// priority. The devices are the program's KeyerControl: every operation goes to the keyer thread
// once it has started, and does nothing before.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "cw/keyer.h"
#include "cw/keyer_control.h"
#include "device/audio.h"
#include "device/key_port.h"
#include "device/paddle_input.h"
#include "device/shutdown.h"
#include "device/ticker.h"

namespace tarn {

struct KeyerDevices : KeyerControl {
  int withKeyer(const std::function<void(KeyerState&)>& fn) override {
    return ticker ? ticker->withKeyer(fn) : 0;
  }
  int takeDeviceError() override { return ticker ? ticker->takeDeviceError() : 0; }

  std::unique_ptr<KeyPort> keyPort;
  ShutdownRegistration linesOff;  // first tier: every line of keyPort off
  std::unique_ptr<PaddleInput> paddle;
  std::unique_ptr<Audio> audio;
  std::unique_ptr<Ticker> ticker;
  std::vector<std::string> notices;
};

// Opens the devices the settings name and starts the keyer thread on `keyer` (which must outlive
// the devices). `voice` may carry the voice callbacks (playVoiceCq, voicePlaying); its device
// fields are filled in here.
void startKeyerDevices(KeyerDevices& d, KeyerState& keyer, const Settings& s,
                       TickerDevices voice = {}, TickerOptions options = {});

// Stops the keyer thread (every line off), then closes the devices.
void stopKeyerDevices(KeyerDevices& d);

}  // namespace tarn
