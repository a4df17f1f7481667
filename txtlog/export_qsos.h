// The QSOs of a log as the submitted logs carry them: dates in local time and UTC, reports and
// numbers as tokens, the multiplier claimed, and whether the QSO is claimed at all.
//
// A QSO the operator flagged with "#" for a later check, and a QSO on a WARC band, is not claimed:
// it goes into the check-log part of the submitted logs with no multiplier and no points. A claimed
// QSO keeps the new multiplier the logger booked on it; a multiplier the logger booked on a flagged
// QSO passes to the first claimed QSO of the same band with the same multiplier, so the claim loses
// nothing it has. The claimed score is counted from the claimed QSOs only; without flagged QSOs it
// is the logger's status table.
//
// The submitted logs are streamed: a source gives the QSOs in log order as often as asked (the log
// and memo files of one station, or any other stream of records), a plan made in a first pass holds
// what the headers need before the first QSO line (the claim, the first QSO's year, the dates made
// real), and each writer takes one QSO at a time. Nothing grows with the log but the source.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/qso_record.h"
#include "base/score_sheet.h"
#include "txtlog/qso_clock.h"
#include "txtlog/run_settings.h"

namespace tarn {

struct ExportQso {
  QsoRecord record;
  std::size_t index = 0;           // the QSO's place in the source, from 0
  CivilTime local;                 // a date the record cannot hold is made real (DateRepair)
  CivilTime utc;
  bool claimed = false;
  std::string multiplier;          // the claimed multiplier, empty when none
  std::string call;                // one token, "-" when empty
  std::string sentReport;          // "599" in CW, "59" otherwise
  std::string receivedReport;
  std::string sentNumber;          // one token each (blanks removed), "-" when empty
  std::string receivedNumber;      // the exchange as typed; of a flagged QSO what follows the "#"
  std::optional<std::string_view> memo;  // Shift-JIS, control bytes blank; valid while the QSO is visited
};

// Which position of a station logged each QSO of a merged station log. The positions are in name
// order, so every position of the station numbers them alike; a position's place is its transmitter
// number in the submitted logs.
struct QsoPositions {
  std::vector<std::string> names;
  std::vector<std::uint16_t> of;  // per QSO of the source, by its index: its position's place in names
  std::size_t own = 0;            // the place of the position whose log this is
  std::vector<bool> duplicate;    // per QSO: a duplicate of another position's, not counted
  // The place of the QSO at `index`, -1 outside a station log.
  int at(std::size_t index) const { return index < of.size() ? of[index] : -1; }
  bool duplicateAt(std::size_t index) const { return index < duplicate.size() && duplicate[index]; }
};

// The records of a log in log order, each with its memo text when asked for (nullopt when it has
// none; the text is valid during the call); forEach may be called any number of times and gives the
// same records each time, also from several threads at once (each submitted log is written by a
// thread of its own): it changes nothing shared.
class QsoSource {
 public:
  using Visit = std::function<void(const QsoRecord&, std::optional<std::string_view> memo)>;
  virtual ~QsoSource() = default;
  virtual void forEach(const Visit& visit, bool withMemos) const = 0;
};

// The whole 56-byte records of a log file and the memos of its memo file (bytes held by the caller).
class LogFileQsos final : public QsoSource {
 public:
  LogFileQsos(std::string_view logBytes, std::string_view memoBytes) : log_(logBytes), memos_(memoBytes) {}
  void forEach(const Visit& visit, bool withMemos) const override;

