#include "tools/memory_gauge.h"

#include <gtest/gtest.h>

#include "device/free_memory.h"
#include "tool_bench.h"

namespace tarn {
namespace {

struct FixedMemory : FreeMemory {
  std::uint64_t bytes = 0;
  std::uint64_t bytesAvailable() override { return bytes; }
};

TEST(MemoryGauge, QsosThatFit) {
  EXPECT_EQ(qsosThatFit(176000, 88.0), 2000u);
  EXPECT_EQ(qsosThatFit(175999, 88.0), 1999u);
  EXPECT_EQ(qsosThatFit(0, 64.0), 0u);
  EXPECT_EQ(qsosThatFit(1000, 0.0), 0u);
  EXPECT_EQ(qsosThatFit(17179869184ull, 64.0), 268435456u);
}

TEST(MemoryGauge, WindowGoldenAndALongLineBreaksAtABlank) {
  ToolBench b;
  FixedMemory memory;
  memory.bytes = 176000;
  const TextPage before = activeCells(b.screen);
  b.keys.push(key::space);
  showMemoryGauge(b.wait, memory, 110.0, false);
  ASSERT_EQ(b.waits.size(), 1u);
  EXPECT_NE(b.waits[0].find("176000 bytes available for 1600 more QSOs"), std::string::npos) << b.waits[0];
  EXPECT_TRUE(activeCells(b.screen) == before);

  // The line as the window shows it, with 88 bytes a QSO (the golden does not depend on this machine).
  TextScreen s;
  WindowStack w;
  ASSERT_TRUE(openWindow(s, w, 20, 5, 66, 9, "Memory Left", 10, 10));
  clearWindow(s);
  drawMemoryGauge(s, 176000, qsosThatFit(176000, 88.0));
  expectGolden(goldenScreen(s), "memory_gauge_176000");
  clearWindow(s);
  drawMemoryGauge(s, 34359738368ull, qsosThatFit(34359738368ull, 88.0));
  EXPECT_EQ(textAt(s, 21, 7, 45), " 34359738368 bytes available for 390451572   ");
  EXPECT_EQ(textAt(s, 21, 8, 45), " more QSOs                                   ");
  EXPECT_EQ(attributeAt(s, 54, 7), kAttrYellow);
}

TEST(FreeMemoryOfTheHost, TheTightestBoundCountsAndTheHeapIsAdded) {
  MemoryBounds b;
  b.heapFree = 1000;
  EXPECT_EQ(availableBytes(b), 1000u);
  b.systemAvailable = 8000;
  EXPECT_EQ(availableBytes(b), 9000u);
  b.groupRoom = 5000;
  EXPECT_EQ(availableBytes(b), 6000u);
  b.addressRoom = 7000;
  EXPECT_EQ(availableBytes(b), 6000u);
  b.addressRoom = 0;
  EXPECT_EQ(availableBytes(b), 1000u);
  EXPECT_EQ(memAvailable("MemTotal:       16315456 kB\nMemFree:  1 kB\nMemAvailable:   12345678 kB\n"),
            12345678ull * 1024);
  EXPECT_EQ(memAvailable("MemTotal: 1 kB\n"), std::nullopt);
  EXPECT_EQ(memAvailable("MemAvailable: lots\n"), std::nullopt);
  EXPECT_GT(HostFreeMemory().bytesAvailable(), 0u);
}

}  // namespace
}  // namespace tarn
