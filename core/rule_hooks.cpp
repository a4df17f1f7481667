#include "core/rule_hooks.h"

#include "core/dupe_check.h"
#include "core/entry_line.h"
#include "core/startup.h"
#include "core/statistics.h"
#include "core/status_display.h"
#include "core/tarn.h"
#include "device/audio.h"
#include "device/clock.h"
#include "rules/multiplier_list.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"

namespace tarn {

RuleSwitches ruleSwitchesOf(const Tarn& t) {
  RuleSwitches sw;
  sw.multiplierCheck = !t.commandLine.multiplierCheckOff;
  sw.cutEnabled = !t.commandLine.cutDisabled;
  sw.contestVariant = t.logging.contestVariant;
  return sw;
}

int secondsOfDay(Tarn& t) {
  if (t.clock == nullptr) return 0;
  const LocalDateTime now = t.clock->localNow();
  return now.hour * 3600 + now.minute * 60 + now.second;
}

void loadMultiplierListAtStart(Tarn& t) {
  TextScreen& s = *t.screen;
  t.ruleSwitches = ruleSwitchesOf(t);
  t.multipliers.freeExchange = t.commandLine.freeExchange;
  const std::string fileName = t.settings.dat;
  const MultiplierLoadReport report = loadMultiplierList(t.multipliers, fileName, t.settings.undefMulti);
  if (!report.fileRead) {
    writeLine(s, unreadableListMessage(fileName));
    pauseMs(s, 2000);
    if (t.hooks.stopDevices) t.hooks.stopDevices(t);
    throw ProgramEnd{0};
  }
  resetMultiplierTables(t.multipliers);
  if (report.messages.empty()) return;   // the open list reads no file
  for (const std::string& line : report.messages) writeLine(s, line);
  pauseMs(s, 1000);
}

void useDupeBeepAudio(Tarn& t, Audio* audio) {
  if (audio == nullptr) {
    t.dupes.beep = nullptr;
    return;
  }
  t.dupes.beep = [audio](int hz, int ms) { audio->beep(static_cast<float>(hz), ms); };
}

namespace {

bool modeRule(const Tarn& t) { return t.settings.mode; }

EntryResult partial(EntryContext& c, PartialKind kind, bool allBands) {
  showPartialCheck(c.tarn, c.qso, kind, allBands);
  return EntryResult::kContinue;
}

}  // namespace

void installRuleHooks(Tarn& t) {
  EntryHooks& h = t.hooks;
  auto previousDataFiles = h.loadDataFiles;
  h.loadDataFiles = [previousDataFiles](Tarn& t) {
    if (previousDataFiles) previousDataFiles(t);
    loadMultiplierListAtStart(t);
  };
  h.freeExchange = [](Tarn& t) { return t.multipliers.freeExchange; };
  h.exchangeValid = [](Tarn& t, const QsoRecord& q) {
    return exchangeValid(t.multipliers, t.settings, t.ruleSwitches, q);
  };
  h.isDuplicate = [](Tarn& t, const QsoRecord& q) {
    t.dupes.result = checkDuplicate(t.dupes.index, t.log, q, modeRule(t), t.settings.countHigh);
    return t.dupes.result.duplicate;
  };
  h.reportDuplicate = [](Tarn& t, const QsoRecord& q) { reportDuplicate(t, q); };
  h.exchangeWorkedElsewhere = [](Tarn& t, const QsoRecord& q) -> std::optional<std::string> {
    t.dupes.result = checkDuplicate(t.dupes.index, t.log, q, modeRule(t), t.settings.countHigh);
    if (!t.dupes.result.workedOtherBand) return std::nullopt;
    std::string ex = earlierExchange(t.dupes.index, t.log, q);
    if (ex.empty()) return std::nullopt;
    return ex;
  };
  h.markMultiplier = [](Tarn& t, QsoRecord& q) { markMultiplier(t.multipliers, t.settings, t.ruleSwitches, q); };
  h.recordRate = [](Tarn& t, const QsoRecord&) { recordRate(t.rates, secondsOfDay(t)); };
  h.showMultiplierInfo = [](Tarn& t, const QsoRecord& q) { showMultiplierInfo(t, q); };
  h.countQso = [](Tarn& t, QsoRecord& q) {
    QsoRecord* partner = nullptr;
    if (t.settings.countHigh) {
      // The partner of this very QSO, whatever was checked last.
      t.dupes.result = checkDuplicate(t.dupes.index, t.log, q, modeRule(t), true);
      if (t.dupes.result.countHighPartner >= 0)
        partner = &t.log.nodes[static_cast<std::size_t>(t.dupes.result.countHighPartner)].qso;
    }
    countQso(t.statistics, t.settings, q, partner);
  };
  h.drawStatus = [](Tarn& t) { drawStatus(t); };
  h.replayLog = [](Tarn& t) {
    recomputeStatistics(t.statistics, t.multipliers, t.dupes.index, t.log, t.settings, t.ruleSwitches);
  };
  h.drawFixedScreen = [](Tarn& t) { drawFixedScreen(t); };
  h.drawLogWindow = [](Tarn& t) { refreshLogWindow(t); };
  h.drawQsoLine = [](Tarn& t, const QsoRecord& q, int row, bool highlighted) {
    drawQsoLine(*t.screen, q, row, highlighted, t.settings.serial != SerialMode::kOff, t.settings.oldPower);
  };
  h.drawTitleLine = [](Tarn& t) { drawTitleLine(*t.screen); };

  EntryCommands& commands = t.entryCommands;
  addEntryCommand(commands, {key::f9, "needed window",
                             [](EntryContext& c) {
                               showNeeded(c.tarn, c.qso);
                               return EntryResult::kContinue;
                             },
                             sameInBothFields});
  addEntryCommand(commands, {key::f10, "partial check, same band",
                             [](EntryContext& c) { return partial(c, PartialKind::kCall, false); },
                             [](EntryContext& c) { return partial(c, PartialKind::kExchange, false); }});
  addEntryCommand(commands, {key::shiftF10, "partial check, all bands",
                             [](EntryContext& c) { return partial(c, PartialKind::kCall, true); },
                             [](EntryContext& c) { return partial(c, PartialKind::kExchange, true); }});
  addEntryCommand(commands, {key::at, "pattern check of the call, same band",
                             [](EntryContext& c) { return partial(c, PartialKind::kPattern, false); },
                             sameInBothFields});
  addEntryCommand(commands, {key::tilde, "pattern check of the call, all bands",
                             [](EntryContext& c) { return partial(c, PartialKind::kPattern, true); },
                             sameInBothFields});
}

}  // namespace tarn
