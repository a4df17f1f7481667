// The sound on a real audio path: tarn plays through PortAudio's default device, which the test
// points at a PulseAudio server of its own with a null sink, and records the sink's monitor. A voice
// message arrives whole and in order; the side tone follows the key line; ESC silences both at once.
// Skipped, with the reason, where pulseaudio and its tools (pulseaudio, pulseaudio-utils) are absent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/tmux_harness.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::TmuxSession;

const std::string kTarn = std::string(TARN_BIN_DIR) + "/tarn";
constexpr int kRate = 48000;

bool onPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs argv with the environment additions, output to `log`; its process id.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, const fs::path& log) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& pair : environment) putenv(const_cast<char*>(pair.c_str()));
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    const int err = open((log.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void end(pid_t& pid, int signal) {
  if (pid <= 0) return;
  kill(pid, signal);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
}

// A PulseAudio server of the test's own (its socket in the scratch folder) with one null sink at
// 48 kHz, mono, float samples, and the sink's monitor recorded into rec.raw.
class SoundPath : public ::testing::Test {
 protected:
  std::string dir = e2e::makeScratchDir("tarn_e2e_sound");
  std::string server;  // PULSE_SERVER's value
  pid_t pulse = -1, recorder = -1;

  void SetUp() override {
    for (const char* program : {"pulseaudio", "pactl", "parec"})
      if (!onPath(program)) GTEST_SKIP() << program << " is not installed (Debian: pulseaudio, pulseaudio-utils)";
    fs::create_directories(fs::path(dir) / "runtime");
    server = "unix:" + dir + "/native";
    // -n: no default configuration; as root it runs with a warning, which is what CI does.
    pulse = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--system=no", "-L", "module-native-protocol-unix socket=" + dir + "/native auth-anonymous=1",
                   "-L", "module-null-sink sink_name=tarn_null format=float32le rate=48000 channels=1"},
                  {"HOME=" + dir, "XDG_RUNTIME_DIR=" + dir + "/runtime"}, fs::path(dir) / "pulse.log");
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
      std::this_thread::sleep_for(50ms);
      up = std::system(("pactl -s " + server + " list short sinks 2>/dev/null | grep -q tarn_null").c_str()) == 0;
    }
    ASSERT_TRUE(up) << readText(fs::path(dir) / "pulse.log.err");
    recorder = spawn({"parec", "-s", server, "-d", "tarn_null.monitor", "--format=float32le", "--rate=48000",
                      "--channels=1", "--raw"},
                     {}, fs::path(dir) / "rec.raw");
    // The monitor's samples begin to flow a moment after the recorder connects: tarn starts once
    // they do, so nothing it plays falls before the recording.
    const std::size_t enough = kRate / 5 * sizeof(float);
    for (int i = 0; i < 200 && recorded() < enough; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_GE(recorded(), enough) << "the recorder got no samples";
  }
  void TearDown() override {
    end(recorder, SIGINT);
    end(pulse, SIGTERM);
    fs::remove_all(dir);
  }
  // Bytes the recorder has written so far.
  std::size_t recorded() const {
    std::error_code ec;
    const auto size = fs::file_size(fs::path(dir) / "rec.raw", ec);
    return ec ? 0 : static_cast<std::size_t>(size);
  }
  // The samples recorded so far (the recorder is stopped first).
  std::vector<float> recording() {
    std::this_thread::sleep_for(300ms);
    end(recorder, SIGINT);
    const std::string bytes = readText(fs::path(dir) / "rec.raw");
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
  }
  e2e::TmuxOptions options() {
    e2e::TmuxOptions o;
    o.workingDir = dir;
    o.environment = {"PULSE_SERVER=" + server};
    return o;
  }
  void writeConfig(const std::string& extra) {
    std::ofstream(fs::path(dir) / "tarn.cfg") << "MYCALL JA1ZZZ\r\nCITY 100104\r\nUNDEFMULTI ON\r\nAUDIO ON\r\n"
                                              << extra;
  }
  // Up to the entry line, then past the time this path takes to pass sound at all: through ALSA's
  // pulse plugin nothing is heard for about the first two seconds after the output opens.
  void startTarn(TmuxSession& s) {
    ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
    s.sendKey("Enter");
    ASSERT_TRUE(s.waitForText("INS")) << s.lastCapture();
    std::this_thread::sleep_for(3s);
  }
};

struct Edge {
  double at;  // seconds
  bool on;
};

// The key line's changes in the record port's file (bit 0).
std::vector<Edge> keyEdges(const std::string& record) {
  std::vector<Edge> edges;
  std::istringstream in(record);
  long long micros;
  std::string hex;
  bool on = false;
  while (in >> micros >> hex) {
    const bool now = (std::stoi(hex, nullptr, 16) & 1) != 0;
    if (now != on) edges.push_back({static_cast<double>(micros) / 1e6, now});
    on = now;
  }
  return edges;
}

// The tone's starts and ends in the recording: where its level crosses half the tone's (the 5 ms
// edges are alike on both sides), a start after and an end before 5 ms below it.
std::vector<Edge> toneEdges(const std::vector<float>& s, float level) {
  std::vector<Edge> edges;
  const std::size_t quiet = kRate / 200;
  bool on = false;
  std::size_t lastLoud = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool loud = std::fabs(s[i]) > level / 2;
    if (loud && !on) {
      edges.push_back({static_cast<double>(i) / kRate, true});
      on = true;
    }
    if (loud) lastLoud = i;
    if (on && i - lastLoud > quiet) {
      edges.push_back({static_cast<double>(lastLoud) / kRate, false});
      on = false;
    }
  }
  return edges;
}

