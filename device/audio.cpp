// The mixer renders the side tone (continuous phase, 5 ms raised-cosine edges), the beep and the
// clip. The PortAudio callback only calls render(); the WAV sink calls it from the test's thread.
#include "device/audio.h"

#include "base/shared_library.h"

#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tarn {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEdgeSeconds = 0.005;
constexpr float kToneLevel = 0.3f;

// Moves an envelope one frame towards its target and returns its raised-cosine gain.
double stepEnvelope(double& envelope, bool on, double step) {
  envelope = on ? std::min(1.0, envelope + step) : std::max(0.0, envelope - step);
  return 0.5 - 0.5 * std::cos(kPi * envelope);
}

void putLe(std::FILE* f, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

// Runs `fn` with the process's stderr pointed at /dev/null: the sound libraries print their
// probing to stderr, which would land on the operator's screen.
template <typename Fn>
auto quietly(Fn fn) {
  std::fflush(stderr);
  const int saved = dup(2);
  const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && devnull >= 0) dup2(devnull, 2);
  auto result = fn();
  if (saved >= 0) {
    dup2(saved, 2);
    close(saved);
  }
  if (devnull >= 0) close(devnull);
  return result;
}

}  // namespace

AudioMixer::AudioMixer(AudioControls& controls, int sampleRate) : c_(controls), rate_(sampleRate) {}

void AudioMixer::render(float* out, std::size_t frames) {
  const bool toneOn = c_.toneOn.load(std::memory_order_relaxed);
  const double toneStep = 2 * kPi * c_.toneHz.load(std::memory_order_relaxed) / rate_;
  const double edgeStep = 1.0 / (kEdgeSeconds * rate_);
  const std::uint64_t beepSerial = c_.beepSerial.load(std::memory_order_acquire);
  if (beepSerial != beepSerialSeen_) {
    beepSerialSeen_ = beepSerial;
    beepLeft_ = c_.beepFrames.load(std::memory_order_relaxed);
  }
  const double beepStep = 2 * kPi * c_.beepHz.load(std::memory_order_relaxed) / rate_;
  const std::uint64_t clipSerial = c_.clipSerial.load(std::memory_order_acquire);
  if (clipSerial != clipSerialSeen_) {
    clipSerialSeen_ = clipSerial;
    clip_ = c_.clip.load(std::memory_order_acquire);
    clipPos_ = 0.0;
  }
  const double clipStep = clip_ ? static_cast<double>(clip_->sampleRate) / rate_ : 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    double s = kToneLevel * stepEnvelope(toneEnvelope_, toneOn, edgeStep) * std::sin(tonePhase_);
    tonePhase_ += toneStep;
    if (tonePhase_ >= 2 * kPi) tonePhase_ -= 2 * kPi;
    const bool beepOn = beepLeft_ > 0;
    if (beepOn) --beepLeft_;
    if (beepOn || beepEnvelope_ > 0.0) {
      s += kToneLevel * stepEnvelope(beepEnvelope_, beepOn, edgeStep) * std::sin(beepPhase_);
      beepPhase_ += beepStep;
      if (beepPhase_ >= 2 * kPi) beepPhase_ -= 2 * kPi;
    }
    if (clip_) {
      const auto& v = clip_->samples;
      const auto at = static_cast<std::size_t>(clipPos_);
      if (at + 1 < v.size()) {
        const double frac = clipPos_ - static_cast<double>(at);
        s += v[at] * (1.0 - frac) + v[at + 1] * frac;
        clipPos_ += clipStep;
      } else {
        if (at < v.size()) s += v[at];
        clip_.reset();  // the controls (and the main thread) still hold it: nothing freed here
        c_.clipFinishedSerial.store(clipSerial, std::memory_order_release);
      }
    } else if (c_.clipFinishedSerial.load(std::memory_order_relaxed) != clipSerial) {
      c_.clipFinishedSerial.store(clipSerial, std::memory_order_release);
    }
    out[i] = static_cast<float>(std::clamp(s, -1.0, 1.0));
  }
}

