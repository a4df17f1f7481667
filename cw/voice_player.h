// What the CW messages ask of the recorded voice messages. app/ gives them the player (the
// recordings of VOICEDIR, voice/); without one, every mode sends CW.
//
// In the phone modes with a player present, f1..f8 and TAB play recordings instead of sending, "f"
// switches the voice bank, and ESC and typing (CTRL Z loop) stop what plays.
#pragma once

namespace tarn {

class VoicePlayer {
 public:
  virtual ~VoicePlayer() = default;
  // Recordings were found and the sound output is a real one.
  virtual bool present() const = 0;
  // Message k (1..8) of voice bank 1 or 2; false when nothing started.
  virtual bool play(int bank, int k) = 0;
  // Stops a recording that plays; true when one was playing.
  virtual bool stopIfPlaying() = 0;
};

}  // namespace tarn
