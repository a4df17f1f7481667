// The "Info" window: the score at a glance. Per band 1.9 MHz .. 10 GHz the QSOs, the phone QSOs (SSB,
// FM and AM, shown under "SSB"), the CW QSOs and the multipliers; then the totals, the score (total
// multipliers times total points), beside it the score the submitted logs claim (without the QSOs
// flagged with "#"), and four ratios. Read only: it shows the statistics and the multiplier counts and
// changes nothing.
#pragma once

#include <string>

#include "rules/statistics.h"
#include "rules/multiplier_list.h"
#include "screen/keyboard.h"
#include "screen/wait.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {

// A ratio written with `decimals` decimals, right-aligned in at least `width` characters; " -" when
// the divisor is 0.
std::string ratioText(double numerator, double divisor, int decimals, int width);

// Draws the window's contents into the console window (the inside of the "Info" window).
void drawScoreSummary(TextScreen& screen, const Statistics& stats, const MultiplierList& list,
                      const ScoreSheet& claimed);

// The "Info" window: opens, draws, waits for a key, closes. From edit mode reverse video is on again
// afterwards.
void showScoreSummary(Wait& wait, const Statistics& stats,
                      const MultiplierList& list, const ScoreSheet& claimed, bool editMode);

}  // namespace tarn
