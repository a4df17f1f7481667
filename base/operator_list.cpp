#include "base/operator_list.h"

#include "base/sjis.h"
#include "base/text_helpers.h"

namespace tarn {

namespace {

std::string columns(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return std::string(line.substr(first - 1, last - first + 1));
}

std::uint8_t powerClassOf(std::string_view code) {
  if (code.empty()) return 3;
  switch (code[0]) {
    case 'H': case 'h': return 3;
    case 'M': case 'm': return 2;
    case 'L': case 'l': return 1;
    case 'P': case 'p': return 0;
    default: return 3;
  }
}

}  // namespace

OperatorTable emptyOperatorTable() {
  OperatorTable t;
  for (OperatorEntry& e : t.entries) e.name.assign(kOperatorNameWidth, ' ');
  return t;
}

OperatorTable readOperatorList(std::string_view fileBytes) {
  OperatorTable t = emptyOperatorTable();
  static const std::string kAnonymous = sjis("匿名");
  t.entries[1].name = kAnonymous + std::string(kOperatorNameWidth - kAnonymous.size(), ' ');
  t.count = 1;
  const std::string text = textToSjis(fileBytes);
  std::size_t k = 2;
  std::size_t pos = 0;
  while (pos < text.size() && k < t.entries.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == ';') continue;
    OperatorEntry& e = t.entries[k];
    e.name = columns(line, 1, 20);
    e.powerClass = powerClassOf(columns(line, 21, 23));
    e.phoneText = trimRight(columns(line, 31, 50));
    e.cwText = trimRight(columns(line, 51, 70));
    ++k;
    ++t.count;
  }
  return t;
}

}  // namespace tarn
