#include "txtlog/summary_file.h"

#include <algorithm>
#include <array>

#include "base/sjis.h"
#include "base/text_helpers.h"

namespace tarn {

namespace {

constexpr std::array<std::string_view, 36> kKeywords = {
    // The summary sheet.
    "CONTESTNAME", "CATEGORYCODE", "CALLSIGN", "OPCALLSIGN", "ADDRESS", "NAME", "TEL", "EMAIL",
    "LICENSECLASS", "LICENSEDATE", "AGE", "POWER", "FDCOEFF", "OPPLACE", "POWERSUPPLY", "EQUIPMENT",
    "COMMENTS", "MULTIOPLIST", "REGCLUBNUMBER", "OATH", "DATE", "SIGNATURE",
    // The Cabrillo header.
    "CONTEST", "CATEGORY-OPERATOR", "CATEGORY-BAND", "CATEGORY-MODE", "CATEGORY-POWER",
    "CATEGORY-STATION", "CATEGORY-TRANSMITTER", "CATEGORY-ASSISTED", "CATEGORY-OVERLAY",
    "CATEGORY-TIME", "LOCATION", "CLUB", "GRID-LOCATOR", "SOAPBOX"};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool isSummaryKeyword(std::string_view keyword) {
  return std::find(kKeywords.begin(), kKeywords.end(), keyword) != kKeywords.end();
}

SummaryFile readSummaryFile(std::string_view fileBytes) {
  SummaryFile f;
  const std::string text = textToSjis(fileBytes);
  std::size_t pos = 0;
  while (pos < text.size()) {
    // CR LF, LF or a CR alone ends a line, so no line end is left inside a value.
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (line.empty() || line.front() == ';') continue;
    std::size_t k = 0;
    while (k < line.size() && !isBlank(line[k])) ++k;
    std::string keyword = upperCase(line.substr(0, k));
    std::size_t v = k;
    while (v < line.size() && isBlank(line[v])) ++v;
    // Other control bytes become blanks: a value goes into the lines of the submitted logs.
    std::string value(line.substr(v));
    for (char& c : value)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) c = ' ';
    // Cut at the capacity first: what the cut leaves at the end (a TAB, blanks) goes too.
    value = truncateText(value, kMaxText);
    while (!value.empty() && isBlank(value.back())) value.pop_back();
    if (keyword.empty()) continue;
    if (!isSummaryKeyword(keyword)) {
      if (std::find(f.unknownKeywords.begin(), f.unknownKeywords.end(), keyword) == f.unknownKeywords.end())
        f.unknownKeywords.push_back(keyword);
      continue;
    }
    f.entries.push_back({keyword, value});
  }
  return f;
}

std::vector<std::string> summaryValues(const SummaryFile& f, std::string_view keyword) {
  std::vector<std::string> values;
  for (const SummaryEntry& e : f.entries) {
    if (e.keyword == keyword) values.push_back(e.value);
  }
  return values;
}

std::string summaryValue(const SummaryFile& f, std::string_view keyword) {
  for (const SummaryEntry& e : f.entries) {
    if (e.keyword == keyword) return e.value;
  }
  return {};
}

}  // namespace tarn
