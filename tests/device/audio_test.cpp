#include "device/audio.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

namespace tarn {
namespace {

constexpr int kRate = 48000;

// Renders through the WAV sink and reads the file back as floats.
std::vector<float> readWav(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<float> v(static_cast<std::size_t>(info.frames));
  sf_readf_float(f, v.data(), info.frames);
  sf_close(f);
  return v;
}

struct WavFixture : ::testing::Test {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("tarn_audio_" + std::to_string(getpid()) + ".wav")).string();
  std::unique_ptr<Audio> audio = Audio::openWavSink(path, kRate);
  void TearDown() override { std::filesystem::remove(path); }
  std::vector<float> finish() {
    EXPECT_TRUE(audio->finishWav());
    return readWav(path);
  }
};

float peak(const std::vector<float>& v, std::size_t from, std::size_t to) {
  float p = 0;
  for (std::size_t i = from; i < to && i < v.size(); ++i) p = std::max(p, std::fabs(v[i]));
  return p;
}

TEST_F(WavFixture, SideToneHasShapedEdgesAndNoJumps) {
  ASSERT_EQ(audio->backend(), AudioBackend::wavFile);
  audio->renderFrames(480);  // 10 ms of silence
  audio->setTone(true);
  for (int i = 0; i < 10; ++i) audio->renderFrames(480);  // 100 ms of tone, in blocks
  audio->setTone(false);
  audio->renderFrames(4800);
  const auto v = finish();
  ASSERT_EQ(v.size(), 480u + 4800 + 4800);
  EXPECT_EQ(peak(v, 0, 480), 0.0f);
  // The edge takes 5 ms (240 frames): quiet at first, full after.
  EXPECT_LT(peak(v, 480, 480 + 24), 0.05f);
  EXPECT_GT(peak(v, 480 + 240, 480 + 480), 0.25f);
  // Continuous phase: no sample-to-sample step larger than the 800 Hz sine allows.
  const float maxStep = 0.3f * 2 * 3.14159265f * 800 / kRate * 1.05f + 0.002f;
  for (std::size_t i = 1; i < v.size(); ++i) ASSERT_LE(std::fabs(v[i] - v[i - 1]), maxStep) << i;
  // 800 Hz: about 160 zero crossings in 100 ms of full tone.
  int crossings = 0;
  for (std::size_t i = 480 + 480; i < 480 + 4800; ++i) crossings += (v[i - 1] < 0) != (v[i] < 0);
  EXPECT_NEAR(crossings, 0.09 * 1600, 4);
  // Off: silent 5 ms after the end.
  EXPECT_EQ(peak(v, 5280 + 240, v.size()), 0.0f);
}

TEST_F(WavFixture, BeepLastsItsTimeAndClipPlaysToItsEnd) {
  audio->beep(1000.0f, 20);
  audio->renderFrames(4800);
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = 24000;
  clip->samples.assign(2400, 0.5f);  // 100 ms at 24 kHz
  audio->playClip(clip);
  EXPECT_TRUE(audio->clipPlaying());
  audio->renderFrames(4000);
  EXPECT_TRUE(audio->clipPlaying());
  audio->renderFrames(1000);
  EXPECT_FALSE(audio->clipPlaying());
  audio->playClip(clip);
  audio->renderFrames(100);
  audio->stopClip();
  audio->renderFrames(100);
  EXPECT_FALSE(audio->clipPlaying());
  const auto v = finish();
  EXPECT_GT(peak(v, 480, 960), 0.25f);        // beep sounding
  EXPECT_EQ(peak(v, 960 + 240, 4800), 0.0f);  // and over after 20 ms and its edge
  EXPECT_NEAR(v[4800 + 100], 0.5f, 1e-3);     // the clip at double speed
  EXPECT_NEAR(v[4800 + 4790], 0.5f, 1e-3);
  EXPECT_EQ(v[4800 + 4810], 0.0f);
}

TEST(Audio, OffIsSilentAndSaysSo) {
  auto audio = Audio::open(false);
  EXPECT_EQ(audio->backend(), AudioBackend::silent);
  EXPECT_NE(audio->status().find("AUDIO OFF"), std::string::npos);
  audio->setTone(true);
  audio->beep(800, 10);
  audio->playClip(std::make_shared<AudioClip>());
  EXPECT_FALSE(audio->clipPlaying());
  EXPECT_FALSE(audio->renderFrames(10));
}

TEST(Audio, WithoutASoundCardItIsSilentOrPlays) {
  auto audio = Audio::open(true);
  EXPECT_FALSE(audio->status().empty());
  if (audio->backend() == AudioBackend::silent) {
    EXPECT_NE(audio->status().find("silent"), std::string::npos);
  } else {
    EXPECT_EQ(audio->backend(), AudioBackend::portAudio);
  }
}

}  // namespace
}  // namespace tarn
