// Plugs the contest rules and the checks into the logger.
//
// installRuleHooks sets the entry cycle's and the main loop's hooks (exchange validity, duplicate
// check and DUPE report, the exchange of a station worked on another band, multiplier booking, rate,
// "Multipliers Info", count QSO, status table), the start-up steps (multiplier list, replay of the
// log, fixed screen, log window) and the entry-line keys f9, f10, SHIFT f10, "@" and SHIFT "@".
// Hooks another module set before are kept and run first where both apply (the data-file step).
#pragma once

#include "rules/exchange_rules.h"

namespace tarn {

struct Tarn;
class Audio;

void installRuleHooks(Tarn& t);
// The duplicate beep through the sound device; nullptr leaves it silent.
void useDupeBeepAudio(Tarn& t, Audio* audio);
// The switches -NC, -NP, -FD and -6D as the command line left them.
RuleSwitches ruleSwitchesOf(const Tarn& t);
// Start-up: reads the multiplier list and shows what was read; an unreadable list ends the program
// (exit code 0) after its message.
void loadMultiplierListAtStart(Tarn& t);
// Seconds since midnight of the clock (the rate ring's time).
int secondsOfDay(Tarn& t);

}  // namespace tarn
