#include "txtlog/jarl_log.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "base/sjis.h"
#include "txtlog/listing_format.h"

namespace tarn {

namespace {

struct SummaryTag {
  std::string_view name;
  bool required;
};

// The tags of summary sheet R2.1 in the order they are written; TOTALSCORE is computed.
constexpr std::array<SummaryTag, 22> kTags = {{
    {"CONTESTNAME", true},    {"CATEGORYCODE", true}, {"CALLSIGN", true},    {"OPCALLSIGN", false},
    {"TOTALSCORE", true},     {"ADDRESS", true},      {"NAME", true},        {"TEL", false},
    {"EMAIL", true},          {"LICENSEDATE", false}, {"AGE", false},        {"POWER", true},
    {"FDCOEFF", false},       {"OPPLACE", false},     {"POWERSUPPLY", false}, {"EQUIPMENT", false},
    {"COMMENTS", false},      {"MULTIOPLIST", false}, {"REGCLUBNUMBER", false}, {"OATH", true},
    {"DATE", true},           {"SIGNATURE", true},
}};

// A value inside its tag: "<" and ">" full-width, control bytes blank; Shift-JIS pairs kept whole (a
// lead byte whose next byte cannot end a pair stands alone, so a control byte after it is still blanked).
void appendTagValue(std::string& out, std::string_view value) {
  static const std::string kLess = sjis("＜");
  static const std::string kGreater = sjis("＞");
  // Most values are plain: copied at once.
  if (std::all_of(value.begin(), value.end(), [](char c) {
        const unsigned char b = static_cast<unsigned char>(c);
        return b >= 0x20 && b < 0x7F && b != '<' && b != '>';
      })) {
    out += value;
    return;
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(value[i]);
    if (isLeadByte(b) && i + 1 < value.size() && isTrailByte(static_cast<unsigned char>(value[i + 1]))) {
      out += value.substr(i, 2);
      ++i;
    } else if (b == '<') {
      out += kLess;
    } else if (b == '>') {
      out += kGreater;
    } else if (b < 0x20 || b == 0x7F) {
      out += ' ';
    } else {
      out += value[i];
    }
  }
}

std::string tagValue(std::string_view value) {
  std::string out;
  appendTagValue(out, value);
  return out;
}

std::string_view jarlModeText(int mode) {
  switch (mode) {
    case kModeSsb: return "SSB";
    case kModeCw: return "CW";
    case kModeFm: return "FM";
    case kModeAm: return "AM";
    default: return "?";
  }
}

}  // namespace

JarlWriter::JarlWriter(const SummaryFile& summary, const ScoreSheet& claimed, TextOut out) : out_(std::move(out)) {
  std::string header = "<SUMMARYSHEET VERSION=R2.1>\r\n";
  for (const SummaryTag& tag : kTags) {
    std::string value;
    if (tag.name == "TOTALSCORE") {
      value = std::to_string(totalScore(claimed));
    } else {
      const std::vector<std::string> lines = summaryValues(summary, tag.name);
      for (std::size_t i = 0; i < lines.size(); ++i) value += (i ? "\r\n" : "") + tagValue(lines[i]);
    }
    if (value.empty()) {
      if (tag.required) missingTags_.emplace_back(tag.name);
      continue;
    }
    header += '<';
    header += tag.name;
    header += '>' + value + "</";
    header += tag.name;
    header += ">\r\n";
  }
  header += "</SUMMARYSHEET>\r\n";
  header += "<LOGSHEET TYPE=tarn>\r\n";
  header += "DATE(JST) TIME BAND MODE CALLSIGN SENTNo RCVNo Multi PTS\r\n";
  out_(header);
}

void JarlWriter::line(const ExportQso& e) {
  const QsoRecord& q = e.record;
  std::string& out = line_;
  out.clear();
  // The log sheet is in JST whatever the station's clock was set to.
  const CivilTime jst = shiftMinutes(e.utc, kJstOffsetMinutes);
  appendDate(out, jst, "-");
  out += ' ';
  appendTime(out, jst, ":");
  out += ' ';
  out += listingBandText(q.band);
  out += ' ';
  out += jarlModeText(q.mode);
  out += ' ';
  appendTagValue(out, e.call);
  out += ' ';
  out += e.sentReport;
  out += ' ';
  appendTagValue(out, e.sentNumber);
  out += ' ';
  out += e.receivedReport;
  out += ' ';
  appendTagValue(out, e.receivedNumber);
  out += ' ';
  if (e.multiplier.empty()) {
    out += '-';
  } else {
    appendTagValue(out, e.multiplier);
  }
  out += ' ';
  out += e.claimed ? std::to_string(q.points) : "0";
  out += "\r\n";
  out_(out);
}

void JarlWriter::qso(const ExportQso& e) {
  if (e.claimed) line(e);
}

void JarlWriter::beginCheckLog() { out_("#CHECKLOG\r\n"); }

void JarlWriter::checkLogQso(const ExportQso& e) {
  if (!e.claimed) line(e);
}

void JarlWriter::end() { out_("</LOGSHEET>\r\n"); }

}  // namespace tarn
