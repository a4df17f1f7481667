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
  return CheckView{t.wait, frameColour(t), t.settings, t.ruleSwitches, t.multipliers,
                   t.log.nodes, t.parts.station ? t.parts.station->otherPositions() : nullptr};
}

MultiplierList& shownMultipliers(Tarn& t) {
  MultiplierList* station = t.parts.station ? t.parts.station->multipliers() : nullptr;
  return station ? *station : t.multipliers;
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

namespace {

DupeFinding findingOf(const DupeCheckResult& r) { return DupeFinding{r.duplicate, r.previous}; }

}  // namespace

DupeFinding ListRules::checkDuplicate(const QsoRecord& q) {
  return findingOf(tarn::checkDuplicate(t_.dupes.index, t_.log.nodes, q, modeRule(t_), t_.settings.countHigh));
}

DupeFinding ListRules::checkDuplicateInEdit(const QsoRecord& q, std::optional<std::size_t> editedRecord) {
  return findingOf(tarn::checkDuplicateInEdit(t_.dupes.index, t_.log.nodes, q, editedRecord, modeRule(t_)));
}

std::optional<std::string> ListRules::exchangeWorkedElsewhere(const QsoRecord& q) {
  const DupeCheckResult r =
      tarn::checkDuplicate(t_.dupes.index, t_.log.nodes, q, modeRule(t_), t_.settings.countHigh);
  if (!r.workedOtherBand) return std::nullopt;
  std::string ex = earlierExchange(t_.dupes.index, t_.log.nodes, q);
  if (ex.empty()) return std::nullopt;
  return ex;
}

int ListRules::points(Band band, Mode mode) { return tablePoints(t_.settings, band, mode); }

Booking ListRules::book(QsoRecord& q) {
  // The QSO becomes the next node of the log.
  bookMultiplier(t_.bookings, t_.multipliers, t_.settings, t_.ruleSwitches, t_.log.nodes.size(), q);
  recordRate(t_.rates, t_.log.nodes.size(), secondsOfDay(t_));
  Booking booking;
  booking.info = multiplierInfo(q);
  std::optional<std::size_t> partner;
  if (t_.settings.countHigh)
    partner = tarn::checkDuplicate(t_.dupes.index, t_.log.nodes, q, modeRule(t_), true).countHighPartner;
  QsoRecord* other = partner ? &t_.log.nodes[*partner].qso : nullptr;
  const int partnerPoints = other != nullptr ? other->points : 0;
  countQso(t_.statistics, t_.settings, q, other);
  if (other != nullptr && other->points != partnerPoints) booking.settled.push_back(*partner);
  booking.newMultiplier = q.newMulti != 0;
  booking.points = q.points;
  return booking;
}

MultiplierInfo ListRules::multiplierInfo(const QsoRecord& q) {
  const MultiplierInfo own = tarn::multiplierInfo(t_.multipliers, t_.settings, t_.ruleSwitches, q);
  // With the station network, the station's: a multiplier another position has on the band is not new.
  return t_.parts.station ? t_.parts.station->multiplierInfo(q, own) : own;
}

std::vector<std::size_t> ListRules::replayLog() {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> before;
  before.reserve(t_.log.nodes.size());
  for (const LogNode& n : t_.log.nodes) before.emplace_back(n.qso.points, n.qso.newMulti);
  recomputeStatistics(t_.statistics, t_.multipliers, t_.dupes.index, t_.log.nodes, t_.settings, t_.ruleSwitches,
                      &t_.bookings);
  std::vector<std::size_t> settled;
  std::size_t i = 0;
  for (const LogNode& n : t_.log.nodes) {
    if (before[i] != std::pair{n.qso.points, n.qso.newMulti}) settled.push_back(i);
    ++i;
  }
  return settled;
}

std::optional<std::vector<std::size_t>> ListRules::rebookChanged(std::size_t k, const QsoRecord& was) {
  const LogFigures figures{t_.statistics, t_.multipliers, t_.bookings, t_.dupes.index,
                           t_.log.nodes,  t_.settings,    t_.ruleSwitches};
  std::vector<std::size_t> settled;
  if (!rebookChangedQso(figures, k, was, settled)) return std::nullopt;
  return settled;
}

void ListRules::qsoDeleted(std::size_t k) { rateQsoDeleted(t_.rates, k); }

void ListRules::qsoInserted(std::size_t k, const QsoRecord& q) { rateQsoInserted(t_.rates, k, q.time); }

void StatusScreen::drawFixedScreen() {
  tarn::drawFixedScreen(*t_.screen, frameColour(t_), serialsOn(t_));
  t_.parts.sending->drawKeyLabels();
  drawStatus();
}

void StatusScreen::drawStatus() {
  // The keyer's speed and side tone as configured; the keyer's live values once it reports them.
  StatusHeader header{t_.settings.tone, t_.settings.wpm, t_.entry.insertMode};
  t_.parts.sending->shownSpeed(header.sideTone, header.wpm);
  // With the station network, the station's QSOs, multipliers and rates.
  const Statistics* stats = t_.parts.station ? t_.parts.station->statistics() : nullptr;
  const RateHistory* rates = t_.parts.station ? t_.parts.station->rates() : nullptr;
  tarn::drawStatus(*t_.screen, header, rates ? *rates : t_.rates, stats ? *stats : t_.statistics,
                   shownMultipliers(t_));
}

void StatusScreen::drawLogWindow() {
  tarn::drawLogWindow(*t_.screen, t_.log.nodes, serialsOn(t_), t_.settings.oldPower);
  t_.logging.entryRow = 21;
}

void StatusScreen::drawQsoLine(const QsoRecord& q, int row, bool highlighted) {
  tarn::drawQsoLine(*t_.screen, q, row, highlighted, serialsOn(t_), t_.settings.oldPower);
}
void StatusScreen::drawTitleLine() { tarn::drawTitleLine(*t_.screen); }

void StatusScreen::reportDuplicate(const QsoRecord& q, const DupeFinding& found) {
  DupeReport report{found.previous, t_.logging.entryRow, t_.logging.editMode, nullptr};
  // Not in the own log: another position's QSO made it a duplicate.
  if (!found.previous && t_.parts.station)
    if (std::optional<std::string> at = t_.parts.station->workedAt(q)) report.workedAt = std::move(*at);
  if (!t_.commandLine.noDupeBeep) report.beep = t_.dupes.beep;
  tarn::reportDuplicate(checkView(t_), q, report);
}

void StatusScreen::showMultiplierInfo(const MultiplierInfo& info) {
  drawMultiplierInfo(*t_.screen, frameColour(t_), serialsOn(t_), info);
}

void addCheckCommands(EntryCommands& commands) {
  addEntryCommand(commands, {key::f9, "needed window",
                             [](EntryContext& c) {
                               Tarn& t = c.tarn;
                               showNeeded({t.wait, frameColour(t), t.settings, t.ruleSwitches, shownMultipliers(t),
                                           t.log.nodes},
                                          c.qso);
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
