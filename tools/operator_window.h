// The operators of a multi-operator station (tarn.op, base/operator_list.h): the window that picks
// the operator of the QSO (GRPH O), which also sets the QSO's power, and the operator and CQ
// indicators on the top line of the screen.
//
// The window shows up to 22 operators at a time and scrolls by one when the cursor passes its first
// or last row; ESC leaves the QSO as it was. Without an operator list the window never opens and the
// top line shows no operator.
#pragma once

#include "base/operator_list.h"
#include "base/qso_record.h"
#include "core/logger_parts.h"
#include "screen/keyboard.h"
#include "screen/wait.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {

// The window for the QSO; true when an operator was chosen (operatorNo and power set).
bool showOperatorWindow(Wait& wait, const OperatorTable& table,
                        QsoRecord& qso, bool editMode);

// Row 1: columns 2..22 blanked, the name of the QSO's operator (2 and up) from column 2, then "CQ"
// (or blanks) at column 11 for the QSO's CQ flag, in red.
void showOperator(TextScreen& screen, const OperatorTable& table, const QsoRecord& qso);

// The top line drawn for the QSO whose field of the entry line waits, as an overlay of the wait after
// each of its steps (with an operator list; nothing while no field waits).
struct OperatorIndicator final : Panel {
  OperatorIndicator(TextScreen& screen, const OperatorTable& table) : screen_(screen), table_(table) {}
  void qsoLogged(const QsoRecord&) override {}
  void drawFor(const QsoRecord* editing) {
    if (editing && table_.count > 0) showOperator(screen_, table_, *editing);
  }
  // Edit mode showed the operator of the QSOs it changed: the entry line's QSO's comes back.
  void editModeLeft(const QsoRecord& current) override { drawFor(&current); }

 private:
  TextScreen& screen_;
  const OperatorTable& table_;
};

}  // namespace tarn
