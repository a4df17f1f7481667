// The keyer's part of the configuration: speed, weight, side tone, paddle sense, PTT control and
// times, CQ loop pauses and count. Applied after the configuration file and again after the
// command line.
#pragma once

#include "config/settings.h"
#include "cw/keyer.h"

namespace tarn {

// WEIGHT first, then WPM (so the weight takes effect), TONE, REVERSE (dot and dash swapped when
// set), PTTDELAY (PTT control and lead time), PTTHOLD, LOOP, VLOOP and CQMAX.
void applyKeyerSettings(KeyerState& k, const Settings& s);

}  // namespace tarn
