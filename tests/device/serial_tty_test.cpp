// The serial line on a pseudo-terminal pair: the test holds the master (the far end of the line), the
// line opens the slave as COMPORT.
#include "device/serial_tty.h"
#include "tests/pty_pair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace tarn {
namespace {

using Pty = PtyPair;

// A line open on the slave of a fresh pair.
struct OpenLine {
  Pty pty;
  ReceiveRing ring;
  std::string error;
  std::unique_ptr<SerialTty> tty;
  explicit OpenLine(int code) : tty(SerialTty::open(pty.slave, code, ring, &error)) {}
};

bool readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeoutMs) == 1;
}

// Waits up to two seconds for the ring to hold `count` bytes.
bool ringHolds(const ReceiveRing& ring, std::uint64_t count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (receivedCount(ring) < count) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(SerialTty, RawEightNOneAtEverySpeedWithoutFlowControl) {
  const speed_t speeds[] = {B110, B150, B300, B600, B1200, B2400, B4800, B9600, B19200, B38400};
  for (int code = 0; code < 10; ++code) {
    SCOPED_TRACE(code);
    Pty pty;
    ASSERT_GE(pty.master, 0);
    // Opened before the line claims the tty exclusively, to read the modes it set.
    const int fd = ::open(pty.slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ReceiveRing ring;
    std::string error;
    auto tty = SerialTty::open(pty.slave, code, ring, &error);
    ASSERT_TRUE(tty) << error;
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetospeed(&t), speeds[code]);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
  }
}

TEST(SerialTty, BytesArriveInOrderAndWakeTheMainThread) {
  OpenLine line(9);
  ASSERT_TRUE(line.tty) << line.error;
  const Pty& pty = line.pty;
  const ReceiveRing& ring = line.ring;
  SerialTty* tty = line.tty.get();
  EXPECT_FALSE(readable(tty->wakeFd(), 0));
  // Every byte value, control bytes and CR LF included, passes untouched.
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  ASSERT_TRUE(pty.write(all + "\r\n\x03\x11\x13"));
  ASSERT_TRUE(ringHolds(ring, all.size() + 5));
  EXPECT_TRUE(readable(tty->wakeFd(), 1000));
  tty->drainWake();
  EXPECT_FALSE(readable(tty->wakeFd(), 0));
  std::uint64_t pos = 0;
  std::string got;
  EXPECT_EQ(takeReceived(ring, pos, got), 0u);
  EXPECT_EQ(got, all + "\r\n\x03\x11\x13");
  EXPECT_EQ(tty->lineLost(), 0);
}

TEST(SerialTty, SendReachesTheFarEndAndAFullLineTimesOut) {
  OpenLine line(9);
  ASSERT_TRUE(line.tty) << line.error;
  const Pty& pty = line.pty;
  SerialTty* tty = line.tty.get();
  EXPECT_EQ(tty->send("$$$NM\r\r\n", 1000), SendResult::kSent);
  EXPECT_EQ(pty.read(8), "$$$NM\r\r\n");
  // Nobody reads the far end: the tty's queue fills and the send gives up after its wait.
  const std::string block(4096, 'x');
  SendResult r = SendResult::kSent;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000 && r == SendResult::kSent; ++i) r = tty->send(block, 100);
  EXPECT_EQ(r, SendResult::kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // Full, it says so without waiting; once the far end reads, it takes bytes again.
  EXPECT_FALSE(tty->takesBytes());
  std::string drained;
  for (int i = 0; i < 10000 && !tty->takesBytes(); ++i) drained += pty.read(4096, std::chrono::milliseconds(50));
  EXPECT_FALSE(drained.empty());
  EXPECT_TRUE(tty->takesBytes());
}

TEST(SerialTty, ALineThatCannotBeOpenedSaysWhy) {
  ReceiveRing ring;
  std::string error;
  EXPECT_FALSE(SerialTty::open("/dev/no-such-tty-here", 4, ring, &error));
  EXPECT_EQ(error, "No such file or directory");
  const std::string file = (std::filesystem::temp_directory_path() / ("tarn_not_a_tty_" + std::to_string(::getpid()))).string();
  { FILE* f = std::fopen(file.c_str(), "w"); ASSERT_TRUE(f); std::fclose(f); }
  EXPECT_FALSE(SerialTty::open(file, 4, ring, &error));
  EXPECT_EQ(error, "not a terminal device");
  std::filesystem::remove(file);
  // The same tty twice: the second is refused as busy.
  Pty pty;
  auto first = SerialTty::open(pty.slave, 4, ring, &error);
  ASSERT_TRUE(first) << error;
  ReceiveRing other;
  EXPECT_FALSE(SerialTty::open(pty.slave, 4, other, &error));
  EXPECT_FALSE(error.empty());
}

TEST(SerialTty, ALineThatGoesAwayIsToldOnceAndSendsNoMore) {
  OpenLine line(4);
  ASSERT_TRUE(line.tty) << line.error;
  Pty& pty = line.pty;
  const ReceiveRing& ring = line.ring;
  SerialTty* tty = line.tty.get();
  ASSERT_TRUE(pty.write("last words"));
  ASSERT_TRUE(ringHolds(ring, 10));
  tty->drainWake();
  ::close(pty.master);
  pty.master = -1;
  ASSERT_TRUE(readable(tty->wakeFd(), 2000));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (tty->lineLost() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_NE(tty->lineLost(), 0);
  EXPECT_EQ(tty->send("x", 100), SendResult::kLineGone);
  EXPECT_EQ(receivedCount(ring), 10u);
}

TEST(SerialTty, TheModesComeBackWhenTheLineCloses) {
  Pty pty;
  const int keep = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(keep, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(keep, &before), 0);
  {
    ReceiveRing ring;
    std::string error;
    auto tty = SerialTty::open(pty.slave, 9, ring, &error);
    ASSERT_TRUE(tty) << error;
    termios during{};
    ASSERT_EQ(::tcgetattr(keep, &during), 0);
    EXPECT_EQ(during.c_lflag & ICANON, 0u);
  }
  termios after{};
  ASSERT_EQ(::tcgetattr(keep, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
  ::close(keep);
}

}  // namespace
}  // namespace tarn
