// Sound: the side tone, the duplicate beep and voice clips, mixed by the program and handed to the
// sound card through PortAudio (default output device), or to a WAV file in tests.
//
// The side tone is a continuous-phase oscillator switched with 5 ms raised-cosine edges, so keying
// never clicks. The controls are atomics: the keyer thread and the main thread set them, the
// audio callback only reads them (and advances its own oscillators). With AUDIO OFF, or when no
// output device opens, the Audio is silent: every call is accepted and nothing sounds.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "voice/voice_output.h"

namespace tarn {

// The controls shared between the program's threads and the audio callback.
struct AudioControls {
  std::atomic<bool> toneOn{false};
  std::atomic<float> toneHz{800.0f};
  std::atomic<float> beepHz{0.0f};
  std::atomic<std::int64_t> beepFrames{0};          // frames of beep still to sound
  std::atomic<std::uint64_t> beepSerial{0};         // bumped for each beep() call
  std::atomic<std::shared_ptr<const AudioClip>> clip;  // clip playing, or null
  std::atomic<std::uint64_t> clipSerial{0};         // bumped for each playClip() / stopClip()
  std::atomic<std::uint64_t> clipFinishedSerial{0};  // the serial whose clip the mixer finished
};

// Renders the mix of the controls into samples; owned by whoever pulls samples (the PortAudio
// callback or the WAV sink). Never allocates or locks while rendering.
class AudioMixer {
 public:
  AudioMixer(AudioControls& controls, int sampleRate);
  void render(float* out, std::size_t frames);
  int sampleRate() const { return rate_; }

 private:
  AudioControls& c_;
  int rate_;
  double tonePhase_ = 0.0;
  double toneEnvelope_ = 0.0;  // 0..1, raised-cosine shaped on output
  double beepPhase_ = 0.0;
  double beepEnvelope_ = 0.0;
  std::uint64_t beepSerialSeen_ = 0;
  std::int64_t beepLeft_ = 0;
  std::uint64_t clipSerialSeen_ = 0;
  std::shared_ptr<const AudioClip> clip_;
  double clipPos_ = 0.0;
};

enum class AudioBackend { silent, portAudio, wavFile };

class Audio final : public VoiceOutput {
 public:
  // `enabled` false (AUDIO OFF) gives a silent Audio without touching the sound system.
  static std::unique_ptr<Audio> open(bool enabled);
  // Samples go to a WAV file (mono, 16 bit) when the test calls renderFrames().
  static std::unique_ptr<Audio> openWavSink(const std::string& path, int sampleRate = 48000);
  ~Audio() override;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  void setTone(bool on) { controls_.toneOn.store(on, std::memory_order_relaxed); }
  void setToneFrequency(float hz) { controls_.toneHz.store(hz, std::memory_order_relaxed); }
  // A tone of its own beside the side tone (the duplicate beep).
  void beep(float hz, int ms);
  // Plays a clip from its start, replacing any clip playing.
  void playClip(std::shared_ptr<const AudioClip> clip) override;
  void stopClip() override;
  // True while a clip plays. Silent audio never plays clips.
  bool clipPlaying() const override;
  bool audible() const override { return backend_ != AudioBackend::silent; }

  AudioBackend backend() const { return backend_; }
  // "silent (AUDIO OFF)", "silent (no output device: ...)", "PortAudio: <device name>", ...
  const std::string& status() const override { return status_; }

  // WAV sink only: renders `frames` frames into the file. Returns false on a write error.
  bool renderFrames(std::size_t frames);
  // WAV sink only: completes the WAV header. Also done by the destructor.
  bool finishWav();

 private:
  Audio() = default;
  struct Impl;
  AudioControls controls_;
  std::unique_ptr<AudioMixer> mixer_;
  std::unique_ptr<Impl> impl_;
  AudioBackend backend_ = AudioBackend::silent;
  std::string status_;
};

}  // namespace tarn
