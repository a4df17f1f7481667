// The ADIF 3 log (.ADI): a header, then one record per QSO with the fields
// CALL, QSO_DATE, TIME_ON (UTC), BAND, MODE, RST_SENT, RST_RCVD, STX_STRING, SRX_STRING, and where
// known STATION_CALLSIGN, OPERATOR, COMMENT (the memo) and CONTEST_ID.
//
// Every field is <NAME:length>data with the length in bytes of the data. Text is UTF-8: a memo in
// Japanese is converted from Shift-JIS and its length counts its UTF-8 bytes. CONTEST_ID is written
// only for a contest the ADIF contest enumeration names.
#pragma once

#include <string>
#include <string_view>

#include "txtlog/export_qsos.h"
#include "txtlog/run_settings.h"
#include "txtlog/summary_file.h"

namespace tarn {

struct AdifHeader {
  std::string logName;       // shown in the header's free text (plain ASCII, "?" for other bytes)
  std::string createdUtc;    // "YYYYMMDD HHMMSS"
};

// The ADIF band of a band index ("40m", "70cm"), empty outside the tables.
std::string_view adifBand(int band);

std::string adifLog(const SummaryFile& summary, const OperatorTable& operators, const ExportLog& log,
                    const AdifHeader& header);

}  // namespace tarn