// The side tone rises and falls with every element the key line keys, each edge within 10 ms of where
// the key line's says (the audio path's own delay taken from the first element), and ESC ends both
// the key line and the tone: nothing sounds after the last element.
TEST_F(SoundPath, TheSideToneFollowsTheKeyLineAndEscSilencesIt) {
  writeConfig("KEYPORT record:port.rec\r\nWPM 20\r\nF1_A TEST TEST TEST TEST TEST TEST\r\n");
  TmuxSession s(kTarn, {"log"}, options());
  startTarn(s);
  s.sendKey("F1");
  const fs::path port = fs::path(dir) / "port.rec";
  for (int i = 0; i < 300 && keyEdges(readText(port)).size() < 14; ++i) std::this_thread::sleep_for(10ms);
  s.sendEscape();
  std::this_thread::sleep_for(300ms);
  const std::vector<Edge> keys = keyEdges(readText(port));
  const std::vector<float> samples = recording();
  ASSERT_GE(keys.size(), 14u) << readText(port);
  ASSERT_FALSE(keys.back().on) << "ESC put the key line off";
  ASSERT_LT(keys.size(), 80u) << "ESC stopped the message";
  const std::vector<Edge> tones = toneEdges(samples, 0.3f);
  ASSERT_EQ(tones.size(), keys.size()) << "every element sounded once, nothing after the last";
  const double delay = tones[0].at - keys[0].at;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE("edge " + std::to_string(i));
    EXPECT_EQ(tones[i].on, keys[i].on);
    EXPECT_NEAR(tones[i].at - delay, keys[i].at, 0.010);
  }
}

// A recording with a signal of its own at every sample: a chirp, so that it lines up one way only.
std::vector<float> chirp(int frames) {
  std::vector<float> v(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    v[static_cast<std::size_t>(i)] = static_cast<float>(0.4 * std::sin(2 * M_PI * (300 + 1500 * t) * t) + 0.05);
  }
  return v;
}

void writeWav(const fs::path& path, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
}

// Where the clip starts in the recording at or after `from`: the first loud sample, then the best
// match of the clip's first 10 ms around it; -1 when nothing sounds.
long clipStart(const std::vector<float>& rec, const std::vector<float>& clip, std::size_t from) {
  std::size_t first = from;
  while (first < rec.size() && std::fabs(rec[first]) < 0.02f) ++first;
  if (first >= rec.size()) return -1;
  long best = -1;
  double bestError = 1e9;
  for (long o = static_cast<long>(first) - 50; o <= static_cast<long>(first) + 50; ++o) {
    if (o < 0 || static_cast<std::size_t>(o) + 480 > rec.size()) continue;
    double e = 0;
    for (std::size_t i = 0; i < 480; ++i) e += std::fabs(rec[static_cast<std::size_t>(o) + i] - clip[i]);
    if (e < bestError) {
      bestError = e;
      best = o;
    }
  }
  return best;
}

// Samples of the recording from `at` that match the clip, in order, until the first that does not.
std::size_t matchingRun(const std::vector<float>& rec, const std::vector<float>& clip, std::size_t at) {
  std::size_t n = 0;
  while (n < clip.size() && at + n < rec.size() && std::fabs(rec[at + n] - clip[n]) < 2e-3f) ++n;
  return n;
}

TEST_F(SoundPath, AVoiceMessageArrivesWholeAndInOrderAndEscCutsIt) {
  const std::vector<float> clip = chirp(kRate * 6 / 10);
  fs::create_directories(fs::path(dir) / "voice");
  writeWav(fs::path(dir) / "voice" / "01.wav", clip);
  writeConfig("VOICEDIR voice\r\nSOUND ON\r\n");
  TmuxSession s(kTarn, {"log"}, options());
  startTarn(s);
  s.sendKeys({"B", "M"});  // 3.5 MHz, then SSB: F1 plays the recording
  ASSERT_TRUE(s.waitForText("SSB")) << s.lastCapture();
  s.sendKey("F1");
  std::this_thread::sleep_for(1500ms);
  s.sendKey("F1");
  std::this_thread::sleep_for(250ms);
  s.sendEscape();
  const std::vector<float> rec = recording();

  const long first = clipStart(rec, clip, 0);
  ASSERT_GE(first, 0) << "nothing was heard";
  EXPECT_EQ(matchingRun(rec, clip, static_cast<std::size_t>(first)), clip.size()) << "the whole clip, in order";
  const std::size_t afterFirst = static_cast<std::size_t>(first) + clip.size();
  const long second = clipStart(rec, clip, afterFirst);
  ASSERT_GT(second, static_cast<long>(afterFirst)) << "the second F1 was heard";
  const std::size_t played = matchingRun(rec, clip, static_cast<std::size_t>(second));
  EXPECT_GT(played, static_cast<std::size_t>(kRate / 10));
  EXPECT_LT(played, clip.size() - kRate / 10) << "ESC cut the message";
  // Silence from the cut on: nothing of the rest of the clip comes later.
  float loudest = 0;
  for (std::size_t i = static_cast<std::size_t>(second) + played + kRate / 100; i < rec.size(); ++i)
    loudest = std::max(loudest, std::fabs(rec[i]));
  EXPECT_LT(loudest, 0.02f);
}

}  // namespace
}  // namespace tarn
