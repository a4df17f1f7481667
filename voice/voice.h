// Recorded voice messages for the phone modes.
//
// The recordings are WAV files (any format libsndfile reads; several channels are mixed down to one)
// in the VOICEDIR folder, named by message number: 00.wav is the CQ message of the voice CQ loop,
// 01..08 the messages of voice bank 1, 11..18 those of voice bank 2. Detection reads every recording
// that exists into memory once, so playing one later never touches the disk (the keyer thread starts
// message 0). The clips then stay unchanged until the next detection.
//
// The voice player counts as present (`pcmPresent`) when at least one recording was read and the
// sound output is a real one (not silent): only then do F1..F8, TAB and the CQ loop play recordings
// instead of sending CW or pulsing the trigger line.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "voice/voice_output.h"

namespace tarn {

// A recording opened for reading: its descriptor (the reader closes it), or -1 and why not.
struct OpenedRecording {
  int fd = -1;
  std::string problem;
};
// How the voice messages open a recording; app/ gives the host's files, which refuse a FIFO or a
// device under a recording's name instead of waiting on it.
using RecordingOpener = std::function<OpenedRecording(const std::string& path)>;

inline constexpr int kVoiceMessageNumbers = 19;   // 00 .. 18
// The longest recording kept; a longer file is cut there (a CQ call is a few seconds).
inline constexpr int kVoiceClipMaxSeconds = 120;

struct VoiceState {
  bool pcmPresent = false;
  std::string folder;                                   // VOICEDIR as detection found it
  std::array<std::shared_ptr<const AudioClip>, kVoiceMessageNumbers> clips{};  // null: no recording
  VoiceOutput* audio = nullptr;                         // the sound output; not owned
  RecordingOpener openRecording;                        // empty: no recording can be read
  // The keyer thread starts message 0 while the main thread may play or stop others: every call
  // into the audio device goes through this lock.
  std::shared_ptr<std::mutex> audioLock = std::make_shared<std::mutex>();
};

// The message number of message k (1..8) of voice bank 1 or 2: (bank - 1) * 10 + k; -1 for any
// other bank or key.
int voiceMessageNumber(int bank, int k);

// Reads one recording as a mono clip; on failure returns null and says why in *error.
std::shared_ptr<const AudioClip> readVoiceClip(const RecordingOpener& open, const std::string& path,
                                               std::string* error);

// detect voice driver: clears pcmPresent, reads the recordings 00.wav .. 18.wav of `folder` (names
// matched without regard to case) and sets pcmPresent as the top of this file says. Returns the one
// line to show, telling what was found, e.g. "Voice messages: 9 recordings in /srv/voice (00 01 02
// 03 04 11 12 13 14), sound: PortAudio: default" or "Voice messages not available: VOICEDIR is not
// set".
std::string detectVoiceDriver(VoiceState& v, std::string_view folder, VoiceOutput* audio);

// play: message k of voice bank `bank`; nothing for bank or k out of range or without a recording.
// Returns whether a recording started.
bool playVoice(VoiceState& v, int bank, int k);
// play CQ: message 0 (the keyer's voice start code).
bool playVoiceCq(VoiceState& v);
// is playing.
bool isVoicePlaying(const VoiceState& v);
// stop if playing: stops a message that plays; returns whether one was playing.
bool stopVoiceIfPlaying(VoiceState& v);
// close: called when the keyer stops; stops anything playing.
void closeVoice(VoiceState& v);


}  // namespace tarn
