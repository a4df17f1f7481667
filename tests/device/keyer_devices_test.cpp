#include "device/keyer_devices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/device/record_reader.h"

namespace tarn {
namespace {

TEST(KeyerDevices, OpenedFromTheSettingsAndBadOnesReplacedByNone) {
  const std::string path = test::tempPath("keyer_devices");
  KeyerState k;
  keyerInit(k, 9);
  keyerStart(k);
  setSpeed(k, 1);  // the T keys the line for 3.6 s
  Settings s;
  s.keyPort = "record:" + path;
  s.paddle = "mouse";  // not a paddle this program knows
  s.audio = false;
  KeyerDevices d;
  TickerOptions options;
  options.realTime = false;
  startKeyerDevices(d, k, s, {}, options);
  ASSERT_EQ(d.notices.size(), 1u);
  EXPECT_NE(d.notices[0].find("PADDLE"), std::string::npos);
  EXPECT_EQ(d.audio->backend(), AudioBackend::silent);
  EXPECT_TRUE(d.linesOff.registered());
  d.ticker->withKeyer([](KeyerState& s) { startMessage(s, "T"); });
  // Once the record shows the key down, stop in the middle of the T: the line goes off then.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (test::readRecordFile(path).empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  stopKeyerDevices(d);
  const auto changes = test::readRecordFile(path);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].value, kKeyLine);
  EXPECT_EQ(changes[1].value, 0);
  EXPECT_FALSE(d.linesOff.registered());

  KeyerDevices bad;
  s.keyPort = "parport:/dev/nonexistent-parport";
  s.paddle = "none";
  startKeyerDevices(bad, k, s, {}, options);
  ASSERT_EQ(bad.notices.size(), 1u);
  EXPECT_NE(bad.notices[0].find("KEYPORT"), std::string::npos);
  EXPECT_EQ(bad.keyPort->describe(), "none");
  stopKeyerDevices(bad);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace tarn
