// The Cabrillo 3.0 log: header lines from the summary file and the run, then one QSO: line per
// claimed QSO and one X-QSO: line per QSO not claimed (flagged for a check, or on a WARC band),
// times in UTC, ASCII text with CR LF.
//
//   QSO:  7000 CW 2026-08-01 1205 JA1ZZZ        599 100110H    JA1ABC        599 100110M
//
// The frequency is the band's edge in kHz (1800, 3500, ... 28000) and above 30 MHz the band's name
// (50, 144, 432, 1.2G, 2.3G, 5.7G, 10G). A header value that is not plain ASCII (a name written in
// Japanese) is left out and reported; other bytes outside ASCII in a QSO line become "?".
//
// On a station's log of a category of several transmitters (CATEGORY-TRANSMITTER TWO, LIMITED or
// UNLIMITED) each QSO line ends in the transmitter column: the number of the position that logged it
// (the positions in name order from 0).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "txtlog/export_qsos.h"
#include "txtlog/run_settings.h"
#include "txtlog/summary_file.h"

namespace tarn {

// The header at once, then a QSO: or X-QSO: line per QSO and END-OF-LOG: at the end.
class CabrilloWriter final : public ExportWriter {
 public:
  CabrilloWriter(const SummaryFile& summary, const OperatorTable& operators, const ScoreSheet& claimed, TextOut out,
                 const QsoPositions* positions = nullptr);
  void qso(const ExportQso& e) override;
  void end() override;
  const std::vector<std::string>& missingTags() const { return missingTags_; }  // header lines not given
  const std::vector<std::string>& notAscii() const { return notAscii_; }  // left out, not ASCII

 private:
  TextOut out_;
  std::string myCall_;
  const QsoPositions* transmitters_ = nullptr;  // set when the lines carry the transmitter column
  std::string line_;
  std::vector<std::string> missingTags_;
  std::vector<std::string> notAscii_;
};

// The Cabrillo frequency field of a band index ("7000", "1.2G"), "?" outside the tables.
std::string_view cabrilloFrequency(int band);

}  // namespace tarn
