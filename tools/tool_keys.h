// The entry-line keys of the operator tools, and what the tools keep for the whole run.
//
// Bound here: GRPH I (the "Info" window), GRPH Z and the main menu's multiplier status entry (the
// multiplier status window for the band of the QSO on the entry line, or of the QSO edited in edit
// mode); "h", GRPH H and HELP (the command help); GRPH G (the QSO graph); GRPH L and GRPH M (the
// memory gauge); "_" (the sub-screen); NFER, "^", GRPH U and CTRL f10 (the super check window);
// SHIFT NFER and GRPH E (the SuperCheck2 panel) and GRPH P (the CheckCall panel), outside edit mode,
// bound when app/ gives the panels; GRPH O (the operator window, nothing without an operator
// list); GRPH N and the main menu's memo entry (the memo editor); GRPH S (the scratch sheet); GRPH A
// and the main menu's station entry (the station window), GRPH Q (a talk line to the station's other
// positions), bound when app/ gives them. The state lives as long as the logger (app/ owns it); the
// keys reach it by reference.
#pragma once

#include <functional>

#include "core/logger_parts.h"
#include "tools/help_viewer.h"
#include "tools/memory_gauge.h"
#include "tools/multiplier_status.h"
#include "tools/sub_screen.h"
#include "tools/super_check.h"
#include "tools/check_call.h"
#include "tools/operator_window.h"
#include "tools/memo_editor.h"
#include "tools/station_window.h"

namespace tarn {

struct Tarn;
struct EntryCommands;

struct ToolsState {
  MultiplierStatusState multiplierStatus;
  HelpState help;
  SubScreenState subScreen;
  FreeMemory* freeMemory = nullptr;   // the host's; GRPH L and GRPH M are bound only with it and
  std::function<double()> bytesPerQso;  // what one more QSO takes in every structure holding it
  SubScreenReader readSubScreen;       // the host's files; "_" is bound only with it
  ScpList scp;                         // the super check partial list, loaded at start-up
  SuperCheckPanel* superCheckPanel = nullptr;  // the panels (app/ owns them, on t.parts.panels)
  CheckCallPanel* checkCallPanel = nullptr;
  OperatorTable operators = emptyOperatorTable();   // tarn.op, loaded at start-up
  ScratchSheet scratch;                // the scratch sheet, for this run only
  // The rig's frequency in Hz, 0 while no rig answers (app/ gives it with RIG; empty: no rig).
  std::function<std::int64_t()> rigFrequency;
  // The station window's view and the talk line's sending (app/ gives them; without the station
  // network the view is this position alone and nothing is sent). GRPH A and GRPH Q are bound only
  // with them.
  std::function<StationView()> stationView;
  std::function<std::string(const std::string& text)> sendTalk;  // "" sent, else why not
};

void addToolCommands(EntryCommands& commands, ToolsState& state);

// The main menu's tool entries.
class ToolMenus final : public OperatorTools {
 public:
  ToolMenus(Tarn& t, ToolsState& state) : t_(t), state_(state) {}
  void multiplierStatus() override;
  void memo(QsoRecord& qso) override;
  bool stationWindowOffered() const override;
  void stationWindow() override;
  bool stationMenuEntry = false;  // the main menu offers the station window (with the station network)

 private:
  Tarn& t_;
  ToolsState& state_;
};

}  // namespace tarn
