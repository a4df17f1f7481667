#include "tools/tool_keys.h"

#include <optional>

#include "core/entry_line.h"
#include "core/tarn.h"
#include "tools/qso_graph.h"
#include "tools/score_summary.h"

namespace tarn {

namespace {

void multiplierStatus(Tarn& t, ToolsState& state, const QsoRecord& qso) {
  const MultiplierView view{bandOf(qso), t.logging.contestVariant, t.commandLine.reverseHighlight};
  // With the station network, the station's multipliers.
  const MultiplierList* station = t.parts.station ? t.parts.station->multipliers() : nullptr;
  showMultiplierStatus(t.wait, state.multiplierStatus, station ? *station : t.multipliers, view,
                       t.logging.editMode);
}

// A tool window's row: with a TAB message pending and the keyer sending, the repeat check runs before
// the window opens (a duplicate gets its report and the call is cleared), and the call field ends as
// that check ends it once the window has closed.
void addToolWindow(EntryCommands& commands, EntryCommand row) {
  if (row.call) row.call = [window = std::move(row.call)](EntryContext& c) {
    const std::optional<EntryResult> tab = runPendingWork(c, PendingMoment::kBeforeToolWindow);
    const EntryResult r = window(c);
    return tab.value_or(r);
  };
  addEntryCommand(commands, std::move(row));
}

}  // namespace

void addToolCommands(EntryCommands& commands, ToolsState& state) {
  addToolWindow(commands, {key::grphI, "Info window: QSOs, multipliers and score by band",
                             [](EntryContext& c) {
                               Tarn& t = c.tarn;
                               // With the station network, the station's figures and claim.
                               StationQsos* station = t.parts.station;
                               const Statistics* stats = station ? station->statistics() : nullptr;
                               MultiplierList* list = station ? station->multipliers() : nullptr;
                               std::optional<ScoreSheet> claimed = station ? station->claimedScore() : std::nullopt;
                               if (!stats || !list || !claimed) {
                                 stats = &t.statistics;
                                 list = &t.multipliers;
                                 claimed = claimedScoreSheet(t.log.nodes, t.multipliers, t.settings, t.ruleSwitches);
                               }
                               showScoreSummary(t.wait, *stats, *list, *claimed, t.logging.editMode);
                               return EntryResult::kContinue;
                             },
                             sameInBothFields});
  addToolWindow(commands, {key::grphZ, "multiplier status window",
                             [&state](EntryContext& c) {
                               multiplierStatus(c.tarn, state, c.qso);
                               return EntryResult::kContinue;
                             },
                             sameInBothFields});
  auto help = [&state](EntryContext& c) {
    showHelp(c.tarn.wait, state.help, c.tarn.logging.editMode);
    return EntryResult::kContinue;
  };
  for (KeyCode k : {key::h, key::grphH, key::help}) addToolWindow(commands, {k, "command help", help, sameInBothFields});
  addToolWindow(commands, {key::grphG, "QSO graph",
                             [](EntryContext& c) {
                               Tarn& t = c.tarn;
                               showQsoGraph(t.wait, t.log.nodes, t.settings.start,
                                            t.logging.editMode);
                               return EntryResult::kContinue;
                             },
                             sameInBothFields});
  if (state.freeMemory != nullptr && state.bytesPerQso) {
    auto gauge = [&state](EntryContext& c) {
      Tarn& t = c.tarn;
      showMemoryGauge(t.wait, *state.freeMemory, state.bytesPerQso(), t.logging.editMode);
      return EntryResult::kContinue;
    };
    for (KeyCode k : {key::grphL, key::grphM}) addToolWindow(commands, {k, "free memory", gauge, sameInBothFields});
  }
  if (state.readSubScreen) {
    addToolWindow(commands, {key::underscore, "sub-screen",
                               [&state](EntryContext& c) {
                                 showSubScreen(c.tarn.wait, state.subScreen, c.tarn.settings.sub,
                                               state.readSubScreen);
                                 return EntryResult::kContinue;
                               },
                               sameInBothFields});
  }
  auto superCheck = [&state](EntryContext& c) {
    Tarn& t = c.tarn;
    showSuperCheck(t.wait, state.scp, c.qso, t.logging.editMode);
    return EntryResult::kContinue;
  };
  for (KeyCode k : {key::nfer, key::caret, key::grphU, key::ctrlF10})
    addToolWindow(commands, {k, "super check partial window", superCheck, sameInBothFields});
  addToolWindow(commands, {key::grphO, "operator list: choose the operator",
                             [&state](EntryContext& c) {
                               Tarn& t = c.tarn;
                               showOperatorWindow(t.wait, state.operators, c.qso,
                                                  t.logging.editMode);
                               return EntryResult::kContinue;
                             },
                             sameInBothFields});
  addToolWindow(commands, {key::grphN, "memo of this QSO",
                             [](EntryContext& c) {
                               Tarn& t = c.tarn;
                               editMemo(t.wait, t.log, c.qso, t.logging.editMode);
                               return EntryResult::kContinue;
                             },
                             sameInBothFields});
  addToolWindow(commands, {key::grphS, "scratch sheet",
                             [&state](EntryContext& c) {
                               Tarn& t = c.tarn;
                               const std::string frequency =
                                   state.rigFrequency ? scratchFrequency(state.rigFrequency()) : std::string();
                               showScratchSheet(t.wait, state.scratch, c.qso,
                                                t.logging.editMode, frequency);
                               return EntryResult::kContinue;
                             },
                             sameInBothFields});
  if (state.stationView) {
    addToolWindow(commands, {key::grphA, "station window: every position at a glance",
                               [&state](EntryContext& c) {
                                 showStationWindow(c.tarn.wait, state.stationView, c.tarn.logging.editMode);
                                 return EntryResult::kContinue;
                               },
                               sameInBothFields});
  }
  if (state.sendTalk) {
    addToolWindow(commands, {key::grphQ, "talk to the station's positions",
                               [&state](EntryContext& c) {
                                 Tarn& t = c.tarn;
                                 const std::optional<std::string> text = askTalkLine(t.wait, t.logging.editMode);
                                 if (!text) return EntryResult::kContinue;
                                 const std::string problem = state.sendTalk(*text);
                                 if (!problem.empty()) raiseNotice(t.wait, "Talk", problem);
                                 return EntryResult::kContinue;
                               },
                               sameInBothFields});
  }
  if (state.superCheckPanel != nullptr) {
    auto panel = [&state](EntryContext& c) {
      Tarn& t = c.tarn;
      if (t.logging.editMode) return EntryResult::kContinue;
      state.superCheckPanel->toggle(c.qso);
      // What the closed panel covered: the log window (the check call panel draws itself again).
      if (!state.superCheckPanel->open) t.parts.display->drawLogWindow();
      return EntryResult::kContinue;
    };
    for (KeyCode k : {key::shiftNfer, key::grphE}) addEntryCommand(commands, {k, "super check panel (SuperCheck2)", panel, sameInBothFields});
  }
  if (state.checkCallPanel != nullptr) {
    addEntryCommand(commands, {key::grphP, "check call panel (CheckCall)",
                               [&state](EntryContext& c) {
                                 Tarn& t = c.tarn;
                                 if (t.logging.editMode) return EntryResult::kContinue;
                                 state.checkCallPanel->toggle(c.qso);
                                 if (!state.checkCallPanel->open) {
                                   t.parts.display->drawStatus();
                                   t.parts.display->drawLogWindow();
                                 }
                                 return EntryResult::kContinue;
                               },
                               sameInBothFields});
  }
}

void ToolMenus::multiplierStatus() { tarn::multiplierStatus(t_, state_, t_.logging.currentQso); }

bool ToolMenus::stationWindowOffered() const { return state_.stationView && state_.sendTalk && stationMenuEntry; }

void ToolMenus::stationWindow() {
  if (state_.stationView) showStationWindow(t_.wait, state_.stationView, t_.logging.editMode);
}

void ToolMenus::memo(QsoRecord& qso) { editMemo(t_.wait, t_.log, qso, t_.logging.editMode); }

}  // namespace tarn