struct Audio::Impl {
  PaStream* stream = nullptr;
  bool paInitialised = false;
  std::FILE* wav = nullptr;
  std::uint32_t wavFrames = 0;
  std::vector<float> scratch;
  std::shared_ptr<const AudioClip> keep[2];  // the clips the mixer may still hold
};

namespace {

// PortAudio's functions, loaded the first time a sound output is opened (AUDIO ON).
struct PortAudioApi {
  decltype(&Pa_Initialize) initialize = nullptr;
  decltype(&Pa_Terminate) terminate = nullptr;
  decltype(&Pa_GetErrorText) errorText = nullptr;
  decltype(&Pa_GetDefaultOutputDevice) defaultOutputDevice = nullptr;
  decltype(&Pa_GetDeviceInfo) deviceInfo = nullptr;
  decltype(&Pa_OpenStream) openStream = nullptr;
  decltype(&Pa_StartStream) startStream = nullptr;
  decltype(&Pa_StopStream) stopStream = nullptr;
  decltype(&Pa_CloseStream) closeStream = nullptr;
  std::string error;  // empty when the library and every function were found
};

const PortAudioApi& portAudio() {
  static const PortAudioApi api = [] {
    static SharedLibrary library(TARN_PORTAUDIO_SONAME);
    PortAudioApi a;
    library.find(a.initialize, "Pa_Initialize");
    library.find(a.terminate, "Pa_Terminate");
    library.find(a.errorText, "Pa_GetErrorText");
    library.find(a.defaultOutputDevice, "Pa_GetDefaultOutputDevice");
    library.find(a.deviceInfo, "Pa_GetDeviceInfo");
    library.find(a.openStream, "Pa_OpenStream");
    library.find(a.startStream, "Pa_StartStream");
    library.find(a.stopStream, "Pa_StopStream");
    library.find(a.closeStream, "Pa_CloseStream");
    a.error = library.error();
    return a;
  }();
  return api;
}

int paCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
               PaStreamCallbackFlags, void* user) {
  static_cast<AudioMixer*>(user)->render(static_cast<float*>(output), frames);
  return paContinue;
}

}  // namespace

std::unique_ptr<Audio> Audio::open(bool enabled) {
  std::unique_ptr<Audio> a(new Audio());
  a->impl_ = std::make_unique<Impl>();
  a->backend_ = AudioBackend::silent;
  if (!enabled) {
    a->status_ = "silent (AUDIO OFF)";
    return a;
  }
  const int rate = 48000;
  a->mixer_ = std::make_unique<AudioMixer>(a->controls_, rate);
  const PortAudioApi& pa = portAudio();
  if (!pa.error.empty()) {
    a->status_ = "silent (sound system: " + pa.error + ")";
    return a;
  }
  PaError err = quietly([&pa] { return pa.initialize(); });
  if (err != paNoError) {
    a->status_ = std::string("silent (sound system: ") + pa.errorText(err) + ")";
    return a;
  }
  a->impl_->paInitialised = true;
  const PaDeviceIndex dev = pa.defaultOutputDevice();
  if (dev == paNoDevice) {
    a->status_ = "silent (no output device)";
    return a;
  }
  PaStreamParameters out{};
  out.device = dev;
  out.channelCount = 1;
  out.sampleFormat = paFloat32;
  // A device's low latency can be too short for a sound server under load (its buffer runs dry and
  // whole elements of the side tone are lost); 20 ms keeps the tone whole at a delay the ear takes.
  out.suggestedLatency = std::max(pa.deviceInfo(dev)->defaultLowOutputLatency, 0.020);
  err = quietly([&] {
    return pa.openStream(&a->impl_->stream, nullptr, &out, rate, paFramesPerBufferUnspecified, paNoFlag,
                         paCallback, a->mixer_.get());
  });
  if (err == paNoError) err = pa.startStream(a->impl_->stream);
  if (err != paNoError) {
    if (a->impl_->stream) pa.closeStream(a->impl_->stream);
    a->impl_->stream = nullptr;
    a->status_ = std::string("silent (output device: ") + pa.errorText(err) + ")";
    return a;
  }
  a->backend_ = AudioBackend::portAudio;
  a->status_ = std::string("PortAudio: ") + pa.deviceInfo(dev)->name;
  return a;
}

