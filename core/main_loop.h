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

// Steps 2..8 of a turn: a fresh QSO on the entry line.
void prepareQso(Tarn& t);
// The entry cycle: returns when the QSO is complete, valid and not a duplicate.
void entryCycle(Tarn& t, QsoRecord& q);
// Steps 10..22: books the completed currentQso (written and synced before it returns).
void bookQso(Tarn& t);
// Runs turns until the program ends (ProgramEnd is thrown by the exit; "@" calls end with 0).
int runMainLoop(Tarn& t);

}  // namespace tarn
