#include "txtlog/converter_run.h"
#include "txtlog/station_merge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "base/qso_record.h"
#include "base/file_names.h"
#include "device/host_files.h"
#include "base/runtime_error.h"
#include "base/sjis.h"
#include "base/text_helpers.h"
#include "txtlog/adif_log.h"
#include "txtlog/cabrillo_log.h"
#include "txtlog/export_qsos.h"
#include "txtlog/jarl_log.h"
#include "txtlog/listing_format.h"
#include "txtlog/summary_file.h"

namespace tarn {

namespace {

constexpr std::size_t kListingChunk = 1 << 16;

// The whole file under name, or false when there is none; anything under the name that cannot be
// read (a folder, a FIFO, a device, no permission) is the run-time error, with the reason.
bool readFileIfPresent(const std::string& name, std::string& bytes, std::time_t* modified = nullptr) {
  FileRead f = readWholeFile(name);
  if (f.state == FileState::kMissing) return false;
  if (f.state != FileState::kRead) throwRuntimeError(f.error, "read " + textToSjis(name) + ": " + f.problem);
  bytes = std::move(f.bytes);
  if (modified) *modified = f.modified;
  return true;
}

// A whole file written to a temporary file beside path, synced, and renamed over path: a failed run
// leaves no half file.
void writeFileAtomically(const std::string& path, const std::string& shownName, const ContentWriter& content) {
  ReplaceResult r = replaceFile(path, content);
  if (!r.ok) throwRuntimeError(r.error, r.where.substr(0, r.where.find(' ')) + " " + shownName);
}

void showBanner(ConverterConsole& c) {
  static const std::string kUsage1 =
      sjis("Tarn 本体を -G[filename] -NP,-NC,-6D,-FD -X[n]オプションで起動した場合は TXTLOG");
  static const std::string kUsage2 = sjis("にも同じオプションをつけてください。");
  const std::string rule(50, '=');
  consoleClear(c);
  consoleColour(c, 14);
  consoleLine(c, rule);
  consoleColour(c, 3);
  consoleWrite(c, "TXTLOG.EXE  ");
  consoleColour(c, 14);
  consoleLine(c, "for Tarn  ver ACAG 4.0 and later");
  consoleColour(c, 3);
  consoleLine(c, "version 4.1b  converter of the tarn contest log");
  consoleColour(c, 14);
  consoleLine(c, rule);
  consoleColour(c, 7);
  consoleLine(c);
  consoleLine(c, kUsage1);
  consoleLine(c, kUsage2);
  consoleLine(c);
}

// Two lines of question, then a line field under them.
FieldAnswer ask(ConverterConsole& c, const std::string& line1, const std::string& line2, std::size_t maxLength,
                unsigned groups, std::string_view offered = {}, const std::string& offeredLine = {}) {
  consoleLine(c, line1);
  consoleLine(c, line2);
  if (!offeredLine.empty()) consoleLine(c, offeredLine);
  return consoleLineInput(c, maxLength, groups, offered);
}

// CITY as the own number's offered answer, when the field can hold it.
std::string offeredOwnNumber(const RunSettings& s) {
  constexpr std::size_t kField = 6;
  if (s.city.empty() || s.city.size() > kField) return {};
  for (char ch : s.city)
    if (!fieldAllows(kFieldAll, ch)) return {};
  return s.city;
}

// Standard input ended before the answer to a question came: the operator is told which question it
// was and what TXTLOG does without the answer (an ESC the operator types is not told).
void tellInputEnded(ConverterConsole& c, const std::string& question, const std::string& outcome) {
  consoleColour(c, 7);
  consoleLine(c, "The input ended while TXTLOG asked " + question + "; " + outcome + ".");
}

// The prompts of the log name and the own numbers, in green; false when the operator left one with ESC
// or the input ended.
bool askQuestions(ConverterConsole& c, RunSettings& s) {
  static const std::string kLogName1 = sjis("バイナリファイル（ログファイル）の名前を入力して下さい。");
  static const std::string kLogName2 = sjis("拡張子は必要ありません。");
  static const std::string kOwn1 = sjis("あなたの市郡区ナンバーを入力して下さい。");
  static const std::string kOwn2 = sjis("例 100110 東京都目黒区  2004 愛知県一宮市");
  static const std::string kSub1 = sjis("あなたの支庁ナンバーを入力して下さい。");
  static const std::string kSub2 = sjis("例 101 宗谷  106 石狩");
  consoleColour(c, 2);
  if (s.logName.empty()) {
    FieldAnswer a = ask(c, kLogName1, kLogName2, 30, kFieldAll);
    if (a.inputEnded) tellInputEnded(c, "for the log name", "nothing was converted");
    if (a.escaped) return false;
    s.logName = trimRight(a.text);  // a DEL on the last character leaves a blank behind
    consoleLine(c);
  }
  if (s.sendNr.empty()) {
    const std::string offered = offeredOwnNumber(s);
    FieldAnswer a = ask(c, kOwn1, kOwn2, 6, kFieldAll, offered,
                        offered.empty() ? std::string() : "RETURN: " + offered + " (CITY of " +
                                                               textToSjis(s.configFileName) + ")");
    if (a.inputEnded) tellInputEnded(c, "for the own number", "nothing was converted");
    if (a.escaped) return false;
    s.ownNumber = cutText(trimRight(a.text), kOwnNumberMax);
    if ((s.sixD || s.fd) && s.ownNumber.starts_with("01")) {
      consoleLine(c);
      // ESC only ends this field.
      const FieldAnswer a = ask(c, kSub1, kSub2, 6, kFieldDigits);
      if (a.inputEnded) {
        tellInputEnded(c, "for the subprefecture number", "it is left empty");
        consoleColour(c, 2);
      }
      s.ownPrefecture = cutText(trimRight(a.text), kOwnNumberMax);
      consoleLine(c);
    } else if (s.sixD || s.fd) {
      s.ownPrefecture = s.ownNumber.substr(0, 2);
    }
  }
  return true;
}

// A column of the claim: right-aligned in width, and a blank before a figure wider than that.
std::string rightAligned(std::int64_t value, std::size_t width) {
  std::string text = std::to_string(value);
  return std::string(text.size() < width ? width - text.size() : 1, ' ') + text;
}

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::vector<std::string> claimLines(const ScoreSheet& sheet) {
  std::vector<std::string> lines = {" MHz   QSOs points  mult"};
  for (int band = 0; band < kBandTableSize; ++band) {
    const BandScore& b = sheet.bands[static_cast<std::size_t>(band)];
    if (b.qsos == 0) continue;
    std::string label(listingBandText(band));
    lines.push_back(std::string(4 - std::min<std::size_t>(4, label.size()), ' ') + label + rightAligned(b.qsos, 7) +
                    rightAligned(b.points, 7) + rightAligned(b.multipliers, 6));
  }
  const BandScore t = scoreTotals(sheet);
  lines.push_back("total" + rightAligned(t.qsos, 6) + rightAligned(t.points, 7) + rightAligned(t.multipliers, 6) +
                  "   score " + std::to_string(totalScore(sheet)));
  return lines;
}

std::string logNameWithoutExtension(std::string_view logName) {
  std::string name(logName);
  std::size_t slash = name.rfind('/');
  std::size_t from = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = name.find('.', from);
  if (dot != std::string::npos) name.erase(dot, 4);
  return name;
}

int exchangeWidthOf(std::string_view logBytes) {
  constexpr std::size_t kTenthExchangeByte = 15 + 9;
  for (std::size_t at = 0; at + kRecordSize <= logBytes.size(); at += kRecordSize) {
    if (logBytes[at + kTenthExchangeByte] != ' ') return static_cast<int>(kExchangeWidth);
  }
  return 9;
}

std::optional<std::string_view> memoView(std::string_view memoBytes, int memoNo, std::string& scratch) {
  const std::size_t count = memoBytes.size() / kMemoRecordSize;
  if (memoNo < 1 || static_cast<std::size_t>(memoNo) > count) return std::nullopt;
  const std::string_view record = memoBytes.substr((memoNo - 1) * kMemoRecordSize, kMemoRecordSize);
  const std::string_view text = record.substr(1, static_cast<unsigned char>(record[0]));
  auto control = [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F; };
  if (std::none_of(text.begin(), text.end(), control)) return text;
  scratch.assign(text);
  std::replace_if(scratch.begin(), scratch.end(), control, ' ');
  return std::string_view(scratch);
}

std::optional<std::string> memoText(std::string_view memoBytes, int memoNo) {
  std::string scratch;
  const std::optional<std::string_view> text = memoView(memoBytes, memoNo, scratch);
  if (!text) return std::nullopt;
  return std::string(*text);
}

std::size_t writeListing(const RunSettings& s, const RomajiTable& romaji, const ListingInput& in,
                         const ListingOutput& out) {
  RunSettings settings = s;
  settings.memoCount = static_cast<int>(in.memoBytes.size() / kMemoRecordSize);
  const ListingContext context{settings, romaji};
  std::string chunk;
  chunk.reserve(kListingChunk + 1024);
  chunk += headerLine(settings.exchangeWidth);
  const std::size_t records = in.logBytes.size() / kRecordSize;
  std::string scratch;
  for (std::size_t i = 0; i < records; ++i) {
    QsoRecord q = decodeRecord(reinterpret_cast<const std::uint8_t*>(in.logBytes.data()) + i * kRecordSize);
    appendListingLine(chunk, context, q, q.memoNo > 0 ? memoView(in.memoBytes, q.memoNo, scratch) : std::nullopt);
    if (chunk.size() >= kListingChunk) {
      out.write(chunk);
      chunk.clear();
    }
    if ((i + 1) % kProgressEvery == 0 && out.progress) out.progress();
  }
  out.write(chunk);
  return records;
}

namespace {

// A submitted log asked for with its switch: its file and whether it is still to be written.
struct SubmittedLog {
  std::string extension;  // ".JRL", ".CBR", ".ADI", ".ADX"
  std::string path;
  std::string shown;
  bool write = false;
};

// The question before a file is replaced; true when the operator answers Y or y.
bool mayReplace(ConverterConsole& c, const std::string& path, const std::string& shownName) {
  static const std::string kOverwrite = sjis(" が存在します。上書きしてよろしいですか？ ");
  // Any file under the name counts, also one this user cannot read: it is not replaced without the
  // operator's consent.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return true;
  consoleLine(c);
  consoleWrite(c, shownName + kOverwrite);
  consoleWrite(c, "Hit Y or y to continue");
  bool ended = false;
  const char key = consoleAnswerKey(c, &ended);
  consoleLine(c);
  if (ended) tellInputEnded(c, "whether to replace " + shownName, "it is kept");
  return key == 'Y' || key == 'y';
}

std::string offsetText(int minutes) {
  std::string text = minutes < 0 ? "-" : "+";
  const int m = minutes < 0 ? -minutes : minutes;
  text += std::to_string(m / 60) + ":" + (m % 60 < 10 ? "0" : "") + std::to_string(m % 60);
  return text;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

void showClaim(ConverterConsole& c, const ScoreSheet& sheet) {
  for (const std::string& line : claimLines(sheet)) consoleLine(c, line);
}

std::string utcNowText() {
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  gmtime_r(&now, &tm);
  char buf[20];
  std::strftime(buf, sizeof buf, "%Y%m%d %H%M%S", &tm);
  return buf;
}

// How a date the record cannot hold was made real, for the operator.
std::string repairText(const DateRepair& r, const std::string& logShown) {
  const QsoRecord& q = r.record;
  const std::string held = std::to_string(q.month) + "-" + std::to_string(q.day) + " " + std::to_string(q.time);
  std::string text = logShown + ": QSO " + std::to_string(r.index + 1) + " (" + callText(q) + ") is dated " + held;
  text += r.pastMonthEnd ? ", a day " + std::to_string(r.local.year) + " does not have" : ", which is no date";
  text += ": written as " + dateText(r.local, "-") + " " + timeText(r.local, ":");
  switch (r.basis) {
    case DateRepair::Basis::kQsoBefore:
      text += r.pastMonthEnd ? " (the day nearer the QSO before it)" : " (the time of the QSO before it)";
      break;
    case DateRepair::Basis::kQsoAfter:
      text += r.pastMonthEnd ? " (the day nearer the QSO after it)" : " (the time of the QSO after it)";
      break;
    case DateRepair::Basis::kMonthEnd: text += " (the month's last day)"; break;
    case DateRepair::Basis::kYearStart: text += " (no QSO of the log has a date)"; break;
  }
  return text;
}

// What a submitted log's writer has to tell the operator once it is written.
std::vector<std::string> writerNotes(const ExportWriter& w, const SubmittedLog& log, const RunSettings& s) {
  std::vector<std::string> notes;
  if (auto* j = dynamic_cast<const JarlWriter*>(&w); j && !j->missingTags().empty()) {
    notes.push_back(log.shown + ": the summary file gives no " + joined(j->missingTags()) +
                    "; the log sheet is complete");
  } else if (auto* cab = dynamic_cast<const CabrilloWriter*>(&w)) {
    if (!cab->missingTags().empty())
      notes.push_back(log.shown + ": the summary file gives no " + joined(cab->missingTags()) +
                      "; the QSO lines are complete");
    if (!cab->notAscii().empty()) notes.push_back(log.shown + ": left out, not plain ASCII: " + joined(cab->notAscii()));
  } else if (auto* adif = dynamic_cast<const AdifWriter*>(&w); adif && adif->internationalMemos() > 0) {
    const std::string memos = plural(adif->internationalMemos(), "memo", "memos") + " not in ASCII";
    if (log.extension == ".ADX") {
      notes.push_back(log.shown + ": " + memos + " as COMMENT_INTL");
    } else {
      notes.push_back(log.shown + ": " + memos + " left out (ADIF's .ADI holds ASCII only; -EX writes them into " +
                      textToSjis(s.logName) + ".ADX as COMMENT_INTL)");
    }
  }
  return notes;
}

// The submitted logs being written while the main thread writes the listing: one thread makes the pass
// over the QSOs that every log shares, and each log is written by a thread of its own from it. The
// threads read only what is settled before they start (the settings, the log and memo bytes, the plan,
// the summary file) and each log thread writes its own file, whole or not at all; the console is the
// main thread's, so what they have to say waits for finishSubmittedLogs.
struct SubmittedRun {
  ExportPlan plan;
  SummaryFile summary;
  std::string created;
  std::vector<std::string> before;  // the year, the dates made real, the summary file
  std::vector<SubmittedLog*> logs;
  std::vector<std::vector<std::string>> notes;  // one list per log
  std::vector<std::exception_ptr> errors;       // one per log
  std::exception_ptr passError;                 // of the shared pass over the QSOs
  std::unique_ptr<SharedExportPass> pass;
  const QsoPositions* positions = nullptr;      // the position of each QSO of a station's log
  std::vector<std::jthread> threads;            // the last member: joined before the rest goes
};

std::unique_ptr<SubmittedRun> startSubmittedLogs(const RunSettings& s, std::vector<SubmittedLog>& logs,
                                                 std::time_t logModified, const std::string& logShown,
                                                 const QsoSource& source, const QsoPositions& positions) {
  static const std::string kNotFound = sjis(" がみつかりません");
  auto run = std::make_unique<SubmittedRun>();
  ExportTimeRule time;
  time.firstYear = s.year;
  time.offsetMinutes = s.utcOffsetMinutes;
  // The file's date in the log's own zone: the last QSO's day is that of the log's clock.
  if (logModified != 0) time.fileDate = dateInZone(logModified, s.utcOffsetMinutes);
  run->plan = planExport(s, source, time, &positions);
  if (run->plan.qsos > 0) {
    run->before.push_back("QSO year " + std::to_string(run->plan.firstYear) +
                          (s.year ? std::string(" (-Y)") : " from the date of " + logShown + " (-Y<year> sets it)") +
                          ", local time UTC" + offsetText(s.utcOffsetMinutes) + " (-TZ<hours> sets it)");
  }
  for (const DateRepair& r : run->plan.repairs) run->before.push_back(repairText(r, logShown));

  // The summary file fills the headers only: without it the QSOs are still written.
  const FileRead f = readWholeFile(s.summaryFileName);
  if (f.state == FileState::kRead) {
    run->summary = readSummaryFile(f.bytes);
    for (const std::string& k : run->summary.unknownKeywords)
      run->before.push_back(textToSjis(s.summaryFileName) + ": unknown keyword " + k + " left out");
  } else if (f.state == FileState::kMissing) {
    run->before.push_back(textToSjis(s.summaryFileName) + kNotFound + " (the summary file; see examples/tarn.sum)");
  } else {
    run->before.push_back(textToSjis(s.summaryFileName) + ": " + f.problem + " (the summary file is not read)");
  }
  run->created = utcNowText();
  run->positions = &positions;

  for (SubmittedLog& log : logs)
    if (log.write) run->logs.push_back(&log);
  run->notes.resize(run->logs.size());
  run->errors.resize(run->logs.size());
  SubmittedRun& r = *run;
  if (r.logs.empty()) return run;
  // Only the JARL log sheet writes the claimed multipliers.
  const bool multipliers = std::any_of(r.logs.begin(), r.logs.end(), [](const SubmittedLog* log) {
    return log->extension == ".JRL";
  });
  r.pass = std::make_unique<SharedExportPass>(r.logs.size(), multipliers);
  r.threads.emplace_back([&r, &s, &source] {
    try {
      r.pass->produce(s, r.plan, source);
    } catch (...) {
      r.passError = std::current_exception();
    }
  });
  for (std::size_t i = 0; i < r.logs.size(); ++i) {
    r.threads.emplace_back([&r, &s, &source, i] {
      bool consumed = false;
      try {
        const SubmittedLog& log = *r.logs[i];
        writeFileAtomically(log.path, log.shown, [&](FileSink& file) {
          TextOut text = [&file](std::string_view piece) { file.write(piece); };
          std::unique_ptr<ExportWriter> writer;
          if (log.extension == ".JRL") {
            writer = std::make_unique<JarlWriter>(r.summary, r.plan.claimed, text);
          } else if (log.extension == ".CBR") {
            writer = std::make_unique<CabrilloWriter>(r.summary, s.operators, r.plan.claimed, text, r.positions);
          } else {
            writer = std::make_unique<AdifWriter>(r.summary, s.operators, AdifHeader{s.logName, r.created},
                                                  log.extension == ".ADX", text, r.positions);
          }
          consumed = true;
          if (!r.pass->consume([&](const ExportQso& e) { writer->qso(e); }))
            throwRuntimeError(ECANCELED, "write " + log.shown);  // the pass failed: no half file
          finishExport(s, r.plan, source, *writer);
          r.notes[i] = writerNotes(*writer, log, s);
        });
      } catch (...) {
        r.errors[i] = std::current_exception();
      }
      // A log that failed before it read the QSOs still takes every batch, so the pass goes on.
      if (!consumed) r.pass->consume({});
    });
  }
  return run;
}

// Waits for the submitted logs, says what they had to say and the claim; a log that failed ends the
// run with its run-time error.
void finishSubmittedLogs(ConverterConsole& c, SubmittedRun& run) {
  run.threads.clear();  // joins them
  for (const std::string& line : run.before) consoleLine(c, line);
  if (run.passError) std::rethrow_exception(run.passError);
  for (std::size_t i = 0; i < run.logs.size(); ++i) {
    consoleLine(c, "creating ... " + run.logs[i]->shown);
    if (run.errors[i]) std::rethrow_exception(run.errors[i]);
  }
  for (const std::vector<std::string>& notes : run.notes)
    for (const std::string& n : notes) consoleLine(c, n);
  showClaim(c, run.plan.claimed);
}

}  // namespace

int runConverter(const std::vector<std::string>& args, ConverterConsole& c) {
  static const std::string kNotFound = sjis(" がみつかりません");
  static const std::string kCannotRead = sjis(" が読めません");

  const RomajiTable romaji = buildRomajiTable();
  RunSettings s;
  s.logName = cutText(logNameFromArguments(args), kLogNameMax);
  applySwitches(s, args);
  if (!s.switchError.empty()) {
    consoleLine(c, s.switchError);
    return 1;
  }
  if (!s.configFileName.empty()) {
    FileRead config = readWholeFile(s.configFileName);
    if (config.state != FileState::kRead) {
      consoleLine(c, textToSjis(s.configFileName) +
                         (config.state == FileState::kMissing ? kNotFound : kCannotRead + " (" + config.problem + ")"));
      if (config.state == FileState::kMissing)
        consoleLine(c, textToSjis(s.configFileName) + " not found: TXTLOG reads the configuration tarn ran with; "
                                                      "copy it here (examples/tarn.cfg to start from), or name "
                                                      "another file with -GNAME");
      return 1;
    }
    readConverterConfiguration(s, config.bytes);
  }
  applySwitches(s, args);
  std::string operatorList;
  s.operators = readFileIfPresent("tarn.op", operatorList) ? readOperatorList(operatorList) : emptyOperatorTable();

  showBanner(c);
  const bool answered = askQuestions(c, s);
  consoleColour(c, 7);
  if (!answered) return 1;
  s.logName = logNameWithoutExtension(s.logName);

  // File names are the file system's bytes (UTF-8 here); on the screen they are Shift-JIS like the rest.
  const std::string logShown = textToSjis(s.logName + ".BIN");
  std::string logBytes;
  std::time_t logModified = 0;
  if (!readFileIfPresent(s.logName + ".BIN", logBytes, &logModified)) {
    consoleLine(c);
    consoleLine(c, logShown + kNotFound);
    return 0;
  }
  const std::string listingShown = textToSjis(s.logName + ".TXT");
  const std::string listingPath = resolveFileName(s.logName + ".TXT");
  if (!mayReplace(c, listingPath, listingShown)) return 0;
  // Every question is asked before anything is written; a file the operator keeps is left alone.
  std::vector<SubmittedLog> submitted = {{".JRL", {}, {}, s.jarlLog},
                                         {".CBR", {}, {}, s.cabrilloLog},
                                         {".ADI", {}, {}, s.adifLog},
                                         {".ADX", {}, {}, s.adxLog}};
  for (SubmittedLog& out : submitted) {
    if (!out.write) continue;
    out.path = resolveFileName(s.logName + out.extension);
    out.shown = textToSjis(s.logName + out.extension);
    out.write = mayReplace(c, out.path, out.shown);
  }
  std::string memos;
  readFileIfPresent(s.logName + ".MEM", memos);
  memos.resize(memos.size() / kMemoRecordSize * kMemoRecordSize);

  consoleLine(c);
  const std::size_t trailing = logBytes.size() % kRecordSize;
  // On a position's log: every position's QSOs, the others' kept beside it by tarn.
  std::string stationList;
  QsoPositions positions;  // empty for one position's log
  if (!s.ownPositionOnly && readFileIfPresent(s.logName + ".NET", stationList)) {
    const std::vector<std::string> names = stationPositions(stationList);
    std::vector<std::string> files(2 * names.size());
    // The own log under the position's name when the configuration gives it.
    const std::vector<std::string> own = stationPositions(s.positionName);
    std::vector<StationPart> parts{{own.empty() ? s.logName : own.front(), logBytes, memos}};
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == parts.front().name) continue;
      readFileIfPresent(s.logName + "+" + names[i] + ".BIN", files[2 * i]);
      readFileIfPresent(s.logName + "+" + names[i] + ".MEM", files[2 * i + 1]);
      parts.push_back({names[i], files[2 * i], files[2 * i + 1]});
    }
    StationLog merged = mergeStationLog(s, parts);
    positions = stationQsoPositions(parts, merged);
    logBytes = std::move(merged.logBytes);
    memos = std::move(merged.memoBytes);
    consoleLine(c, textToSjis(stationCountsLine(merged)));
  }
  consoleLine(c, "checking file format ...");
  s.exchangeWidth = exchangeWidthOf(logBytes);

  // The submitted logs are written beside the listing, each on a thread of its own.
  const LogFileQsos source(logBytes, memos);
  std::unique_ptr<SubmittedRun> submittedRun;
  if (s.jarlLog || s.cabrilloLog || s.adifLog || s.adxLog)
    submittedRun = startSubmittedLogs(s, submitted, logModified, logShown, source, positions);

  consoleLine(c, "creating ... " + listingShown);
  writeFileAtomically(listingPath, listingShown, [&](FileSink& file) {
    ListingOutput out;
    out.write = [&](std::string_view piece) { file.write(piece); };
    out.progress = [&] {
      consoleWrite(c, "o");
      if (c.terminal) consoleFlush(c);
    };
    writeListing(s, romaji, {logBytes, memos}, out);
  });
  consoleLine(c);

  if (submittedRun) finishSubmittedLogs(c, *submittedRun);
  if (trailing != 0) {
    consoleLine(c, logShown + ": the last " + plural(trailing, "byte is", "bytes are") +
                       " not a whole QSO record and were left out");
  }
  consoleLine(c, "completed  :-)");
  return 0;
}

}  // namespace tarn