std::unique_ptr<Audio> Audio::openWavSink(const std::string& path, int sampleRate) {
  std::unique_ptr<Audio> a(new Audio());
  a->impl_ = std::make_unique<Impl>();
  a->impl_->wav = std::fopen(path.c_str(), "wb");
  if (!a->impl_->wav) {
    a->status_ = "silent (cannot create " + path + ": " + std::strerror(errno) + ")";
    return a;
  }
  a->mixer_ = std::make_unique<AudioMixer>(a->controls_, sampleRate);
  a->backend_ = AudioBackend::wavFile;
  a->status_ = "WAV file " + path;
  std::fwrite("RIFF\0\0\0\0WAVEfmt ", 1, 16, a->impl_->wav);
  putLe(a->impl_->wav, 16, 4);
  putLe(a->impl_->wav, 1, 2);  // PCM
  putLe(a->impl_->wav, 1, 2);  // mono
  putLe(a->impl_->wav, static_cast<std::uint32_t>(sampleRate), 4);
  putLe(a->impl_->wav, static_cast<std::uint32_t>(sampleRate) * 2, 4);
  putLe(a->impl_->wav, 2, 2);
  putLe(a->impl_->wav, 16, 2);
  std::fwrite("data\0\0\0\0", 1, 8, a->impl_->wav);
  return a;
}

Audio::~Audio() {
  if (impl_) {
    if (impl_->stream) {
      portAudio().stopStream(impl_->stream);
      portAudio().closeStream(impl_->stream);
    }
    if (impl_->paInitialised) portAudio().terminate();
    finishWav();
  }
}

void Audio::beep(float hz, int ms) {
  if (!mixer_ || ms <= 0) return;
  controls_.beepHz.store(hz, std::memory_order_relaxed);
  controls_.beepFrames.store(static_cast<std::int64_t>(ms) * mixer_->sampleRate() / 1000,
                             std::memory_order_relaxed);
  controls_.beepSerial.fetch_add(1, std::memory_order_release);
}

void Audio::playClip(std::shared_ptr<const AudioClip> clip) {
  if (backend_ == AudioBackend::silent || !clip || clip->sampleRate <= 0) return;
  impl_->keep[1] = impl_->keep[0];
  impl_->keep[0] = clip;
  controls_.clip.store(std::move(clip), std::memory_order_release);
  controls_.clipSerial.fetch_add(1, std::memory_order_release);
}

void Audio::stopClip() {
  if (backend_ == AudioBackend::silent) return;
  impl_->keep[1] = impl_->keep[0];
  impl_->keep[0].reset();
  controls_.clip.store(nullptr, std::memory_order_release);
  controls_.clipSerial.fetch_add(1, std::memory_order_release);
}

bool Audio::clipPlaying() const {
  if (backend_ == AudioBackend::silent) return false;
  return controls_.clipFinishedSerial.load(std::memory_order_acquire) !=
         controls_.clipSerial.load(std::memory_order_acquire);
}

bool Audio::renderFrames(std::size_t frames) {
  if (backend_ != AudioBackend::wavFile || !impl_->wav) return false;
  impl_->scratch.resize(frames);
  mixer_->render(impl_->scratch.data(), frames);
  for (float f : impl_->scratch) {
    const auto v = static_cast<std::int16_t>(std::lround(f * 32767.0f));
    putLe(impl_->wav, static_cast<std::uint16_t>(v), 2);
  }
  impl_->wavFrames += static_cast<std::uint32_t>(frames);
  return !std::ferror(impl_->wav);
}

bool Audio::finishWav() {
  if (!impl_ || !impl_->wav) return true;
  std::FILE* f = impl_->wav;
  impl_->wav = nullptr;
  const std::uint32_t dataBytes = impl_->wavFrames * 2;
  bool ok = std::fseek(f, 4, SEEK_SET) == 0;
  putLe(f, 36 + dataBytes, 4);
  ok = ok && std::fseek(f, 40, SEEK_SET) == 0;
  putLe(f, dataBytes, 4);
  ok = ok && !std::ferror(f);
  return std::fclose(f) == 0 && ok;
}

}  // namespace tarn
