#include "core/contest_rules.h"

#include "core/clock.h"
#include "core/entry_line.h"
#include "core/qso_fields.h"
#include "core/tarn.h"
#include "rules/dupe_check.h"
#include "rules/multiplier_bookings.h"
#include "rules/multiplier_list.h"
#include "rules/statistics.h"
#include "rules/status_display.h"
#include "screen/keyboard.h"
#include "base/sjis.h"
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

CheckView checkView(Tarn& t) {
  return CheckView{*t.screen, t.windows, *t.keyboard, frameColour(t), t.settings, t.ruleSwitches, t.multipliers,
                   t.log.nodes};
}

void loadMultiplierListAtStart(Tarn& t, const ListFile& file) {
  TextScreen& s = *t.screen;
  t.ruleSwitches = ruleSwitchesOf(t);
  t.multipliers.freeExchange = t.commandLine.freeExchange;
  if (t.settings.undefMulti) {
    openMultiplierList(t.multipliers);  // the open list reads no file
    resetMultiplierTables(t.multipliers);
    return;
  }
  if (!file.read) {
    // Without its list the contest cannot be scored: the program ends as a failure, and the message
    // stays on the terminal after the screen is gone.
    const std::string message = unreadableListMessage(t.settings.dat, file.problem);
    writeLine(s, message);
    pauseMs(s, 2000);
    runSteps(t.parts.lifecycle.stopDevices);
    throw ProgramEnd{1, sjisToUtf8(message)};
  }
  const MultiplierLoadReport report = loadMultiplierList(t.multipliers, file.bytes);
  resetMultiplierTables(t.multipliers);
  for (const std::string& line : report.messages) writeLine(s, line);
  pauseMs(s, 1000);
}

namespace {

bool modeRule(const Tarn& t) { return t.settings.mode; }

EntryResult partial(EntryContext& c, PartialKind kind, bool allBands) {
  showPartialCheck(checkView(c.tarn), c.qso, kind, allBands);
  return EntryResult::kContinue;
}

}  // namespace

bool ListRules::exchangeValid(const QsoRecord& q) {
  return tarn::exchangeValid(t_.multipliers, t_.settings, t_.ruleSwitches, q);
}

bool ListRules::freeExchange() { return t_.multipliers.freeExchange; }

bool ListRules::isDuplicate(const QsoRecord& q) {
  t_.dupes.result = checkDuplicate(t_.dupes.index, t_.log.nodes, q, modeRule(t_), t_.settings.countHigh);
  return t_.dupes.result.duplicate;
}

bool ListRules::isDuplicateInEdit(const QsoRecord& q, std::optional<std::size_t> editedRecord) {
  t_.dupes.result = checkDuplicateInEdit(t_.dupes.index, t_.log.nodes, q, editedRecord, modeRule(t_));
  return t_.dupes.result.duplicate;
}

void ListRules::reportDuplicate(const QsoRecord& q) {
  DupeReport report{t_.dupes.result.previous, t_.logging.entryRow, t_.logging.editMode, nullptr};
  if (!t_.commandLine.noDupeBeep) report.beep = t_.dupes.beep;
  tarn::reportDuplicate(checkView(t_), q, report);
}

std::optional<std::string> ListRules::exchangeWorkedElsewhere(const QsoRecord& q) {
  t_.dupes.result = checkDuplicate(t_.dupes.index, t_.log.nodes, q, modeRule(t_), t_.settings.countHigh);
  if (!t_.dupes.result.workedOtherBand) return std::nullopt;
  std::string ex = earlierExchange(t_.dupes.index, t_.log.nodes, q);
  if (ex.empty()) return std::nullopt;
  return ex;
}

int ListRules::points(Band band, Mode mode) { return tablePoints(t_.settings, band, mode); }

void ListRules::book(QsoRecord& q) {
  // The QSO becomes the next node of the log.
  bookMultiplier(t_.bookings, t_.multipliers, t_.settings, t_.ruleSwitches, t_.log.nodes.size(), q);
  recordRate(t_.rates, t_.log.nodes.size(), secondsOfDay(t_));
  showMultiplierInfo(checkView(t_), q);
  QsoRecord* partner = nullptr;
  if (t_.settings.countHigh) {
    // The partner of this very QSO, whatever was checked last.
    t_.dupes.result = checkDuplicate(t_.dupes.index, t_.log.nodes, q, modeRule(t_), true);
    if (t_.dupes.result.countHighPartner) partner = &t_.log.nodes[*t_.dupes.result.countHighPartner].qso;
  }
  countQso(t_.statistics, t_.settings, q, partner);
}

void ListRules::replayLog() {
  recomputeStatistics(t_.statistics, t_.multipliers, t_.dupes.index, t_.log.nodes, t_.settings, t_.ruleSwitches,
                      &t_.bookings);
}

bool ListRules::rebookChanged(std::size_t k, const QsoRecord& was, std::vector<std::size_t>& settled) {
  const LogFigures figures{t_.statistics, t_.multipliers, t_.bookings, t_.dupes.index,
                           t_.log.nodes,  t_.settings,    t_.ruleSwitches};
  return rebookChangedQso(figures, k, was, settled);
}

void ListRules::qsoDeleted(std::size_t k) { rateQsoDeleted(t_.rates, k); }

void ListRules::qsoInserted(std::size_t k, const QsoRecord& q) { rateQsoInserted(t_.rates, k, q.time); }

void StatusScreen::drawFixedScreen() {
  tarn::drawFixedScreen(*t_.screen, frameColour(t_), serialsOn(t_));
  if (t_.parts.sending) t_.parts.sending->drawKeyLabels();
  drawStatus();
}

void StatusScreen::drawStatus() {
  // The keyer's speed and side tone as configured; the keyer's live values once it reports them.
  StatusHeader header{t_.settings.tone, t_.settings.wpm, t_.entry.insertMode};
  if (t_.parts.sending) t_.parts.sending->shownSpeed(header.sideTone, header.wpm);
  tarn::drawStatus(*t_.screen, header, t_.rates, t_.statistics, t_.multipliers);
}

void StatusScreen::drawLogWindow() {
  tarn::drawLogWindow(*t_.screen, t_.log.nodes, serialsOn(t_), t_.settings.oldPower);
  t_.logging.entryRow = 21;
}

void StatusScreen::drawQsoLine(const QsoRecord& q, int row, bool highlighted) {
  tarn::drawQsoLine(*t_.screen, q, row, highlighted, serialsOn(t_), t_.settings.oldPower);
}
void StatusScreen::drawTitleLine() { tarn::drawTitleLine(*t_.screen); }

void addCheckCommands(EntryCommands& commands) {
  addEntryCommand(commands, {key::f9, "needed window",
                             [](EntryContext& c) {
                               showNeeded(checkView(c.tarn), c.qso);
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
