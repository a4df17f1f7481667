// Voice messages from a folder of WAV recordings the tests write with libsndfile.
#include "voice/voice.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/recorded_voice.h"
#include "device/audio.h"
#include "cw/keyer.h"
#include "cw/message_keys.h"
#include "cw/message_keys.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// A WAV file of `seconds` of a sine at `rate`, with `channels` channels (the second one inverted).
void writeWav(const fs::path& path, double seconds, int rate = 8000, int channels = 1) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  const int frames = static_cast<int>(seconds * rate);
  std::vector<float> data;
  for (int i = 0; i < frames; ++i) {
    float v = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / rate));
    data.push_back(v);
    if (channels == 2) data.push_back(-v);
  }
  sf_writef_float(f, data.data(), frames);
  sf_close(f);
}

struct VoiceFixture : ::testing::Test {
  fs::path dir;
  std::unique_ptr<Audio> sink;
  VoiceState v;
  void SetUp() override {
    v.openRecording = openRecordingFile;
    dir = fs::temp_directory_path() /
          ("tarn_voice_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    sink = Audio::openWavSink((dir / "out.wav").string(), 8000);
    ASSERT_NE(sink, nullptr);
  }
  void TearDown() override {
    sink.reset();
    fs::remove_all(dir);
  }
};

TEST(VoiceNumbers, BankAndKeyGiveTheRecordingNumber) {
  EXPECT_EQ(voiceMessageNumber(1, 1), 1);
  EXPECT_EQ(voiceMessageNumber(1, 8), 8);
  EXPECT_EQ(voiceMessageNumber(2, 1), 11);
  EXPECT_EQ(voiceMessageNumber(2, 8), 18);
  EXPECT_EQ(voiceMessageNumber(3, 1), -1);
  EXPECT_EQ(voiceMessageNumber(1, 9), -1);
  EXPECT_EQ(voiceMessageNumber(0, 1), -1);
  EXPECT_EQ(voiceMessageNumber(1, 0), -1);
}

TEST_F(VoiceFixture, DetectionReadsTheRecordingsAndSaysWhatItFound) {
  writeWav(dir / "00.wav", 0.2);
  writeWav(dir / "02.WAV", 0.1);          // found without regard to case
  writeWav(dir / "18.wav", 0.1, 16000, 2);
  { std::ofstream(dir / "05.wav") << "not a recording"; }
  std::string line = detectVoiceDriver(v, dir.string(), sink.get());
  EXPECT_TRUE(v.pcmPresent);
  EXPECT_NE(line.find("3 recordings"), std::string::npos) << line;
  EXPECT_NE(line.find("(00 02 18)"), std::string::npos) << line;
  EXPECT_NE(line.find("unreadable: 05.wav"), std::string::npos) << line;
  ASSERT_NE(v.clips[18], nullptr);
  EXPECT_EQ(v.clips[18]->sampleRate, 16000);
  EXPECT_EQ(v.clips[18]->samples.size(), 1600u);
  // Two channels in opposite phase mix down to silence.
  float peak = 0;
  for (float s : v.clips[18]->samples) peak = std::max(peak, std::fabs(s));
  EXPECT_LT(peak, 0.001f);
  EXPECT_EQ(v.clips[5], nullptr);
  EXPECT_EQ(v.clips[1], nullptr);
}

// A FIFO (that a writer holds open) or a folder under a recording's name is reported as unreadable
// with its reason; detection does not wait on it.
TEST_F(VoiceFixture, NonFilesUnderRecordingNamesAreReportedNotWaitedOn) {
  writeWav(dir / "00.wav", 0.1);
  ASSERT_EQ(::mkfifo((dir / "01.wav").c_str(), 0600), 0);
  const int writer = ::open((dir / "01.wav").c_str(), O_RDWR);
  fs::create_directories(dir / "02.wav");
  std::string line = detectVoiceDriver(v, dir.string(), sink.get());
  EXPECT_NE(line.find("1 recording in"), std::string::npos) << line;
  EXPECT_NE(line.find("01.wav (a FIFO, not a file)"), std::string::npos) << line;
  EXPECT_NE(line.find("02.wav (a folder, not a file)"), std::string::npos) << line;
  ::close(writer);
}

TEST_F(VoiceFixture, DetectionTellsWhyThereAreNoVoiceMessages) {
  EXPECT_EQ(detectVoiceDriver(v, "", sink.get()), "Voice messages not available: VOICEDIR is not set");
  EXPECT_FALSE(v.pcmPresent);
  std::string line = detectVoiceDriver(v, (dir / "missing").string(), sink.get());
  EXPECT_NE(line.find("no folder"), std::string::npos) << line;
  line = detectVoiceDriver(v, dir.string(), sink.get());
  EXPECT_NE(line.find("no recordings"), std::string::npos) << line;
  EXPECT_FALSE(v.pcmPresent);
  // Recordings but no sound output: found, said so, not used.
  writeWav(dir / "01.wav", 0.1);
  auto silent = Audio::open(false);
  line = detectVoiceDriver(v, dir.string(), silent.get());
  EXPECT_FALSE(v.pcmPresent);
  EXPECT_NE(line.find("1 recording in"), std::string::npos) << line;
  EXPECT_NE(line.find("not used"), std::string::npos) << line;
  EXPECT_FALSE(playVoice(v, 1, 1));
  // Detection again clears what an earlier one found.
  detectVoiceDriver(v, dir.string(), sink.get());
  EXPECT_TRUE(v.pcmPresent);
  detectVoiceDriver(v, "", sink.get());
  EXPECT_FALSE(v.pcmPresent);
  EXPECT_EQ(v.clips[1], nullptr);
}

TEST_F(VoiceFixture, PlayStatusAndStop) {
  writeWav(dir / "00.wav", 0.1);
  writeWav(dir / "12.wav", 0.1);
  detectVoiceDriver(v, dir.string(), sink.get());
  ASSERT_TRUE(v.pcmPresent);
  EXPECT_FALSE(playVoice(v, 1, 2));  // no 02.wav
  EXPECT_FALSE(playVoice(v, 3, 1));
  EXPECT_FALSE(isVoicePlaying(v));
  EXPECT_TRUE(playVoice(v, 2, 2));
  EXPECT_TRUE(isVoicePlaying(v));
  sink->renderFrames(8000 / 2);  // half a second: the 0.1 s clip has ended
  EXPECT_FALSE(isVoicePlaying(v));
  EXPECT_FALSE(stopVoiceIfPlaying(v));
  EXPECT_TRUE(playVoiceCq(v));
  EXPECT_TRUE(stopVoiceIfPlaying(v));
  sink->renderFrames(1);  // the sound output takes the stop
  EXPECT_FALSE(isVoicePlaying(v));
  EXPECT_FALSE(stopVoiceIfPlaying(v));
}

// ESC while the recording plays: it stops, and the keyer goes idle where it is (every line off, its
// positions and loop count kept).
TEST_F(VoiceFixture, EscapeStopsTheRecordingAndTheKeyerWhereItIs) {
  writeWav(dir / "00.wav", 1.0);
  detectVoiceDriver(v, dir.string(), sink.get());
  KeyerState k;
  keyerInit(k, 1);
  keyerStart(k);
  RecordedVoice player(v);
  EXPECT_FALSE(escapeStopsVoice(&player, k));  // nothing plays: ESC goes on as usual
  startMessage(k, "<");
  k.loopCount = 3;
  k.portValue = kPttLine;
  ASSERT_TRUE(playVoiceCq(v));
  KeyerState before = k;
  EXPECT_TRUE(escapeStopsVoice(&player, k));
  sink->renderFrames(1);
  EXPECT_FALSE(isVoicePlaying(v));
  EXPECT_FALSE(k.sending);
  EXPECT_EQ(k.loopCount, before.loopCount);
  EXPECT_EQ(k.sendPos, before.sendPos);
  EXPECT_EQ(k.portValue, 0);
  EXPECT_EQ(k.buffer.banks[0], before.buffer.banks[0]);
}

}  // namespace
}  // namespace tarn
