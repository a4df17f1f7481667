// The sound output the voice messages play on; device/audio.h implements it (the sound card through
// PortAudio, a WAV file in tests, or silent).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarn {

// A mono clip of float samples (-1..1) at its own sample rate.
struct AudioClip {
  std::vector<float> samples;
  int sampleRate = 48000;
};

class VoiceOutput {
 public:
  virtual ~VoiceOutput() = default;
  // Plays a clip from its start, replacing any clip playing.
  virtual void playClip(std::shared_ptr<const AudioClip> clip) = 0;
  virtual void stopClip() = 0;
  // True while a clip plays. A silent output never plays clips.
  virtual bool clipPlaying() const = 0;
  // False for a silent output (AUDIO OFF, no sound device): the recordings are then not used.
  virtual bool audible() const = 0;
  // What the output is, for the operator: "PortAudio: <device name>", "silent (AUDIO OFF)", ...
  virtual const std::string& status() const = 0;
};

}  // namespace tarn
