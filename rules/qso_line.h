// How one QSO is laid out on a screen line: the columns the entry line and the log window share, and
// the report as both show it.
#pragma once

#include <string>

#include "base/qso_record.h"

namespace tarn {

// The columns of the items; `exchangeWidth` 9, or 5 with serials.
struct EntryLayout {
  int serial, time, call, report, exchange, exchangeWidth, band, mode, power, points;
};
EntryLayout entryLayout(bool serials);

// The report as shown: "599" on CW, " 59" otherwise.
std::string reportText(int rst, Mode mode);

}  // namespace tarn
