// The converter over any log, memo, configuration, operator list and summary bytes: one listing line
// per whole record under the header, no control byte inside a line of the listing or of a submitted
// log, and the Cabrillo log plain ASCII.
#include <algorithm>

#include "fuzz/fuzz_target.h"
#include "txtlog/adif_log.h"
#include "txtlog/cabrillo_log.h"
#include "txtlog/converter_run.h"
#include "txtlog/export_qsos.h"
#include "txtlog/jarl_log.h"
#include "txtlog/qso_clock.h"
#include "txtlog/summary_file.h"

namespace tarn::fuzz {
namespace {

// Checks that text is lines ending in CR LF with no other control byte (read as UTF-8 or as
// Shift-JIS); a submitted log keeps the TABs the operator wrote in the summary file. The number of lines.
std::size_t checkLines(std::string_view text, bool utf8, const char* what, bool tabs = false) {
  std::size_t lines = 0;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    expect(end != std::string_view::npos, what);
    std::string line(text.substr(0, end));
    if (tabs) std::replace(line.begin(), line.end(), '\t', ' ');
    expect(!(utf8 ? holdsControl(line) : holdsControlByte(line)), what);
    text.remove_prefix(end + 2);
    ++lines;
  }
  return lines;
}

std::vector<std::string> arguments(std::string_view text) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = std::min(text.find(' ', i), text.size());
    if (end > i) args.emplace_back(text.substr(i, end - i));
    i = end + 1;
  }
  return args;
}

}  // namespace

// Parts: the switches (blank-separated), the configuration file, the operator list, the summary file,
// the memo file, then the log file.
void txtlogTarget(std::string_view input) {
  const auto part = pieces(input, 6);
  const std::string_view logBytes = part[5], memoBytes = part[4];
  const std::vector<std::string> args = arguments(part[0].substr(0, 200));

  RunSettings s;
  applySwitches(s, args);
  readConverterConfiguration(s, part[1]);
  applySwitches(s, args);
  s.operators = readOperatorList(part[2]);
  expect(s.operators.count >= 0 && s.operators.count <= kOperatorSlots - 1, "at most 50 operators");
  for (const OperatorEntry& op : s.operators.entries)
    expect(op.name.size() <= kOperatorNameWidth, "an operator's name keeps its width");
  s.exchangeWidth = exchangeWidthOf(logBytes);
  expect(s.exchangeWidth == 9 || s.exchangeWidth == 30, "the listing is narrow or wide");

  const RomajiTable romaji = buildRomajiTable();
  std::string listing;
  std::size_t progress = 0;
  const std::size_t listed = writeListing(s, romaji, {logBytes, memoBytes},
                                          {[&](std::string_view piece) { listing.append(piece); },
                                           [&] { ++progress; }});
  const std::size_t records = logBytes.size() / kRecordSize;
  expect(listed == records, "every whole record is listed");
  expect(progress == records / kProgressEvery, "progress after every ten records");
  expect(checkLines(listing, false, "a listing line holds no control byte") == records + 1,
         "one listing line per record under the header");
  for (int n = 0; n <= static_cast<int>(memoBytes.size() / kMemoRecordSize) + 1; ++n)
    if (auto memo = memoText(memoBytes, n)) expect(!holdsControlByte(*memo), "a memo holds no control byte");

  const SummaryFile summary = readSummaryFile(part[3]);
  const std::vector<QsoRecord> qsos = decodeRecords(logBytes);
  expect(qsos.size() == records, "every whole record is decoded");
  const ExportTime time{qsoYears(qsos, s.year, CivilDate{2024, 12, 31}), s.utcOffsetMinutes};
  expect(time.years.size() == records, "one year per record");
  const ExportLog exported = prepareExport(s, qsos, memoBytes, time);
  expect(exported.qsos.size() == records, "every record is exported");
  checkLines(jarlLog(summary, exported).text, false, "a line of the JARL log holds no control byte", true);
  const CabrilloLog cabrillo = cabrilloLog(summary, s.operators, exported);
  checkLines(cabrillo.text, true, "a line of the Cabrillo log holds no control byte", true);
  for (char c : cabrillo.text) expect(static_cast<unsigned char>(c) < 0x80, "the Cabrillo log is ASCII");
  checkLines(adifLog(summary, s.operators, exported, {s.logName, "20250101 000000"}), true,
             "a line of the ADIF log holds no control byte", true);
}

}  // namespace tarn::fuzz
