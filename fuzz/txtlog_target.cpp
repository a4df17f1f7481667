// The converter over any log, memo, configuration, operator list and summary bytes: one listing line
// per whole record under the header, no control byte inside a line of the listing or of a submitted
// log, every exported QSO on a real date, and the Cabrillo and ADIF (.ADI) logs plain ASCII.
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
  const LogFileQsos source(logBytes, memoBytes);
  const ExportPlan plan = planExport(s, source, {s.year, CivilDate{2024, 12, 31}, s.utcOffsetMinutes});
  expect(plan.qsos == records, "every record is planned");
  std::size_t exported = 0;
  forEachExportQso(s, plan, source, [&](const ExportQso& e) {
    expect(e.index == exported++, "the QSOs come in log order");
    expect(e.local.month >= 1 && e.local.month <= 12 && e.local.day >= 1 &&
               e.local.day <= daysInMonth(e.local.year, e.local.month),
           "every exported QSO has a real date");
  });
  expect(exported == records, "every record is exported");
  std::string jarl, cabrillo, adi, adx;
  JarlWriter jarlWriter(summary, plan.claimed, [&](std::string_view t) { jarl += t; });
  CabrilloWriter cabrilloWriter(summary, s.operators, plan.claimed, [&](std::string_view t) { cabrillo += t; });
  AdifWriter adiWriter(summary, s.operators, {s.logName, "20250101 000000"}, false, [&](std::string_view t) { adi += t; });
  AdifWriter adxWriter(summary, s.operators, {s.logName, "20250101 000000"}, true, [&](std::string_view t) { adx += t; });
  ExportWriter* const writers[] = {&jarlWriter, &cabrilloWriter, &adiWriter, &adxWriter};
  writeExports(s, plan, source, writers);
  checkLines(jarl, false, "a line of the JARL log holds no control byte", true);
  checkLines(cabrillo, true, "a line of the Cabrillo log holds no control byte", true);
  for (char c : cabrillo) expect(static_cast<unsigned char>(c) < 0x80, "the Cabrillo log is ASCII");
  checkLines(adi, true, "a line of the ADIF log holds no control byte", true);
  for (char c : adi) expect(static_cast<unsigned char>(c) < 0x80, "the ADIF log is ASCII");
  checkLines(adx, true, "a line of the ADX log holds no control byte", true);
}

}  // namespace tarn::fuzz
