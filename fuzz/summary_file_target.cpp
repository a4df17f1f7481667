// The summary file as any bytes: keywords upper case and without blanks, values one line each with no
// trailing blank, each unknown keyword reported once.
#include <set>

#include "fuzz/fuzz_target.h"
#include "txtlog/summary_file.h"

namespace tarn::fuzz {

void summaryFileTarget(std::string_view input) {
  const SummaryFile f = readSummaryFile(input);
  for (const SummaryEntry& e : f.entries) {
    expect(!e.keyword.empty(), "an entry has a keyword");
    expect(e.keyword.find_first_of(" \t\r\n") == std::string::npos, "a keyword holds no blank");
    for (char c : e.keyword) expect(!(c >= 'a' && c <= 'z'), "a keyword is upper case");
    expect(e.value.find_first_of("\r\n") == std::string::npos, "a value is one line");
    expect(e.value.empty() || (e.value.back() != ' ' && e.value.back() != '\t'), "a value has no trailing blank");
  }
  std::set<std::string> unknown;
  for (const std::string& k : f.unknownKeywords) {
    expect(unknown.insert(k).second, "an unknown keyword is reported once");
    expect(!isSummaryKeyword(k), "only unknown keywords are reported");
  }
}

}  // namespace tarn::fuzz
