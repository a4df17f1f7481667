// A logger with a test screen, a scripted keyboard and an in-memory log, for the check tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/tarn.h"
#include "device/fake_terminal.h"
#include "device/scripted_keys.h"

namespace tarn {

struct CheckBench {
  TextScreen screen;
  ScriptedKeys keys;
  Keyboard keyboard;
  Tarn t;
  std::vector<std::string> waits;   // the screen as it stood at each key wait
  std::vector<std::uint32_t> pauses;

  CheckBench() {
    screen.sleepMs = [this](std::uint32_t ms) { pauses.push_back(ms); };
    keyboard.input = &keys;
    keyboard.idle = [this] { waits.push_back(screenText(screen)); };
    t.screen = &screen;
    t.keyboard = &keyboard;
    parseMultiplierList(t.multipliers,
                        "list\n100110     Chiyoda\n101        Soya\n2004       Toyohashi\n1001       Hachioji\n"
                        "end of file\n");
  }

  // Adds a QSO to the in-memory log as logging would (no file).
  QsoRecord& log(std::string_view call, int band, int mode, std::string_view exchange = "100110H",
                 int time = 1200) {
    QsoRecord q;
    setField(q.call, call);
    setField(q.exchange, exchange);
    q.band = static_cast<std::uint8_t>(band);
    q.mode = static_cast<std::uint8_t>(mode);
    q.time = static_cast<std::int16_t>(time);
    q.points = 1;
    t.log.nodes.emplace_back();
    storeNode(t.log.nodes.back(), q);
    return t.log.nodes.back().qso;
  }
};

inline QsoRecord typed(std::string_view call, int band, int mode, std::string_view exchange = "") {
  QsoRecord q;
  setField(q.call, call);
  setField(q.exchange, exchange);
  q.band = static_cast<std::uint8_t>(band);
  q.mode = static_cast<std::uint8_t>(mode);
  return q;
}

}  // namespace tarn
