#include "txtlog/cabrillo_log.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "base/text_helpers.h"

namespace tarn {

namespace {

constexpr std::array<std::string_view, 16> kFrequency = {
    "1800", "3500", "7000", "14000", "21000", "28000", "50", "144", "432", "1.2G", "2.3G", "5.7G", "10G",
    "10100", "18068", "24890"};

// Header lines copied from the summary file, in this order; the four categories first are expected.
constexpr std::array<std::string_view, 14> kHeaderLines = {
    "CATEGORY-OPERATOR", "CATEGORY-BAND",     "CATEGORY-MODE",  "CATEGORY-POWER",   "CATEGORY-STATION",
    "CATEGORY-TRANSMITTER", "CATEGORY-ASSISTED", "CATEGORY-OVERLAY", "CATEGORY-TIME", "LOCATION",
    "CLUB",              "GRID-LOCATOR",      "NAME",           "EMAIL"};
constexpr std::size_t kExpectedHeaderLines = 4;

std::string_view cabrilloMode(int mode) {
  switch (mode) {
    case kModeCw: return "CW";
    case kModeFm: return "FM";
    case kModeSsb:
    case kModeAm: return "PH";
    default: return "??";
  }
}

void appendPadded(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

// Blanks after what was appended from `from` on, up to width.
void padFrom(std::string& out, std::size_t from, std::size_t width) {
  if (out.size() - from < width) out.append(width - (out.size() - from), ' ');
}

}  // namespace

std::string_view cabrilloFrequency(int band) {
  return band >= 0 && band < static_cast<int>(kFrequency.size()) ? kFrequency[band] : "?";
}

CabrilloWriter::CabrilloWriter(const SummaryFile& summary, const OperatorTable& operators,
                               const ScoreSheet& claimed, TextOut out, const QsoPositions* positions)
    : out_(std::move(out)) {
  const std::string transmitters = upperCase(summaryValue(summary, "CATEGORY-TRANSMITTER"));
  if (positions && !positions->of.empty() && (transmitters == "TWO" || transmitters == "LIMITED" || transmitters == "UNLIMITED"))
    transmitters_ = positions;
  std::string header;
  auto line = [&](std::string_view tag, std::string_view value) {
    header += tag;
    header += ": ";
    header += value;
    header += "\r\n";
  };
  // Copies a header line from the summary file; false when the file has none.
  auto copy = [&](std::string_view tag) {
    bool any = false;
    for (const std::string& v : summaryValues(summary, tag)) {
      if (v.empty()) continue;
      any = true;
      if (isPrintableAscii(v, true)) {
        line(tag, v);
      } else {
        notAscii_.emplace_back(tag);
      }
    }
    return any;
  };
  line("START-OF-LOG", "3.0");
  if (!copy("CONTEST")) missingTags_.emplace_back("CONTEST");
  if (!copy("CALLSIGN")) missingTags_.emplace_back("CALLSIGN");
  for (std::size_t i = 0; i < kHeaderLines.size(); ++i) {
    if (!copy(kHeaderLines[i]) && i < kExpectedHeaderLines) missingTags_.emplace_back(kHeaderLines[i]);
  }
  line("CLAIMED-SCORE", std::to_string(totalScore(claimed)));
  std::string ops;
  for (int k = 2; k <= operators.count && k < static_cast<int>(operators.entries.size()); ++k) {
    const std::string name = trimRight(operators.entries[static_cast<std::size_t>(k)].name);
    if (!isPrintableAscii(name, false)) continue;
    if (!ops.empty()) ops += ' ';
    ops += name;
  }
  if (!ops.empty()) line("OPERATORS", ops);
  for (const std::string& v : summaryValues(summary, "ADDRESS")) {
    if (isPrintableAscii(v, true)) {
      line("ADDRESS", v);
    } else {
      notAscii_.emplace_back("ADDRESS");
      break;
    }
  }
  copy("SOAPBOX");
  line("CREATED-BY", "tarn TXTLOG");
  out_(header);
  myCall_ = summaryValue(summary, "CALLSIGN");
  myCall_ = myCall_.empty() ? "-" : asciiToken(myCall_);
}

void CabrilloWriter::qso(const ExportQso& e) {
  const QsoRecord& q = e.record;
  std::string& out = line_;
  out.clear();
  const std::string_view freq = cabrilloFrequency(q.band);
  out += e.claimed ? "QSO: " : "X-QSO: ";
  if (freq.size() < 5) out.append(5 - freq.size(), ' ');
  out += freq;
  out += ' ';
  out += cabrilloMode(q.mode);
  out += ' ';
  appendDate(out, e.utc, "-");
  out += ' ';
  appendTime(out, e.utc, "");
  out += ' ';
  appendPadded(out, myCall_, 13);
  out += ' ';
  appendPadded(out, e.sentReport, 3);
  out += ' ';
  std::size_t from = out.size();
  appendAsciiToken(out, e.sentNumber);
  padFrom(out, from, 10);
  out += ' ';
  from = out.size();
  appendAsciiToken(out, e.call);
  padFrom(out, from, 13);
  out += ' ';
  appendPadded(out, e.receivedReport, 3);
  out += ' ';
  from = out.size();
  appendAsciiToken(out, e.receivedNumber);
  if (transmitters_) {
    padFrom(out, from, 10);
    out += ' ';
    out += std::to_string(std::max(0, transmitters_->at(e.index)));
  }
  out += "\r\n";
  out_(out);
}

void CabrilloWriter::end() { out_("END-OF-LOG:\r\n"); }

}  // namespace tarn
