// The summary file: what the operator writes once for the summary sheet and the Cabrillo header.
//
// One keyword a line, its value after blanks or TABs, kept as written (Shift-JIS or UTF-8; UTF-8 is
// converted to Shift-JIS). A line starting with ";" is a comment. A keyword given on several lines
// (ADDRESS, COMMENTS, OATH, ...) keeps every line in order. Keywords are the summary sheet's tag
// names (CONTESTNAME, CATEGORYCODE, CALLSIGN, NAME, ...) and the Cabrillo header's (CONTEST,
// CATEGORY-OPERATOR, ...); examples/tarn.sum lists them all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct SummaryEntry {
  std::string keyword;  // upper case
  std::string value;    // Shift-JIS, trailing blanks removed
};

struct SummaryFile {
  std::vector<SummaryEntry> entries;
  std::vector<std::string> unknownKeywords;  // in file order, each once
};

// The keywords the summary file may hold.
bool isSummaryKeyword(std::string_view keyword);

SummaryFile readSummaryFile(std::string_view fileBytes);

// Every value given for the keyword, in file order (several lines of an address).
std::vector<std::string> summaryValues(const SummaryFile& f, std::string_view keyword);
// The first value given for the keyword, empty when none.
std::string summaryValue(const SummaryFile& f, std::string_view keyword);

}  // namespace tarn
