// The ADIF 3 logs: the .ADI (tagged text) and the .ADX (ADIF's XML form), a header, then one record
// per QSO with the fields CALL, QSO_DATE, TIME_ON (UTC), BAND, MODE, RST_SENT, RST_RCVD, STX_STRING,
// SRX_STRING, and where known STATION_CALLSIGN, OPERATOR, the memo and CONTEST_ID.
//
// On a station's log every QSO carries the position that logged it in tarn's own field POSITION
// (APP_TARN_POSITION; in the .ADX an APP element of PROGRAMID tarn), and OPERATOR only on the own
// position's QSOs: the operator list is the position's own and does not name another's operators.
//
// Every field of the .ADI is <NAME:length>data with data of printable ASCII only (ADIF's String), so
// a reader that counts characters and one that counts bytes read the same. A memo in ASCII is
// COMMENT in both files; a memo that is not (Japanese) is left out of the .ADI and is COMMENT_INTL,
// in UTF-8, in the .ADX, whose International String fields may hold it. CONTEST_ID is written only for
// a contest the ADIF contest enumeration names.
#pragma once

#include <array>
#include <cstddef>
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

// The .ADI (xml false) or the .ADX (xml true).
class AdifWriter final : public ExportWriter {
 public:
  AdifWriter(const SummaryFile& summary, const OperatorTable& operators, const AdifHeader& header, bool xml,
             TextOut out, const QsoPositions* positions = nullptr);
  void qso(const ExportQso& e) override;
  bool wantsMultipliers() const override { return false; }
  void end() override;
  // Memos not in ASCII: left out of the .ADI, COMMENT_INTL in the .ADX.
  std::size_t internationalMemos() const { return internationalMemos_; }

 private:
  void field(std::string_view name, std::string_view data);
  const OperatorTable& operators_;
  const QsoPositions* positions_;  // of a station's log, else null
  bool xml_;
  TextOut out_;
  std::string stationField_;
  std::string contestField_;
  std::array<std::string, 16> bandFields_;
  std::array<std::string, 4> modeFields_;
  std::array<std::string, 4> sentReportFields_;
  std::string record_;
  std::string text_;
  std::size_t internationalMemos_ = 0;
};

}  // namespace tarn
