// The whole logger in-process, as app/ wires it, with the fakes: the test screen, scripted keys, a
// fake clock at 20 December 2026 21:30 and the keyer in virtual time, in a scratch folder holding
// the example station's tarn.cfg and ACAG.DAT. The script holds keys, clock steps and the points
// where the screen is taken (when the program next asks for a key).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "../golden_screen.h"
#include "app/program.h"
#include "device/host_clock.h"
#include "device/scripted_keys.h"

namespace tarn {

class SessionKeys : public KeyInput {
 public:
  SessionKeys(const TextScreen& screen, FakeClock& clock) : screen_(screen), clock_(clock) {}

  void key(KeyCode code, bool shift = false) {
    Step step;
    step.key.code = code;
    step.key.shift = shift;
    steps_.push_back(step);
  }
  void keys(std::initializer_list<KeyCode> codes) {
    for (KeyCode c : codes) key(c);
  }
  // Characters as final keys (upper-case letters type themselves, as with the program's CAPS on).
  void type(std::string_view text) {
    for (char ch : text) key(ch == '\r' ? key::enter : ch == ' ' ? key::space : characterKey(ch));
  }
  // The screen as it stands when the program next asks for a key; with `cursor`, the cursor's place
  // too (tests/golden_screen.h).
  void shot(const std::string& name, bool cursor = false) {
    Step step;
    step.kind = Step::kShot;
    step.shot = name;
    step.cursor = cursor;
    steps_.push_back(step);
  }
  // Runs `check` when the program next asks for a key (the state between two keys).
  void call(std::function<void()> check) {
    Step step;
    step.kind = Step::kCall;
    step.check = std::move(check);
    steps_.push_back(step);
  }
  // The clock moves on before the next key.
  void wait(int seconds) {
    Step step;
    step.kind = Step::kWait;
    step.seconds = seconds;
    steps_.push_back(step);
  }

  std::optional<KeyEvent> nextKey(int timeoutMs) override {
    while (!steps_.empty() && steps_.front().kind != Step::kKey) {
      const Step& step = steps_.front();
      if (step.kind == Step::kShot) shots[step.shot] = step.cursor ? goldenScreenWithCursor(screen_) : goldenScreen(screen_);
      else if (step.kind == Step::kCall) step.check();
      else clock_.advanceMs(step.seconds * 1000LL);
      steps_.pop_front();
    }
    if (steps_.empty()) {
      if (timeoutMs < 0 || ++emptyPolls_ > 100000) throw ScriptExhausted();
      return std::nullopt;
    }
    emptyPolls_ = 0;
    const KeyEvent e = steps_.front().key;
    steps_.pop_front();
    return e;
  }
  bool reportsModifiers() const override { return true; }

  std::map<std::string, std::string> shots;

 private:
  struct Step {
    enum Kind { kKey, kShot, kWait, kCall } kind = kKey;
    std::function<void()> check;
    KeyEvent key;
    std::string shot;
    bool cursor = false;
    int seconds = 0;
  };
  const TextScreen& screen_;
  FakeClock& clock_;
  std::deque<Step> steps_;
  int emptyPolls_ = 0;
};

struct ProgramRig {
  std::filesystem::path dir;
  std::filesystem::path back = std::filesystem::current_path();
  FakeClock clock;
  Program p{clock};
  SessionKeys keys{p.screen, clock};
  std::vector<std::string> plain;   // what the program told the plain terminal

  explicit ProgramRig(const std::string& name) {
    namespace fs = std::filesystem;
    dir = fs::temp_directory_path() / ("tarn_program_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* file : {"tarn.cfg", "ACAG.DAT"}) fs::copy_file(fs::path(TARN_EXAMPLES) / file, dir / file);
    fs::current_path(dir);
    LocalDateTime now;
    now.year = 2026;
    now.month = 12;
    now.day = 20;
    now.hour = 21;
    now.minute = 30;
    clock.setLocal(now);
    p.keyboard.input = &keys;
  }
  ~ProgramRig() {
    std::filesystem::current_path(back);
    std::filesystem::remove_all(dir);
  }
  ProgramRig(const ProgramRig&) = delete;
  ProgramRig& operator=(const ProgramRig&) = delete;

  // The program's run from the wiring to the exit code, as app/main.cpp runs it.
  int run(const std::vector<std::string>& args) {
    const PlainLine toPlain = [this](const std::string& line) { plain.push_back(line); };
    wireProgram(p, toPlain);
    if (!readProgramConfiguration(p, args, toPlain)) return 1;
    startProgramKeyerInVirtualTime(p, toPlain);
    return runLogger(p, args);
  }
  // The screen taken at the shot `name`, compared with tests/app/golden/<name>.txt.
  void expectShot(const std::string& name) {
    auto it = keys.shots.find(name);
    ASSERT_NE(it, keys.shots.end()) << "the script never reached the shot " << name;
    expectGolden(it->second, name);
  }
};

}  // namespace tarn
