// What the logger fills into a QSO by itself: its time, its serial number, its points, and the
// defaults of the first QSO of an empty log.
#pragma once

#include "core/tarn.h"

namespace tarn {

// Time stamping ("t", the start of each QSO, the completed call): the clock, or the manual time.
void stampTime(Tarn& t, QsoRecord& q);
// Defaults of a fresh currentQso when the log is empty.
void freshQsoDefaults(Tarn& t);
// The serial counter selected by SERIAL for a band (0 when serials are off).
int& serialCounter(Tarn& t, Band band);
bool serialsOn(const Tarn& t);
// Points of band and mode: the contest rules', or without them the first point table.
int qsoPoints(Tarn& t, Band band, Mode mode);
// The first point table's entry (1 on the WARC bands, which have no row).
int tablePoints(const Settings& s, Band band, Mode mode);

}  // namespace tarn
