// The QSO graph: a bar per hour of the day, the QSOs of the whole log, hours in contest order (from
// the START hour on). A row of the graph stands for 4 QSOs (scale 2), or 8 when some hour has more
// than 70 (scale 1); a bar is drawn in eighths of a row. Read only.
//
// Screen map (absolute): the axis at column 16, rows 4..21, with ticks and labels at rows 4, 9, 14
// and 19; the bar of the k-th hour at column 18 + 2k, from row 21 up; its hour below it (tens digit
// in row 22, units in row 23). A QSO stamped 2400 counts in hour 0; a time with an hour above 24 (a
// damaged record) counts nowhere. A bar taller than the 18 rows is cut at the top, where a reversed "^" marks it.
#pragma once

#include <array>

#include "rules/log_nodes.h"
#include "screen/keyboard.h"
#include "screen/wait.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {

using HourCounts = std::array<int, 24>;

HourCounts qsosPerHour(const LogNodes& log);
// 1 when some hour has more than 70 QSOs, else 2.
int graphScale(const HourCounts& counts);
// Draws axis, labels, bars and hours (the window must be open and cleared).
void drawQsoGraph(TextScreen& screen, const HourCounts& counts, int startHour);
// The "QSO Graph" window: opens, draws, waits for a key, closes. From edit mode reverse video is on
// again afterwards.
void showQsoGraph(Wait& wait, const LogNodes& log, int startHour,
                  bool editMode);

}  // namespace tarn
