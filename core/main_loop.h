// The main loop: one turn per logged QSO, and the per-QSO entry cycle inside it.
#pragma once

#include "core/tarn.h"

namespace tarn {

// The start of a turn: a fresh QSO on the entry line (points, blank call and exchange, report 59,
// serial, time stamp, CQ flag) and the indicators drawn.
void prepareQso(Tarn& t);
// The entry cycle: returns when the QSO is complete, valid and not a duplicate.
void entryCycle(Tarn& t, QsoRecord& q);
// The end of a turn: books the completed currentQso with the contest rules, appends it to the log
// (written and synced before it returns), draws it and the status, and makes the backup copy every
// SAVE QSOs.
void bookQso(Tarn& t);
// Runs turns until the program ends (ProgramEnd is thrown by the exit; "@" calls end with 0).
int runMainLoop(Tarn& t);

}  // namespace tarn
