#include "cw/keyer_settings.h"

#include <gtest/gtest.h>

#include "cw/paddle.h"

namespace tarn {
namespace {

TEST(KeyerSettings, ConfigurationReachesTheKeyer) {
  KeyerState k;
  keyerInit(k, 3);
  keyerStart(k);
  Settings s;
  s.wpm = 20;
  s.weight = 75;
  s.tone = false;
  s.reverse = true;
  s.pttControl = true;
  s.pttDelay = 150;
  s.pttHold = 300;
  s.loop = 3.5;
  s.vloop = 9.0;
  s.cqMax = 1;
  applyKeyerSettings(k, s);
  EXPECT_EQ(keyerSpeed(k), 20);
  EXPECT_EQ(keyerTiming(k).dotTicks, 300);  // the weight took effect with the speed
  EXPECT_EQ(keyerTiming(k).spaceTicks, 100);
  EXPECT_FALSE(k.sideTone);
  EXPECT_EQ(k.dotCode, kDash);
  EXPECT_TRUE(k.pttUsed);
  EXPECT_EQ(keyerTiming(k).pttDelayTicks, 500);
  EXPECT_EQ(keyerTiming(k).pttHoldTicks, 1000);
  EXPECT_DOUBLE_EQ(k.source.loopSeconds, 3.5);
  EXPECT_DOUBLE_EQ(k.source.voiceLoopSeconds, 9.0);
  EXPECT_EQ(k.cqMax, 1);
  // Applied twice (file, then command line): REVERSE does not swap back.
  applyKeyerSettings(k, s);
  EXPECT_EQ(k.dotCode, kDash);
  // Defaults as the configuration table gives them.
  applyKeyerSettings(k, Settings{});
  EXPECT_EQ(keyerSpeed(k), 35);
  EXPECT_EQ(keyerTiming(k).dotTicks, 114);
  EXPECT_TRUE(k.sideTone);
  EXPECT_FALSE(k.pttUsed);
  EXPECT_EQ(k.cqMax, 15);
}

}  // namespace
}  // namespace tarn
