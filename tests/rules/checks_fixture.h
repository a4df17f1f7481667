// The checks' state with a test screen, a scripted keyboard and an in-memory log, for the check tests.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "device/fake_terminal.h"
#include "device/scripted_keys.h"
#include "rules/check_windows.h"
#include "rules/dupe_check.h"
#include "rules/exchange_rules.h"
#include "rules/multiplier_list.h"
#include "rules/statistics.h"
#include "rules/status_display.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "../wait_steps.h"

namespace tarn {

struct CheckBench {
  TextScreen screen;
  ScriptedKeys keys;
  Keyboard keyboard;
  Wait wait{&screen, &keyboard};
  Settings settings;
  RuleSwitches ruleSwitches;
  MultiplierList multipliers;
  DupeCheckState dupes;
  Statistics statistics;
  RateHistory rates;
  LogNodes nodes;
  bool noDupeBeep = false;          // -B-
  std::uint8_t frameColour = 5;     // the wait.windows' default frame colour
  const std::map<std::string, std::vector<QsoRecord>>* others = nullptr;  // the station's other positions
  std::vector<std::string> waits;   // the screen as it stood at each key wait
  std::vector<std::uint32_t> pauses;

  CheckBench() {
    screen.sleepMs = [this](std::uint32_t ms) { pauses.push_back(ms); };
    keyboard.input = &keys;
    onEveryStep(wait, [this] { waits.push_back(screenText(screen)); });
    parseMultiplierList(multipliers,
                        "list\n100110     Chiyoda\n101        Soya\n2004       Toyohashi\n1001       Hachioji\n"
                        "end of file\n");
  }

  CheckView view() {
    return CheckView{wait, frameColour, settings, ruleSwitches, multipliers, nodes, others};
  }
  // The DUPE report of a check, on the entry line of row 23, as the logger shows it.
  DupeReport report(const DupeCheckResult& found) {
    return DupeReport{found.previous, 21, false, noDupeBeep ? nullptr : dupes.beep};
  }
  // The "Multipliers Info" line of a QSO as the tables stand.
  void showInfo(const QsoRecord& q) {
    drawMultiplierInfo(screen, frameColour, false, multiplierInfo(multipliers, settings, ruleSwitches, q));
  }
  // The status as the logger draws it with the configured speed and side tone.
  void drawStatusTable() {
    drawStatus(screen, StatusHeader{settings.tone, settings.wpm, true}, rates, statistics, multipliers);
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
    nodes.emplace_back();
    storeNode(nodes.back(), q);
    return nodes.back().qso;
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