 private:
  std::string_view log_;
  std::string_view memos_;
};

// Where the years come from: -Y's year of the first QSO, else the log file's date in the log's zone.
struct ExportTimeRule {
  std::optional<int> firstYear;
  CivilDate fileDate;
  int offsetMinutes = kJstOffsetMinutes;
};

// A QSO whose record holds no real date and the date written for it. A day past the month's end
// (29 February of a common year, which the logger's minute steps once wrote from 1 March) becomes the
// month's last day or the next month's first at the same time, whichever is nearer the QSO before it
// (without one, the QSO after it; without either, the month's last day, as the step back meant). A
// record that is no date at all takes the moment of the QSO before it (or after it; without either,
// 1 January 00:00 of its year).
struct DateRepair {
  enum class Basis { kQsoBefore, kQsoAfter, kMonthEnd, kYearStart };
  std::size_t index = 0;
  QsoRecord record;
  CivilTime local;
  bool pastMonthEnd = false;  // a day the month does not have, else no date at all
  Basis basis = Basis::kQsoBefore;
};

struct ExportPlan {
  int firstYear = 0;
  int offsetMinutes = kJstOffsetMinutes;
  std::size_t qsos = 0;
  std::size_t unclaimed = 0;
  ScoreSheet claimed;
  std::vector<DateRepair> repairs;  // in log order
  // (band, multiplier) the logger booked on QSOs not claimed, and on claimed QSOs.
  std::set<std::pair<int, std::string>> bookedUnclaimed;
  std::set<std::pair<int, std::string>> bookedClaimed;
};

// On a station's log (station given), the duplicates across positions are not counted in the claim.
ExportPlan planExport(const RunSettings& s, const QsoSource& source, const ExportTimeRule& time,
                      const QsoPositions* station = nullptr);

// One submitted log written a QSO at a time. Its header (with the plan's claim) is written when it
// is made; qso() takes every QSO in log order; a writer that lists the QSOs not claimed apart, after
// the others, gets them again through checkLogQso() after beginCheckLog(), when there are any.
class ExportWriter {
 public:
  virtual ~ExportWriter() = default;
  virtual void qso(const ExportQso& e) = 0;
  // False for a writer that writes no multiplier: its QSOs come without one (the claim is the plan's).
  virtual bool wantsMultipliers() const { return true; }
  virtual bool wantsCheckLog() const { return false; }
  virtual void beginCheckLog() {}
  virtual void checkLogQso(const ExportQso&) {}
  virtual void end() = 0;
};

// Where a writer's text goes, piece by piece.
using TextOut = std::function<void(std::string_view)>;

// One pass over the source feeds every writer; a second over the QSOs not claimed feeds the writers
// that want a check log; then each writer ends.
void writeExports(const RunSettings& s, const ExportPlan& plan, const QsoSource& source,
                  std::span<ExportWriter* const> writers);
// The end of one writer fed by other means: the check log's pass when it wants one, then end().
void finishExport(const RunSettings& s, const ExportPlan& plan, const QsoSource& source, ExportWriter& writer);

// One pass over the QSOs shared by writers on threads of their own: produce() (on a thread of its own)
// prepares each QSO once into batches, each reader's consume() takes every batch in log order, and a
// batch is filled again once every reader has had it, so memory stays at a few batches.
class SharedExportPass {
 public:
  static constexpr std::size_t kBatchQsos = 1024;
  SharedExportPass(std::size_t readers, bool withMultipliers) : readers_(readers), withMultipliers_(withMultipliers) {}
  // The pass; when it fails the readers are let go (consume returns false) and the exception goes on.
  void produce(const RunSettings& s, const ExportPlan& plan, const QsoSource& source);
  // Called once by each of the readers: every QSO to visit (none with an empty visit), in log order;
  // false when the pass failed before its end. A visit that throws stops the visits but not the taking
  // of the batches, so the pass never waits for this reader; the exception goes on after the last one.
  bool consume(const std::function<void(const ExportQso&)>& visit);

 private:
  struct Batch {
    std::vector<ExportQso> qsos;
    std::vector<std::string> memos;  // the memo texts the QSOs' views point into
    std::size_t count = 0;
    std::size_t sequence = static_cast<std::size_t>(-1);
    std::size_t readersLeft = 0;
    bool last = false;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<Batch, 3> batches_;
  std::size_t readers_;
  bool withMultipliers_;
  bool failed_ = false;
};

// Every QSO of the source as the submitted logs carry it (one pass; only the QSOs not claimed with
// unclaimedOnly; without multipliers when withMultipliers is false).
void forEachExportQso(const RunSettings& s, const ExportPlan& plan, const QsoSource& source,
                      const std::function<void(const ExportQso&)>& visit, bool unclaimedOnly = false,
                      bool withMultipliers = true);

// True for a QSO the operator flagged for a later check (a "#" in the exchange's first word, as the
// logger books it).
bool isFlaggedQso(const QsoRecord& q);
// True for a QSO the submitted logs claim: not flagged and on a band of the contest.
bool isClaimedQso(const QsoRecord& q);

// A call or number for a plain-ASCII log: bytes outside the printable ASCII (and blanks) become "?".
std::string asciiToken(std::string_view text);
void appendAsciiToken(std::string& out, std::string_view text);
// True when every byte is printable ASCII (blanks allowed when withBlanks) and the text is not empty.
bool isPrintableAscii(std::string_view text, bool withBlanks);

// Year, month and day of a date; "%04d-%02d-%02d" style with a separator, or without one.
std::string dateText(const CivilTime& t, std::string_view separator);
void appendDate(std::string& out, const CivilTime& t, std::string_view separator);
// Hours and minutes, "HH:MM" with the separator or "HHMM" without.
std::string timeText(const CivilTime& t, std::string_view separator);
void appendTime(std::string& out, const CivilTime& t, std::string_view separator);

}  // namespace tarn
