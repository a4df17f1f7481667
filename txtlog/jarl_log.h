// The JARL electronic log, summary sheet version R2.1: the summary sheet as a block of tags, then
// the log sheet with one line per QSO in JST (Shift-JIS, CR LF).
//
//   <SUMMARYSHEET VERSION=R2.1> ... <TOTALSCORE>n</TOTALSCORE> ... </SUMMARYSHEET>
//   <LOGSHEET TYPE=tarn>
//   DATE(JST) TIME BAND MODE CALLSIGN SENTNo RCVNo Multi PTS
//   2026-08-01 21:05 7 CW JA1ABC 599 100110H 599 100110M 100110 1
//   #CHECKLOG
//   (the QSOs not claimed: flagged for a check, or on a WARC band)
//   </LOGSHEET>
//
// The summary sheet's tags come from the summary file, TOTALSCORE from the claimed QSOs. A tag
// value cannot end its tag early: "<" and ">" in a value are written as their full-width forms.
#pragma once

#include <string>
#include <vector>

#include "txtlog/export_qsos.h"
#include "txtlog/summary_file.h"

namespace tarn {

// The summary sheet at once, then the log sheet's claimed QSOs, the check log and its end.
class JarlWriter final : public ExportWriter {
 public:
  JarlWriter(const SummaryFile& summary, const ScoreSheet& claimed, TextOut out);
  void qso(const ExportQso& e) override;  // the claimed ones
  bool wantsCheckLog() const override { return true; }
  void beginCheckLog() override;
  void checkLogQso(const ExportQso& e) override;
  void end() override;
  const std::vector<std::string>& missingTags() const { return missingTags_; }  // required, not given

 private:
  void line(const ExportQso& e);
  TextOut out_;
  std::string line_;
  std::vector<std::string> missingTags_;
};

}  // namespace tarn
