// The whole program's screens, run in-process as app/ wires it, compared with golden screens
// (tests/app/golden; TARN_UPDATE_GOLDEN=1 writes them). tests/e2e keeps what only a terminal shows.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "program_rig.h"
#include "../serial/recording_port.h"
#include "rules/status_display.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

std::size_t fileSize(const fs::path& p) { return fs::exists(p) ? fs::file_size(p) : 0; }

// Start-up on a new log, three QSOs, a duplicate refused with its report, and the Needed window of an
// exchange; then the exit, which leaves the three QSOs in the log file.
TEST(WholeProgram, StartUpThreeQsosDupeAndNeeded) {
  ProgramRig r("session");
  r.keys.shot("startup");
  r.keys.call([&] { EXPECT_EQ(textAt(r.p.screen, kCapsIndicatorColumn, 3, 4), "CAPS") << "shown before the first key"; });
  r.keys.key(key::enter);  // the title box
  const char* const qsos[] = {"JA1ABC 100110H\r", "JA1XYZ 100104M\r", "JR1AAA 100101L\r"};
  for (const char* qso : qsos) {
    r.keys.wait(60);
    r.keys.type(qso);
  }
  r.keys.shot("three_qsos");
  r.keys.type("JA1XYZ ");    // worked on this band: the DUPE report waits for a key
  r.keys.shot("dupe");
  r.keys.key(key::space);
  r.keys.type("JH1QQQ 100110");
  r.keys.key(key::f9);
  r.keys.shot("needed");
  r.keys.key(key::space);
  r.keys.keys({key::ctrlK, key::grphX, key::enter});  // clear the QSO, exit and confirm
  EXPECT_EQ(r.run({"DEMO"}), 1);
  // The configuration's display line went to the plain terminal before the screen.
  ASSERT_FALSE(r.plain.empty());
  EXPECT_EQ(r.plain.front(), "ACAG demo station JA1ZZZ - good luck in the contest");
  EXPECT_EQ(fileSize(r.dir / "DEMO.bin"), 3 * kRecordSize);
  for (const char* shot : {"startup", "three_qsos", "dupe", "needed"}) {
    SCOPED_TRACE(shot);
    r.expectShot(shot);
  }
}

// A notice of a background source (the rig stops answering, the serial line goes away) that comes
// up while the operator types takes no key: every letter typed lands in the call field, and the
// notice shows on rows 24 and 25 meanwhile.
TEST(WholeProgram, KeysTypedWhileARigOrSerialNoticeComesUpAllLandInTheCallField) {
  for (const bool rig : {true, false}) {
    SCOPED_TRACE(rig ? "rig" : "serial line");
    ProgramRig r(rig ? "rig_notice" : "serial_notice");
    RecordingPort port;
    port.lost = EIO;
    r.keys.key(key::enter);  // the title box
    r.keys.type("JA1");
    r.keys.call([&] {
      if (rig) {
        r.p.rigState.name = "localhost:4532";
        takeRigReading(r.p.rigState, {false, 0, "", "timed out"});
      } else {
        r.p.serialLink.deviceName = "/dev/ttyUSB0";
        r.p.serialLine.port = &port;
      }
    });
    r.keys.type("XYZ");
    std::string call, notice;
    r.keys.call([&] {
      call = std::string(r.p.t.logging.currentQso.call.data(), 6);
      notice = textAt(r.p.screen, 2, 24, 78);
    });
    r.keys.keys({key::ctrlK, key::grphX, key::enter});
    EXPECT_EQ(r.run({"NOTICE"}), 1);
    EXPECT_EQ(call, "JA1XYZ");
    EXPECT_NE(notice.find(rig ? "RIG localhost:4532: timed out" : "/dev/ttyUSB0 went away"), std::string::npos)
        << notice;
  }
}

// The CW functions menu (GRPH C) and keyboard sending (GRPH K) with the keyer in virtual time: the
// characters typed wait in the ring, none sent yet.
TEST(WholeProgram, CwMenuAndKeyboardSending) {
  ProgramRig r("cw");
  r.keys.key(key::enter);  // the title box; the first QSO is on 1.9 MHz in CW
  r.keys.key(key::grphC);
  r.keys.shot("cw_menu");
  r.keys.key(key::esc);
  r.keys.key(key::grphK);
  r.keys.type("CQ TEST");
  r.keys.shot("keyboard_sending");
  r.keys.key(key::esc);  // what is not sent is dropped
  r.keys.keys({key::grphX, key::enter});
  EXPECT_EQ(r.run({"CWLOG"}), 1);
  for (const char* shot : {"cw_menu", "keyboard_sending"}) {
    SCOPED_TRACE(shot);
    r.expectShot(shot);
  }
}

