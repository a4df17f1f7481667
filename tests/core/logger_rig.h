// A logger for the start-up and main-loop tests: a test screen, scripted keys, a fake clock at
// 20 December 21:30 and a scratch folder for the log files, removed afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/entry_line.h"
#include "core/main_loop.h"
#include "core/startup.h"
#include "core/tarn.h"
#include "device/host_clock.h"
#include "device/host_log_files.h"
#include "device/scripted_keys.h"
#include "scripted_parts.h"

namespace tarn {

inline void setClock(FakeClock& clock, int month, int day, int hour, int minute) {
  LocalDateTime now;
  now.month = month;
  now.day = day;
  now.hour = hour;
  now.minute = minute;
  clock.setLocal(now);
}

struct LoggerRig {
  std::filesystem::path dir;
  TextScreen screen;
  ScriptedKeys keys;
  Keyboard keyboard;
  FakeClock clock;
  HostLogFiles files;
  Tarn t;
  explicit LoggerRig(const std::string& name) {
    dir = std::filesystem::temp_directory_path() / ("tarn_loop_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    keyboard.input = &keys;
    screen.sleepMs = [](std::uint32_t) {};
    t.screen = &screen;
    t.keyboard = &keyboard;
    t.clock = &clock;
    t.log.files = &files;
    t.log.folder = dir.string();
    addCoreEntryCommands(t.entryCommands);
    setClock(clock, 12, 20, 21, 30);
  }
  ~LoggerRig() { std::filesystem::remove_all(dir); }
  LoggerRig(const LoggerRig&) = delete;
  LoggerRig& operator=(const LoggerRig&) = delete;
  void type(std::string_view text) {
    for (char ch : text) keys.push(ch == '\r' ? key::enter : characterKey(ch));
  }
  // Start-up on the log `name`: the title box takes one key.
  void start(const std::string& name) {
    keys.push(key::enter);
    std::vector<std::string> args{name};
    ASSERT_TRUE(startLogging(t, args));
  }
  // One turn of the main loop with the keys already queued.
  void turn() {
    prepareQso(t);
    entryCycle(t, t.logging.currentQso);
    bookQso(t);
  }
};

}  // namespace tarn
