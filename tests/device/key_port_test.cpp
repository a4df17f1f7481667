#include "device/key_port.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "cw/keyer.h"
#include "device/paddle_input.h"
#include "tests/device/record_reader.h"

namespace tarn {
namespace {

using test::PortChange;

TEST(RecordKeyPort, OneLinePerChangeWithMicrosecondsAndTwoHexDigits) {
  const std::string path = test::tempPath("record_format");
  std::int64_t now = 0;
  {
    auto open = openRecordKeyPort(path, [&] { return now; });
    ASSERT_TRUE(open.port) << open.error;
    EXPECT_EQ(open.port->write(0), 0);  // no change: no line
    now = 123456;
    open.port->write(0x09);
    now = 123999;
    open.port->write(0x09);
    now = 200000;
    open.port->write(0x88);
    now = 250000;
  }  // closing drops the lines
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "123456 09\n200000 88\n250000 00\n");
  std::filesystem::remove(path);
}

TEST(RecordKeyPort, AfterTheLinesWentOffForTheWayOutNothingKeysThemAgain) {
  const std::string path = test::tempPath("record_latch");
  {
    auto open = openRecordKeyPort(path, [] { return 5; });
    ASSERT_TRUE(open.port) << open.error;
    open.port->write(0x09);
    open.port->linesOffFromSignal();
    EXPECT_EQ(open.port->write(0x01), 0);
    EXPECT_EQ(open.port->write(0x88), 0);
  }
  const auto changes = test::readRecordFile(path);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].value, 0x09);
  EXPECT_EQ(changes[1].value, 0x00);
  std::filesystem::remove(path);
}

TEST(KeyPortSetting, KindsAndErrors) {
  EXPECT_EQ(openKeyPort("").port->describe(), "none");
  EXPECT_EQ(openKeyPort(" NONE ").port->describe(), "none");
  struct Bad { const char* setting; const char* inError; };
  for (const Bad b : {Bad{"lpt1", "unknown kind"}, Bad{"record:", "must follow"},
                      Bad{"parport:/dev/nonexistent-parport", "/dev/nonexistent-parport"},
                      Bad{"serial:/dev/nonexistent-tty", "cannot open"},
                      Bad{"record:/nonexistent-dir/x.rec", "cannot create"}}) {
    const auto open = openKeyPort(b.setting);
    EXPECT_FALSE(open.port) << b.setting;
    EXPECT_NE(open.error.find(b.inError), std::string::npos) << b.setting << ": " << open.error;
  }
  // A path that is not a parallel port device: refused when claimed, nothing left open.
  const std::string plain = test::tempPath("not_a_parport");
  std::ofstream(plain) << "x";
  const auto notPort = openKeyPort("parport:" + plain);
  EXPECT_FALSE(notPort.port);
  EXPECT_NE(notPort.error.find("cannot claim"), std::string::npos) << notPort.error;
  std::filesystem::remove(plain);
  const std::string path = test::tempPath("record_kind");
  const auto rec = openKeyPort("Record:" + path);
  ASSERT_TRUE(rec.port) << rec.error;
  EXPECT_EQ(rec.port->describe(), "record:" + path);
  std::filesystem::remove(path);
}

// A pty has no modem lines: the serial key port and the serial paddle must refuse it with a clear
// error (and leave no descriptor open) rather than pretend to key.
TEST(SerialDevices, PtyWithoutModemLinesIsRefusedWithTheReason) {
  int master = -1, slave = -1;
  char name[128] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  const auto key = openSerialKeyPort(name);
  const auto paddle = openSerialPaddle(name);
  int bits = TIOCM_DTR;
  if (ioctl(slave, TIOCMBIC, &bits) != 0) {
    EXPECT_FALSE(key.port);
    EXPECT_NE(key.error.find("DTR/RTS"), std::string::npos) << key.error;
    EXPECT_NE(key.error.find(name), std::string::npos) << key.error;
    EXPECT_FALSE(paddle.paddle);
    EXPECT_NE(paddle.error.find(name), std::string::npos) << paddle.error;
  } else {  // a kernel whose ptys carry modem lines: the ports work
    ASSERT_TRUE(key.port) << key.error;
    EXPECT_EQ(key.port->write(kKeyLine | kPttLine), 0);
    ASSERT_TRUE(paddle.paddle) << paddle.error;
    EXPECT_EQ(paddle.paddle->read().error, 0);
  }
  EXPECT_FALSE(openPaddle("serial:").paddle);
  EXPECT_FALSE(openPaddle("mouse").paddle);
  EXPECT_FALSE(openPaddle("none").paddle->present());
  close(slave);
  close(master);
}

TEST(FakeKeyPort, FailsLikeAnUnpluggedAdapter) {
  FakeKeyPort port;
  port.failAfter(2, ENODEV);
  EXPECT_EQ(port.write(1), 0);
  EXPECT_EQ(port.write(0), 0);
  EXPECT_EQ(port.write(1), ENODEV);
  EXPECT_EQ(port.writes(), (std::vector<std::uint8_t>{1, 0}));
}

// What the keyer sends, written to the record port in virtual time and read back as Morse.
TEST(RecordKeyPort, MessageDecodedFromTheRecordFileIsTheMessageSent) {
  const std::string path = test::tempPath("record_decode");
  for (int wpm : {20, 35, 60}) {
    KeyerState k;
    keyerInit(k, 7);
    keyerStart(k);
    setSpeed(k, wpm);
    k.pttUsed = true;
    std::int64_t now = 0;
    auto open = openRecordKeyPort(path, [&] { return now * k.source.tickMicros; });
    ASSERT_TRUE(open.port) << open.error;
    const std::string text = "CQ TEST JA1ZZZ 5NN 013 ?/=,.- TU";
    startMessage(k, "(" + text + ")");
    std::uint8_t last = 0;
    for (; now < 2'000'000 && (k.sending || k.waitTicks > 0); ++now) {
      tick(k);
      if (k.portValue != last) {
        last = k.portValue;
        ASSERT_EQ(open.port->write(last), 0);
      }
    }
    open.port.reset();
    const auto changes = test::readRecordFile(path);
    ASSERT_GE(changes.size(), 4u);
    EXPECT_EQ(changes.front().value, kPttLine) << "PTT first";
    EXPECT_EQ(changes.back().value, 0) << "every line off at the end";
    EXPECT_EQ(test::readMorse(changes), text) << wpm << " WPM";
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace tarn