// While the terminal is too small to show the page, keys are dropped, but an ESC still stops what is
// being sent (a CQ loop, a message) at once, every line off, and does nothing else (no main menu).
TEST(WholeProgram, EscapeTypedWhileThePageIsHiddenStillStopsTheSending) {
  for (const KeyCode start : {key::z, key::f1}) {
    SCOPED_TRACE(start == key::z ? "CQ loop" : "message");
    ProgramRig r("hidden_escape");
    bool hidden = false;
    bool sendingBefore = false, sendingAfter = true, loopAfter = true;
    int linesAfter = -1;
    std::string call;
    r.keys.key(key::enter);  // the title box; the first QSO is in CW
    r.keys.key(start);
    r.keys.call([&] {
      sendingBefore = r.p.keyer.sending;
      r.p.t.wait.pageHidden = [&hidden] { return hidden; };
      hidden = true;
    });
    r.keys.type("Q");
    r.keys.key(key::esc);
    r.keys.call([&] {
      sendingAfter = r.p.keyer.sending;
      loopAfter = cqLoopRunning(r.p.keyer);
      linesAfter = r.p.keyer.portValue;
      hidden = false;
    });
    r.keys.type("JA1");
    r.keys.call([&] { call = std::string(r.p.t.logging.currentQso.call.data(), 3); });
    r.keys.keys({key::ctrlK, key::grphX, key::enter});
    EXPECT_EQ(r.run({"CWLOG"}), 1);
    EXPECT_TRUE(sendingBefore);
    EXPECT_FALSE(sendingAfter);
    EXPECT_FALSE(loopAfter);
    EXPECT_EQ(linesAfter, 0);
    EXPECT_EQ(call, "JA1") << "no menu opened, the Q not typed";
  }
}

// The sub-screen: its page holds the file's text alone (the indicators every key wait draws on the main
// screen stay off it), and the main screen comes back as it was.
TEST(WholeProgram, SubScreenPageHoldsTheFileAlone) {
  ProgramRig r("sub");
  std::ofstream(r.dir / "TARN.SUB") << "7MHz band plan\n7.000-7.030 CW\n7.030-7.200 phone\n";
  r.keys.key(key::enter);  // the title box
  r.keys.key(key::underscore);
  r.keys.shot("sub");
  r.keys.key(key::space);
  r.keys.shot("back");
  r.keys.key(key::underscore);
  r.keys.shot("sub again");
  r.keys.key(key::space);
  r.keys.shot("back again");
  r.keys.keys({key::grphX, key::enter});
  EXPECT_EQ(r.run({"SUB"}), 1);
  const std::string sub = r.keys.shots["sub"];
  EXPECT_EQ(sub.substr(0, sub.find("\n--\n")),
            "7MHz band plan\n7.000-7.030 CW\n7.030-7.200 phone" + std::string(22, '\n'));
  EXPECT_EQ(r.keys.shots["sub again"], sub);
  EXPECT_EQ(r.keys.shots["back again"], r.keys.shots["back"]);
  EXPECT_NE(r.keys.shots["back"].find("DATA Window"), std::string::npos);
}

// A sub-screen file of 2 GB under a 1 GB limit on the address space: the page shows its first lines
// and tarn goes on to its exit (the file is read only as far as the page shows). Run in a child, whose
// limit leaves this process alone.
TEST(WholeProgram, AHugeSubScreenFileIsReadOnlyAsFarAsThePageShows) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under the address-space limit";
#else
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int result = 3;
    try {
      ProgramRig r("huge_sub");
      {
        std::ofstream sub(r.dir / "TARN.SUB");
        for (int i = 1; i <= 30; ++i) sub << "line " << i << "\n";
      }
      fs::resize_file(r.dir / "TARN.SUB", std::uintmax_t{2} << 30);  // sparse: nothing on the disk
      const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
      ::setrlimit(RLIMIT_AS, &limit);
      r.keys.key(key::enter);  // the title box
      r.keys.key(key::underscore);
      r.keys.shot("sub");
      r.keys.key(key::space);
      r.keys.keys({key::grphX, key::enter});
      const int code = r.run({"HUGE"});
      const std::string sub = r.keys.shots["sub"];
      result = code == 1 && sub.starts_with("line 1\nline 2\n") && sub.find("line 25\n") != std::string::npos &&
                       sub.find("line 26") == std::string::npos
                   ? 0
                   : 1;
    } catch (...) {
      result = 2;
    }
    ::_exit(result);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the page or the exit code was wrong; 2: the run threw";
#endif
}

