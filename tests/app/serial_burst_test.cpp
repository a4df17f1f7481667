// The whole program in-process with a real serial line (a pty as COMPORT at 38400 bit/s) taking a
// burst of 1 MB while the operator logs QSOs: every byte reaches the ring, every command in the burst
// is answered in order, the QSOs are on disk, and the Terminal window shows the overrun of what did
// not fit while it was closed, with its count.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "program_rig.h"
#include "tests/pty_pair.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Keys in real time: each after a short pause, a gate that holds the rest until the far end is done,
// and points where the screen is taken. Between keys the idle waits end after a few milliseconds, as
// they would on a terminal whose wait the serial line wakes.
class PacedKeys : public KeyInput {
 public:
  PacedKeys(const TextScreen& screen, const std::atomic<bool>& farEndDone) : screen_(screen), done_(farEndDone) {}
  void type(std::string_view text) {
    for (char ch : text) steps_.push_back({ch == '\r' ? key::enter : ch == ' ' ? key::space : characterKey(ch)});
  }
  void key(KeyCode code) { steps_.push_back({code}); }
  void gate() { steps_.push_back({0, kGate}); }
  // An empty poll, then the screen as it stands at the next poll.
  void shot() {
    steps_.push_back({0, kSkip});
    steps_.push_back({0, kShot});
  }
  std::string shown;
  // The program asked for a key after the first one (the title box's): start-up has opened the line.
  std::atomic<bool> started{false};

  std::optional<KeyEvent> nextKey(int timeoutMs) override {
    if (delivered_ > 0) started = true;
    const auto until = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      if (std::optional<KeyEvent> k = take()) return k;
      if (timeoutMs >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 2)));
        return std::nullopt;
      }
      if (steps_.empty() || std::chrono::steady_clock::now() > until) throw ScriptExhausted();
      std::this_thread::sleep_for(2ms);
    }
  }
  std::optional<KeyEvent> nextKeyOrWake(int timeoutMs) override { return nextKey(timeoutMs < 0 ? 2 : timeoutMs); }
  bool reportsModifiers() const override { return true; }

 private:
  enum Kind { kKey, kGate, kSkip, kShot };
  struct Step {
    KeyCode code = 0;
    Kind kind = kKey;
  };
  std::optional<KeyEvent> take() {
    if (steps_.empty()) return std::nullopt;
    const Step step = steps_.front();
    if (step.kind == kGate) {
      if (!done_.load()) return std::nullopt;
      steps_.pop_front();
      return take();
    }
    if (step.kind != kKey) {
      if (step.kind == kShot) shown = screenText(screen_);
      steps_.pop_front();
      return std::nullopt;
    }
    // Keys come a few milliseconds apart, so the QSOs are logged while the burst arrives.
    std::this_thread::sleep_for(3ms);
    steps_.pop_front();
    ++delivered_;
    KeyEvent e;
    e.code = step.code;
    return e;
  }
  const TextScreen& screen_;
  const std::atomic<bool>& done_;
  std::deque<Step> steps_;
  int delivered_ = 0;
};

TEST(SerialBurst, OneMegabyteWhileLoggingLosesNothingThatFitsTheRing) {
  PtyPair far;
  ASSERT_GE(far.master, 0);
  ProgramRig r("serial_burst");
  std::ofstream(r.dir / "tarn.cfg", std::ios::app) << "COMPORT " << far.slave << "\r\nBAUD 38400\r\n";
  std::atomic<bool> done{false};
  PacedKeys keys(r.p.screen, done);
  r.p.keyboard.input = &keys;
  keys.key(key::enter);  // the title box
  for (const char* qso : {"JA1ABC 100110H\r", "JA1XYZ 100104M\r", "JR1AAA 100101L\r"}) keys.type(qso);
  keys.gate();
  keys.key(key::grphT);
  keys.shot();
  keys.key(key::esc);
  keys.key(key::grphX);
  keys.key(key::enter);

  // The far end: chunks of 7,800 bytes of text lines, each ended by a name query whose answer comes
  // before the next chunk goes, so what waits in the ring never exceeds a chunk (less than the ring).
  std::size_t sent = 0, answered = 0, chunks = 0;
  std::string lastLine, replies;
  std::thread farEnd([&] {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!keys.started && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    while (sent < (1u << 20)) {
      std::string chunk;
      while (chunk.size() < 7800) {
        char text[64];
        std::snprintf(text, sizeof text, "LINE %07zu the packet cluster says hello to JA1ZZZ\r\n", sent + chunk.size());
        lastLine = text;
        chunk += text;
      }
      chunk += "\\00?NM\r";
      if (!far.write(chunk)) break;
      sent += chunk.size();
      ++chunks;
      const std::string reply = far.read(7, 10s);
      replies += reply;
      if (reply != "$$$NM\r\r") break;
      ++answered;
    }
    // The band's figures after the three QSOs.
    if (far.write("\\00?SC\r")) {
      sent += 7;
      replies += far.read(20, 10s);
    }
    done = true;
  });
  EXPECT_EQ(r.run({"BURST"}), 1);
  farEnd.join();

  EXPECT_GE(sent, 1u << 20);
  EXPECT_EQ(answered, chunks);
  EXPECT_EQ(replies.substr(replies.size() - 20), "$$$SC 1.9 MHz 3 3 3\r");
  // Every byte reached the ring; the QSOs are in the log file.
  EXPECT_EQ(receivedCount(r.p.serialLine.ring), sent);
  EXPECT_EQ(fs::file_size(r.dir / "BURST.bin"), 3 * kRecordSize);
  // The Terminal window, closed while the megabyte came, shows the overrun as such and the last lines.
  const std::string lost = " " + std::to_string(sent - kReceiveRingSize) + " bytes lost ";
  EXPECT_NE(keys.shown.find(lost), std::string::npos) << keys.shown;
  EXPECT_NE(keys.shown.find(lastLine.substr(0, 12)), std::string::npos) << keys.shown;
}

}  // namespace
}  // namespace tarn
