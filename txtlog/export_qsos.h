// The QSOs of a log as the submitted logs carry them: dates in local time and UTC, reports and
// numbers as tokens, the multiplier claimed, and whether the QSO is claimed at all.
//
// A QSO the operator flagged with "#" for a later check, and a QSO on a WARC band, is not claimed:
// it goes into the check-log part of the submitted logs with no multiplier and no points. A claimed
// QSO keeps the new multiplier the logger booked on it; a multiplier the logger booked on a flagged
// QSO passes to the first claimed QSO of the same band with the same multiplier, so the claim loses
// nothing it has. The claimed score is counted from the claimed QSOs only; without flagged QSOs it
// is the logger's status table.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/qso_record.h"
#include "txtlog/qso_clock.h"
#include "txtlog/run_settings.h"
#include "base/score_sheet.h"

namespace tarn {

struct ExportQso {
  QsoRecord record;
  std::optional<CivilTime> local;  // nullopt for a damaged date
  std::optional<CivilTime> utc;
  bool claimed = false;
  std::string multiplier;          // the claimed multiplier, empty when none
  std::string call;                // one token, "-" when empty
  std::string sentReport;          // "599" in CW, "59" otherwise
  std::string receivedReport;
  std::string sentNumber;          // one token each (blanks removed), "-" when empty
  std::string receivedNumber;      // the exchange as typed; of a flagged QSO what follows the "#"
  std::optional<std::string> memo; // Shift-JIS
};

struct ExportLog {
  std::vector<ExportQso> qsos;
  ScoreSheet claimed;
};

struct ExportTime {
  std::vector<int> years;          // one per record
  int offsetMinutes = kJstOffsetMinutes;
};

// True for a QSO the operator flagged for a later check (a "#" in the exchange's first word, as the
// logger books it).
bool isFlaggedQso(const QsoRecord& q);

ExportLog prepareExport(const RunSettings& s, std::span<const QsoRecord> records, std::string_view memoBytes,
                        const ExportTime& time);

// The records of the log file's whole 56-byte records.
std::vector<QsoRecord> decodeRecords(std::string_view logBytes);

// A call or number for a plain-ASCII log: bytes outside the printable ASCII (and blanks) become "?".
std::string asciiToken(std::string_view text);
// True when every byte is printable ASCII (blanks allowed when withBlanks) and the text is not empty.
bool isPrintableAscii(std::string_view text, bool withBlanks);

// Year, month and day of a date; "%04d-%02d-%02d" style with a separator, or without one.
std::string dateText(const CivilTime& t, std::string_view separator);
// Hours and minutes, "HH:MM" with the separator or "HHMM" without.
std::string timeText(const CivilTime& t, std::string_view separator);

}  // namespace tarn