// The memory gauge's QSOs that fit are the bytes available over what one more QSO really costs: the heap
// a loaded log of 100,000 QSOs takes beyond an empty one's, per QSO, in every structure holding them.
TEST(WholeProgram, TheMemoryGaugeCountsWhatAQsoReallyCosts) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocator is not the heap the gauge counts";
#else
  const auto heapInUse = [] {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
  };
  constexpr int kQsos = 100000;
  double startUpCost[2] = {0, 0};
  double gaugePerQso = 0;
  for (int run = 0; run < 2; ++run) {
    ProgramRig r(run == 0 ? "gauge_empty" : "gauge_full");
    if (run == 1) {
      std::string bytes;
      for (int i = 0; i < kQsos; ++i) {
        QsoRecord q;
        setField(q.call, "JA" + std::to_string(i % 10) + static_cast<char>('A' + i % 26) + std::to_string(i % 997));
        setField(q.exchange, std::to_string(1001 + i % 47) + "H");
        q.band = static_cast<std::uint8_t>(i % 13);
        q.mode = static_cast<std::uint8_t>(i % 2);
        q.month = 12;
        q.day = 20;
        q.time = 2100;
        const auto record = encodeRecord(q);
        bytes.append(record.begin(), record.end());
      }
      std::ofstream(r.dir / "GAUGE.bin", std::ios::binary) << bytes;
    }
    const double before = heapInUse();
    r.keys.call([&] { startUpCost[run] = heapInUse() - before; });
    r.keys.key(key::enter);  // the title box
    r.keys.key(key::grphL);
    r.keys.shot("gauge");
    r.keys.key(key::space);
    r.keys.keys({key::grphX, key::enter});
    EXPECT_EQ(r.run({"GAUGE"}), 1);
    if (run == 1) {
      std::string line = r.keys.shots["gauge"];
      std::replace(line.begin(), line.end(), '\n', ' ');
      unsigned long long available = 0, fit = 0;
      const std::size_t at = line.find("bytes available");
      ASSERT_NE(at, std::string::npos) << line;
      ASSERT_EQ(std::sscanf(line.c_str() + line.rfind(' ', at - 2) + 1, "%llu bytes available for %llu", &available, &fit), 2)
          << line;
      ASSERT_GT(fit, 0u);
      gaugePerQso = static_cast<double>(available) / static_cast<double>(fit);
    }
  }
  const double realPerQso = (startUpCost[1] - startUpCost[0]) / kQsos;
  EXPECT_NEAR(gaugePerQso, realPerQso, 0.15 * realPerQso) << "the gauge counts " << gaugePerQso << " bytes a QSO";
#endif
}

// Start-up: the super check partial file's line is on the screen with the multiplier list's while
// they pause; what start-up cannot use is told on the plain terminal, and tarn goes on to the title box.
TEST(WholeProgram, StartUpShowsTheSuperCheckLineAndTellsWhatItCannotUse) {
  {
    ProgramRig r("spc_line");
    std::ofstream(r.dir / "TARN.SPC") << "JA1ABC\nJH1QQQ\n";
    std::vector<std::string> paused;
    r.p.screen.sleepMs = [&](std::uint32_t) { paused.push_back(goldenScreen(r.p.screen)); };
    r.keys.keys({key::enter, key::grphX, key::enter});
    EXPECT_EQ(r.run({"SPCLOG"}), 1);
    EXPECT_TRUE(std::any_of(paused.begin(), paused.end(), [](const std::string& screen) {
      return screen.find(" TARN.SPC read") != std::string::npos && screen.find("AJA data read") != std::string::npos;
    }));
    EXPECT_EQ(r.plain.size(), 1u);  // the configuration's display line alone
  }
  {
    ProgramRig r("start_problems");
    fs::create_directory(r.dir / "TARN.SPC");
    r.keys.shot("title");
    r.keys.keys({key::enter, key::grphX, key::enter});
    EXPECT_EQ(r.run({"--foo", "-ZZ", "-C99", "-C5", "PROBLEMS"}), 1);
    const std::vector<std::string> told(r.plain.begin() + 1, r.plain.end());
    EXPECT_EQ(told, (std::vector<std::string>{
                        "tarn: unknown switch --foo ignored", "tarn: unknown switch -ZZ ignored",
                        "tarn: unknown switch -C99 ignored",
                        "tarn: the super check partial file TARN.SPC cannot be read (a folder, not a file); the "
                        "list is empty"}));
    EXPECT_NE(r.keys.shots["title"].find("Version ACAG"), std::string::npos);
    EXPECT_EQ(r.p.t.commandLine.frameColour, 5);
  }
}

// Each SOUND line of the configuration file asks for the voice player; it is looked for once the sound
// output is open (AUDIO may come later in the file), once per line.
TEST(Program, EachSoundLineLooksForTheVoicePlayerOnceTheSoundOutputIsOpen) {
  FakeClock clock;
  Program p(clock);
  wireProgram(p, [](const std::string&) {});
  p.t.settings.voiceDir = "";
  p.configHooks.detectVoiceDriver();
  p.configHooks.detectVoiceDriver();
  auto lines = detectRequestedVoice(p, nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Voice messages not available: VOICEDIR is not set");
  EXPECT_TRUE(detectRequestedVoice(p, nullptr).empty());
  EXPECT_FALSE(p.voice.pcmPresent);
}

}  // namespace
}  // namespace tarn
