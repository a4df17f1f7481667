#include "device/keyer_devices.h"

namespace tarn {

void startKeyerDevices(KeyerDevices& d, KeyerState& keyer, const Settings& s, TickerDevices voice,
                       TickerOptions options) {
  KeyPortOpen port = openKeyPort(s.keyPort);
  if (!port.port) {
    d.notices.push_back("KEYPORT: " + port.error + " (nothing is keyed)");
    port.port = makeNullKeyPort();
  }
  d.keyPort = std::move(port.port);
  d.linesOff = registerKeyLinesOff(*d.keyPort);

  PaddleOpen paddle = openPaddle(s.paddle);
  if (!paddle.paddle) {
    d.notices.push_back("PADDLE: " + paddle.error + " (no paddle)");
    paddle.paddle = makeNullPaddle();
  }
  d.paddle = std::move(paddle.paddle);
  // A serial paddle on the key port's own adapter (CTS/DSR in, DTR/RTS out) raised DTR and RTS
  // again when it was opened: drop the key and PTT lines at once, before the sound card is probed.
  d.keyPort->write(0);

  d.audio = Audio::open(s.audio);
  if (s.audio && d.audio->backend() == AudioBackend::silent)
    d.notices.push_back("AUDIO: " + d.audio->status());

  voice.keyPort = d.keyPort.get();
  voice.paddle = d.paddle.get();
  voice.audio = d.audio.get();
  d.ticker = std::make_unique<Ticker>(keyer, voice, options);
  if (!d.ticker->start()) {
    d.notices.push_back("the keyer thread could not start: nothing is sent");
    return;
  }
  // The thread reports its priority once it runs; wait briefly for it so the notice is complete.
  for (int i = 0; i < 100 && d.ticker->realTimeNotice().empty() && !d.ticker->realTime(); ++i) {
    timespec ts{0, 1'000'000};
    nanosleep(&ts, nullptr);
  }
  if (options.realTime && !d.ticker->realTime()) d.notices.push_back(d.ticker->realTimeNotice());
}

void stopKeyerDevices(KeyerDevices& d) {
  if (d.ticker) d.ticker->stop();
  d.ticker.reset();
  d.audio.reset();
  d.paddle.reset();
  if (d.keyPort) d.keyPort->write(0);
  d.linesOff.release();
  d.keyPort.reset();
}

}  // namespace tarn
