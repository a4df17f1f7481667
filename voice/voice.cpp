#include "voice/voice.h"

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/file_names.h"
#include "base/shared_library.h"

namespace tarn {

namespace {

// libsndfile's functions, loaded the first time a recording is read (VOICEDIR and SOUND).
struct SoundFileApi {
  decltype(&sf_open_fd) openFd = nullptr;
  decltype(&sf_readf_float) readFrames = nullptr;
  decltype(&sf_error) error = nullptr;
  decltype(&sf_error_number) errorText = nullptr;
  decltype(&sf_strerror) openErrorText = nullptr;
  decltype(&sf_close) close = nullptr;
  std::string problem;  // empty when the library and every function were found
};

const SoundFileApi& soundFile() {
  static const SoundFileApi api = [] {
    static SharedLibrary library(TARN_SNDFILE_SONAME);
    SoundFileApi a;
    library.find(a.openFd, "sf_open_fd");
    library.find(a.readFrames, "sf_readf_float");
    library.find(a.error, "sf_error");
    library.find(a.errorText, "sf_error_number");
    library.find(a.openErrorText, "sf_strerror");
    library.find(a.close, "sf_close");
    a.problem = library.error();
    return a;
  }();
  return api;
}

std::string recordingName(int number) {
  char name[8];
  std::snprintf(name, sizeof name, "%02d.wav", number);
  return name;
}

}  // namespace

int voiceMessageNumber(int bank, int k) {
  if (bank < 1 || bank > 2 || k < 1 || k > 8) return -1;
  return (bank - 1) * 10 + k;
}

std::shared_ptr<const AudioClip> readVoiceClip(const RecordingOpener& open, const std::string& path,
                                               std::string* error) {
  if (!open) {
    if (error) *error = "no file access";
    return nullptr;
  }
  const OpenedRecording file = open(path);
  if (file.fd < 0) {
    if (error) *error = file.problem;
    return nullptr;
  }
  const SoundFileApi& sf = soundFile();
  if (!sf.problem.empty()) {
    ::close(file.fd);
    if (error) *error = "recordings cannot be read (" + sf.problem + ")";
    return nullptr;
  }
  SF_INFO info{};
  SNDFILE* f = sf.openFd(file.fd, SFM_READ, &info, SF_TRUE);
  if (!f) {
    ::close(file.fd);
    if (error) *error = sf.openErrorText(nullptr);
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  if (info.channels < 1 || info.samplerate < 1000 || info.samplerate > 384000) {
    sf.close(f);
    if (error) *error = "unusable format";
    return nullptr;
  }
  clip->sampleRate = info.samplerate;
  const sf_count_t maxFrames = static_cast<sf_count_t>(info.samplerate) * kVoiceClipMaxSeconds;
  std::vector<float> block(static_cast<std::size_t>(4096) * info.channels);
  sf_count_t total = 0;
  while (total < maxFrames) {
    sf_count_t want = std::min<sf_count_t>(4096, maxFrames - total);
    sf_count_t got = sf.readFrames(f, block.data(), want);
    if (got <= 0) break;
    for (sf_count_t i = 0; i < got; ++i) {
      float sum = 0.0f;
      for (int c = 0; c < info.channels; ++c) sum += block[static_cast<std::size_t>(i * info.channels + c)];
      clip->samples.push_back(sum / static_cast<float>(info.channels));
    }
    total += got;
  }
  int err = sf.error(f);
  sf.close(f);
  if (err != SF_ERR_NO_ERROR) {
    if (error) *error = sf.errorText(err);
    return nullptr;
  }
  if (clip->samples.empty()) {
    if (error) *error = "no sound in the file";
    return nullptr;
  }
  return clip;
}

std::string detectVoiceDriver(VoiceState& v, std::string_view folder, VoiceOutput* audio) {
  closeVoice(v);
  v.pcmPresent = false;
  v.folder = std::string(folder);
  v.clips = {};
  v.audio = audio;
  if (folder.empty()) return "Voice messages not available: VOICEDIR is not set";
  std::error_code ec;
  if (!std::filesystem::is_directory(v.folder, ec))
    return "Voice messages not available: no folder " + v.folder;

  std::string found, bad;
  int count = 0;
  for (int n = 0; n < kVoiceMessageNumbers; ++n) {
    if (n == 9 || n == 10) continue;  // no key plays these numbers
    std::string path = resolveFileName(v.folder + "/" + recordingName(n));
    if (!std::filesystem::exists(path, ec)) continue;
    std::string why;
    v.clips[n] = readVoiceClip(v.openRecording, path, &why);
    if (v.clips[n]) {
      ++count;
      found += (found.empty() ? "" : " ") + recordingName(n).substr(0, 2);
    } else {
      bad += " " + recordingName(n) + " (" + why + ")";
    }
  }
  std::string line;
  if (count == 0) {
    line = "Voice messages not available: no recordings 00.wav .. 18.wav in " + v.folder;
  } else {
    line = "Voice messages: " + std::to_string(count) + " recording" + (count == 1 ? "" : "s") + " in " +
           v.folder + " (" + found + ")";
    if (!audio || !audio->audible()) {
      line += ", but the sound output is " + (audio ? audio->status() : std::string("missing")) +
              ": not used";
    } else {
      line += ", sound: " + audio->status();
      v.pcmPresent = true;
    }
  }
  if (!bad.empty()) line += "; unreadable:" + bad;
  return line;
}

namespace {

bool playNumber(VoiceState& v, int number) {
  if (!v.pcmPresent || !v.audio || number < 0 || number >= kVoiceMessageNumbers || !v.clips[number])
    return false;
  std::lock_guard<std::mutex> lock(*v.audioLock);
  v.audio->playClip(v.clips[number]);
  return true;
}

}  // namespace

bool playVoice(VoiceState& v, int bank, int k) { return playNumber(v, voiceMessageNumber(bank, k)); }

bool playVoiceCq(VoiceState& v) { return playNumber(v, 0); }

bool isVoicePlaying(const VoiceState& v) {
  if (!v.audio) return false;
  std::lock_guard<std::mutex> lock(*v.audioLock);
  return v.audio->clipPlaying();
}

bool stopVoiceIfPlaying(VoiceState& v) {
  if (!v.audio) return false;
  std::lock_guard<std::mutex> lock(*v.audioLock);
  if (!v.audio->clipPlaying()) return false;
  v.audio->stopClip();
  return true;
}

void closeVoice(VoiceState& v) {
  if (!v.audio) return;
  std::lock_guard<std::mutex> lock(*v.audioLock);
  v.audio->stopClip();
}

}  // namespace tarn
