// Two real loggers of one station in their own terminals, on a broker the test starts with the example
// broker configuration's ACL and a password per position: a QSO logged at the run position reaches
// the multiplier position's files beside its log and is a duplicate there (on another band its
// exchange is offered, as the own log's worked elsewhere is); with the broker stopped the
// run position shows the network off and the QSOs waiting, and what it logged meanwhile arrives once
// the broker is back; the station window shows both positions, the partial check and edit mode's
// station log the run position's QSOs (read-only there), and TXTLOG on the multiplier position's log
// lists them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "base/qso_record.h"
#include "tests/e2e/tmux_harness.h"
#include "tests/mosquitto_broker.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::kTarn;
using e2e::TmuxSession;

std::size_t recordCount(const fs::path& file) {
  return fs::exists(file) ? static_cast<std::size_t>(fs::file_size(file)) / kRecordSize : 0;
}

// The status table's row of a total, as it shows `value`.
std::string totalRow(const std::string& label, int value) {
  const std::string number = std::to_string(value);
  return label + std::string(14 - label.size(), ' ') + ":" + std::string(13 - number.size(), ' ') + number;
}

std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(StationSession, QsoOfOnePositionIsADupeAtTheOtherAndInItsListing) {
  if (mosquittoProgram().empty() || std::system("command -v mosquitto_passwd >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "mosquitto or mosquitto_passwd is not installed (scripts/setup.sh installs them)";
  MosquittoBroker broker;
  const std::string passwords = broker.folder + "/passwords";
  ASSERT_EQ(std::system(("mosquitto_passwd -b -c " + passwords + " RUN runpass && mosquitto_passwd -b " + passwords +
                         " MULT multpass").c_str()), 0);
  broker.extraConfig = "password_file " + passwords + "\nacl_file " + TARN_EXAMPLES + "/station/acl\n";
  ASSERT_TRUE(broker.start());

  const std::string root = e2e::makeScratchDir("tarn_e2e_station");
  auto position = [&](const std::string& name, const std::string& password) {
    const std::string dir = root + "/" + name;
    fs::create_directories(dir);
    e2e::writeExampleStation(dir, "100110", e2e::StationList::kExample,
                             "NET " + broker.url() + "\r\nNETNAME " + name + "\r\nNETUSER " + name +
                                 "\r\nNETPASSFILE pass\r\n");
    std::ofstream(dir + "/pass") << password << "\n";
    ::chmod((dir + "/pass").c_str(), 0600);
    return dir;
  };
  const std::string runDir = position("RUN", "runpass"), multDir = position("MULT", "multpass");
  {
    e2e::TmuxOptions o;
    o.workingDir = runDir;
    TmuxSession run(kTarn, {"log"}, o);
    o.workingDir = multDir;
    TmuxSession mult(kTarn, {"log"}, o);
    for (TmuxSession* s : {&run, &mult}) {
      ASSERT_TRUE(s->waitForText("Version ACAG 4.1")) << s->lastCapture();
      s->sendKey("Enter");  // closes the title box
      ASSERT_TRUE(s->waitForText("DATA Window")) << s->lastCapture();
    }
    run.typeText("ja1abc");
    run.sendKey("Space");
    run.typeText("100110h");
    run.sendKey("Enter");
    ASSERT_TRUE(run.waitForText("New Multiplier !")) << run.lastCapture();
    ASSERT_EQ(recordCount(runDir + "/LOG.bin"), 1u);
    for (int i = 0; i < 250 && recordCount(multDir + "/LOG+RUN.bin") < 1; ++i) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(recordCount(multDir + "/LOG+RUN.bin"), 1u) << "the run position's QSO did not reach the other";
    // The other position's status table and score count it.
    EXPECT_TRUE(mult.waitForText(totalRow("Total QSOs", 1))) << mult.lastCapture();
    EXPECT_NE(mult.lastCapture().find(totalRow("Total Mult", 1)), std::string::npos) << mult.lastCapture();

    // The same station on the same band is a duplicate at the other position too.
    mult.typeText("ja1abc");
    mult.sendKey("Space");
    ASSERT_TRUE(mult.waitForText("DUPE!!!!")) << mult.lastCapture();
    mult.sendKey("Enter");  // the report's key
    EXPECT_EQ(recordCount(multDir + "/LOG.bin"), 0u);
    // On another band it is logged, with the exchange the run position received offered.
    mult.sendKey("B");  // band up
    mult.typeText("ja1abc");
    mult.sendKey("Space");
    mult.sendKey("Enter");
    for (int i = 0; i < 100 && recordCount(multDir + "/LOG.bin") < 1; ++i) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(recordCount(multDir + "/LOG.bin"), 1u) << mult.lastCapture();
    {
      const std::string bytes = readText(multDir + "/LOG.bin");
      const QsoRecord logged = decodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()));
      EXPECT_EQ(exchangeText(logged), "100110H");
      EXPECT_EQ(logged.band, kBand3_5);
    }
    // Both positions count both QSOs: the multiplier once on each band.
    for (TmuxSession* s : {&run, &mult}) {
      EXPECT_TRUE(s->waitForText(totalRow("Total QSOs", 2))) << s->lastCapture();
      EXPECT_NE(s->lastCapture().find(totalRow("Total Mult", 2)), std::string::npos) << s->lastCapture();
    }

    // The broker goes away: the run position says so, logs on, counts what waits, and sends it when
    // the broker is back.
    ASSERT_TRUE(run.waitForText("NET    ")) << run.lastCapture();
    const std::time_t stopped = std::time(nullptr);
    broker.stop();
    ASSERT_TRUE(run.waitForText("OFF 0")) << run.lastCapture();
    {  // the row above says since when, in local time, within seconds of the stop
      const std::string screen = run.lastCapture();
      const std::size_t at = screen.find("down since ");
      ASSERT_NE(at, std::string::npos) << screen;
      int h = 0, m = 0, sec = 0;
      ASSERT_EQ(std::sscanf(screen.c_str() + at + 11, "%2d:%2d:%2d", &h, &m, &sec), 3) << screen;
      std::tm local{};
      localtime_r(&stopped, &local);
      const int shown = h * 3600 + m * 60 + sec, then = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
      EXPECT_LE((shown - then + 86400) % 86400, 10) << screen;
    }
    EXPECT_TRUE(run.waitForText("network: not connected (connection lost)")) << run.lastCapture();
    run.typeText("jr2xyz");
    run.sendKey("Space");
    run.typeText("1002m");
    run.sendKey("Enter");
    ASSERT_TRUE(run.waitForText("OFF 1")) << run.lastCapture();
    ASSERT_EQ(recordCount(runDir + "/LOG.bin"), 2u);
    ASSERT_TRUE(broker.start());
    for (int i = 0; i < 500 && recordCount(multDir + "/LOG+RUN.bin") < 2; ++i) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(recordCount(multDir + "/LOG+RUN.bin"), 2u) << "the QSO logged while cut off did not arrive";
    EXPECT_TRUE(mult.waitForText(totalRow("Total QSOs", 3))) << mult.lastCapture();
    EXPECT_TRUE(run.waitForText("NET    ")) << run.lastCapture();
    EXPECT_EQ(run.lastCapture().find("down since"), std::string::npos) << run.lastCapture();

    mult.sendKey("M-a");  // the station window
    ASSERT_TRUE(mult.waitForText("network: connected")) << mult.lastCapture();
    EXPECT_NE(mult.lastCapture().find("RUN"), std::string::npos) << mult.lastCapture();
    EXPECT_NE(mult.lastCapture().find("MULT"), std::string::npos) << mult.lastCapture();
    mult.sendKey("Escape");

    // The partial check over all bands lists the run position's JA1ABC under its name after the own.
    mult.typeText("ja1");
    mult.sendKey("S-F10");
    ASSERT_TRUE(mult.waitForText("── RUN ──")) << mult.lastCapture();
    {
      const std::string screen = mult.lastCapture();
      const std::size_t own = screen.find("JA1ABC"), rule = screen.find("── RUN ──");
      EXPECT_LT(own, rule) << screen;
      EXPECT_NE(screen.find("JA1ABC", rule), std::string::npos) << screen;
    }
    mult.sendKey("Enter");  // "Hit any key"
    mult.sendKey("C-k");
    // Edit mode's station log: RUN's QSOs are there, marked, and cannot be changed here.
    mult.sendKey("Up");
    mult.sendKey("Tab");
    ASSERT_TRUE(mult.waitForText(" station log ")) << mult.lastCapture();
    EXPECT_NE(mult.lastCapture().find("JR2XYZ"), std::string::npos) << mult.lastCapture();
    // The cursor starts on the own QSO; RUN's are before or after it as the minutes fell.
    for (const char* move : {"Down", "Down", "Up", "Up", "Up"}) {
      if (mult.lastCapture().find("at RUN, read-only") != std::string::npos) break;
      mult.sendKey(move);
      mult.waitForText("at RUN, read-only", 1000ms);
    }
    ASSERT_NE(mult.lastCapture().find("at RUN, read-only"), std::string::npos) << mult.lastCapture();
    mult.sendKey("Enter");
    ASSERT_TRUE(mult.waitForText("read-only: logged at RUN")) << mult.lastCapture();
    mult.sendKey("Enter");  // closes the refusal
    const std::string refused = mult.capture();
    mult.sendKey("Escape");  // leaves edit mode: the own log again
    ASSERT_TRUE(mult.waitForChange(refused)) << mult.lastCapture();
    for (int i = 0; i < 50 && mult.capture().find("JR2XYZ") != std::string::npos; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(mult.capture().find("JR2XYZ"), std::string::npos) << mult.lastCapture();
    EXPECT_EQ(recordCount(multDir + "/LOG+RUN.bin"), 2u);
    EXPECT_EQ(recordCount(multDir + "/LOG.bin"), 1u);
  }
  const std::string cmd = "cd '" + multDir + "' && printf '100110\\n' | timeout 20 '" + std::string(TARN_BIN_DIR) +
                          "/TXTLOG' LOG > txtlog.out 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << readText(multDir + "/txtlog.out");
  EXPECT_NE(readText(multDir + "/txtlog.out").find("station: MULT 1, RUN 2 QSOs (3 in all)"), std::string::npos)
      << readText(multDir + "/txtlog.out");
  EXPECT_NE(readText(multDir + "/LOG.TXT").find("JA1ABC"), std::string::npos) << readText(multDir + "/LOG.TXT");
  EXPECT_NE(readText(multDir + "/LOG.TXT").find("JR2XYZ"), std::string::npos) << readText(multDir + "/LOG.TXT");
  fs::remove_all(root);
}

}  // namespace
}  // namespace tarn
