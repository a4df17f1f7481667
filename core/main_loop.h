// The main loop: one turn per logged QSO, and the per-QSO entry cycle inside it.
#pragma once

#include "core/tarn.h"

namespace tarn {

// Time stamping ("t", the start of each QSO, the completed call): the clock, or the manual time.
void stampTime(Tarn& t, QsoRecord& q);
// CTRL V (and "-TI" before each QSO): the time typed in place on the entry line.
void askTimeInPlace(Tarn& t, QsoRecord& q);
// Defaults of a fresh currentQso when the log is empty.
void freshQsoDefaults(Tarn& t);
// The serial counter selected by SERIAL for a band (0 when serials are off).
int& serialCounter(Tarn& t, int band);
bool serialsOn(const Tarn& t);
// Points of band and mode: the contest rules', or without them the first point table.
int qsoPoints(Tarn& t, int band, int mode);
// The first point table's entry (1 on the WARC bands, which have no row).
int tablePoints(const Settings& s, int band, int mode);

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
