// The recorded voice messages (voice/) as the CW messages and the keyer thread play them.
#pragma once

#include <fcntl.h>

#include <string>

#include "cw/voice_player.h"
#include "device/host_files.h"
#include "device/ticker.h"
#include "voice/voice.h"

namespace tarn {

class RecordedVoice final : public VoicePlayer {
 public:
  explicit RecordedVoice(VoiceState& voice) : voice_(voice) {}
  bool present() const override { return voice_.pcmPresent; }
  bool play(int bank, int k) override { return playVoice(voice_, bank, k); }
  bool stopIfPlaying() override { return stopVoiceIfPlaying(voice_); }

 private:
  VoiceState& voice_;
};

// A recording opened through the host's files: only a regular file, never waiting on a FIFO or a
// device under its name.
inline OpenedRecording openRecordingFile(const std::string& path) {
  const OpenedFile file = openRegularFile(path, O_RDONLY);
  return OpenedRecording{file.fd, file.problem};
}

// The keyer thread's voice calls (the voice CQ loop): message 0 played, and whether a recording
// plays.
inline TickerDevices keyerVoiceCalls(VoiceState& voice) {
  TickerDevices d;
  VoiceState* v = &voice;
  d.playVoiceCq = [v] { playVoiceCq(*v); };
  d.voicePlaying = [v] { return isVoicePlaying(*v); };
  return d;
}

}  // namespace tarn
