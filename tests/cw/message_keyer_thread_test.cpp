// The message keys and keyboard sending with the real keyer thread and the recording key port:
// what goes out on the key line is read back from the record file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/recorded_voice.h"
#include "device/audio.h"
#include "core/tarn.h"
#include "cw/message_keys.h"
#include "device/key_port.h"
#include "device/scripted_keys.h"
#include "device/ticker.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

struct Line {
  std::int64_t micros;
  int value;
};

std::vector<Line> readRecord(const fs::path& path) {
  std::vector<Line> lines;
  std::ifstream in(path);
  std::int64_t us;
  std::string hex;
  while (in >> us >> hex) lines.push_back({us, std::stoi(hex, nullptr, 16)});
  return lines;
}

// Key-down lengths in ms.
std::vector<double> marksMs(const std::vector<Line>& lines) {
  std::vector<double> out;
  std::int64_t on = -1;
  for (const Line& l : lines) {
    if ((l.value & kKeyLine) && on < 0) on = l.micros;
    else if (!(l.value & kKeyLine) && on >= 0) out.push_back((l.micros - on) / 1000.0), on = -1;
  }
  return out;
}

struct ThreadFixture : ::testing::Test {
  fs::path record;
  TextScreen screen;
  ScriptedKeys keys;
  Keyboard keyboard;
  Tarn t;
  MessageModuleState m;
  VoiceState voice;
  RecordedVoice player{voice};
  KeyerState k;
  std::unique_ptr<KeyPort> port;
  std::unique_ptr<Ticker> ticker;
  std::unique_ptr<Audio> sink;

  void SetUp() override {
    record = fs::temp_directory_path() / ("tarn_msg_thread_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove(record);
    keyerInit(k, 3);
    keyerStart(k);
    setSpeed(k, 60);  // a dot is 20 ms (66 ticks: 19.8 ms)
    // The record is stamped with the keyer's own time, its tick at each change (under the keyer
    // lock): a loaded machine wakes the thread late, which lengthens an element on the wall clock,
    // and the timing on the wall clock is the benchmark's business.
    KeyPortOpen opened = openRecordKeyPort(record.string(), [this] {
      return static_cast<std::int64_t>(k.tickCount) * k.source.tickMicros;
    });
    ASSERT_TRUE(opened.port) << opened.error;
    port = std::move(opened.port);
    sink = Audio::openWavSink((fs::temp_directory_path() / (record.filename().string() + ".wav")).string(), 8000);
    auto clip = std::make_shared<AudioClip>();
    clip->samples.assign(800, 0.2f);  // 0.1 s
    clip->sampleRate = 8000;
    voice.audio = sink.get();
    voice.pcmPresent = true;
    voice.clips[0] = clip;
    m.voice = &player;
    TickerDevices devices = keyerVoiceCalls(voice);
    devices.keyPort = port.get();
    TickerOptions options;
    options.realTime = false;
    ticker = std::make_unique<Ticker>(k, devices, options);
    ASSERT_TRUE(ticker->start());
    keyboard.input = &keys;
    screen.sleepMs = [](std::uint32_t) {};
    t.screen = &screen;
    t.keyboard = &keyboard;
    m.keyer = ticker.get();
    t.settings.messages[0][0] = "EE";
    addMessageCommands(t.entryCommands, m);
    applyMessageSettings(m, t.settings);
    t.logging.currentQso.mode = kModeCw;
  }
  void TearDown() override {
    ticker.reset();
    port.reset();
    sink.reset();
    fs::remove(record);
    fs::remove(fs::temp_directory_path() / (record.filename().string() + ".wav"));
  }
  double elementMs(std::int32_t ticks) const { return ticks * k.source.tickMicros / 1000.0; }
  // Waits (up to 5 s) until the keyer has nothing left to play.
  void waitIdle(bool holdCounts = false) {
    for (int i = 0; i < 500; ++i) {
      bool busy = true;
      ticker->withKeyer([&](KeyerState& ks) {
        busy = ks.sending && !(holdCounts && ks.buffer.banks[0][ks.sendPos] == kHold);
      });
      if (!busy) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the keyer did not finish";
  }
};

TEST_F(ThreadFixture, F1KeysTheLineThroughTheKeyerThread) {
  const EntryCommand* f1 = findEntryCommand(t.entryCommands, key::f1);
  ASSERT_NE(f1, nullptr);
  EntryContext c{t, t.logging.currentQso, EntryField::kCall, key::f1, false};
  f1->call(c);
  waitIdle();
  ticker->stop();
  std::vector<double> m = marksMs(readRecord(record));
  const double dot = elementMs(keyerTiming(k).dotTicks);
  EXPECT_EQ(m, (std::vector<double>{dot, dot}));
}

TEST_F(ThreadFixture, KeyboardSendingWhileTheKeyerPlays) {
  for (char ch : std::string("TEST")) keys.push(characterKey(ch));
  keys.push(key::semicolon);  // leave it sending
  const EntryCommand* i = findEntryCommand(t.entryCommands, key::i);
  ASSERT_NE(i, nullptr);
  EntryContext c{t, t.logging.currentQso, EntryField::kCall, key::i, false};
  i->call(c);
  waitIdle(true);
  ticker->stop();
  std::vector<double> m = marksMs(readRecord(record));
  // T E S T: dash, dot, three dots, dash.
  const double dot = elementMs(keyerTiming(k).dotTicks);
  const double dash = elementMs(keyerTiming(k).dashTicks);
  EXPECT_EQ(m, (std::vector<double>{dash, dot, dot, dot, dot, dash}));
}

TEST_F(ThreadFixture, VoiceCqLoopPlaysTheRecordingFromTheKeyerThread) {
  ticker->withKeyer([](KeyerState& ks) {
    ks.cqMax = 2;
    ks.source.loopSeconds = 0.05;
  });
  t.logging.currentQso.mode = kModeSsb;
  const EntryCommand* z = findEntryCommand(t.entryCommands, key::z);
  ASSERT_NE(z, nullptr);
  EntryContext c{t, t.logging.currentQso, EntryField::kCall, key::z, false};
  z->call(c);
  // The sound output plays along in this thread while the keyer thread waits on the recording.
  bool busy = true;
  for (int i = 0; i < 500 && busy; ++i) {
    sink->renderFrames(80);  // 10 ms of sound
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ticker->withKeyer([&](KeyerState& ks) { busy = ks.sending; });
  }
  EXPECT_FALSE(busy);
  std::uint32_t starts = 0;
  ticker->withKeyer([&](KeyerState& ks) { starts = ks.voiceStarts; });
  EXPECT_EQ(starts, 2u);
  ticker->stop();
  EXPECT_TRUE(marksMs(readRecord(record)).empty());  // the key line stays off
}

}  // namespace
}  // namespace tarn
