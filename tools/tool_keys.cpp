#include "tools/tool_keys.h"

#include "core/entry_line.h"
#include "core/tarn.h"
#include "tools/score_summary.h"

namespace tarn {

namespace {

void multiplierStatus(Tarn& t, ToolsState& state, const QsoRecord& qso) {
  const MultiplierView view{qso.band, t.logging.contestVariant, t.commandLine.reverseHighlight};
  showMultiplierStatus(*t.screen, t.windows, *t.keyboard, state.multiplierStatus, t.multipliers, view,
                       t.logging.editMode);
}

}  // namespace

void addToolCommands(EntryCommands& commands, ToolsState& state) {
  addEntryCommand(commands, {key::grphI, "Info window: QSOs, multipliers and score by band",
                             [](EntryContext& c) {
                               Tarn& t = c.tarn;
                               showScoreSummary(*t.screen, t.windows, *t.keyboard, t.statistics, t.multipliers,
                                                t.logging.editMode);
                               return EntryResult::kContinue;
                             },
                             sameInBothFields});
  addEntryCommand(commands, {key::grphZ, "multiplier status window",
                             [&state](EntryContext& c) {
                               multiplierStatus(c.tarn, state, c.qso);
                               return EntryResult::kContinue;
                             },
                             sameInBothFields});
}

void ToolMenus::multiplierStatus() { tarn::multiplierStatus(t_, state_, t_.logging.currentQso); }

}  // namespace tarn
