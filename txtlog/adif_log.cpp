#include "txtlog/adif_log.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/sjis.h"
#include "base/text_helpers.h"

namespace tarn {

namespace {

constexpr std::array<std::string_view, 16> kBand = {"160m", "80m", "40m", "20m", "15m", "10m", "6m", "2m",
                                                    "70cm", "23cm", "13cm", "6cm", "3cm", "30m", "17m", "12m"};
constexpr std::array<std::string_view, 4> kMode = {"SSB", "CW", "FM", "AM"};

// The contests of the ADIF contest enumeration a station in Japan may log with tarn.
constexpr std::array<std::string_view, 5> kContestIds = {"ALL-ASIAN-DX-CW", "ALL-ASIAN-DX-PHONE", "JIDX-CW",
                                                         "JIDX-SSB", "JARTS-WW-RTTY"};

constexpr std::string_view kAdifVersion = "3.1.4";

// Text inside an XML element.
void appendXmlText(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
}

}  // namespace

std::string_view adifBand(int band) {
  return band >= 0 && band < static_cast<int>(kBand.size()) ? kBand[band] : std::string_view();
}

AdifWriter::AdifWriter(const SummaryFile& summary, const OperatorTable& operators, const AdifHeader& header,
                       bool xml, TextOut out)
    : operators_(operators), xml_(xml), out_(std::move(out)) {
  // The header's free text must not open a field: a "<" of the log name is shown as "?".
  std::string name = asciiToken(header.logName);
  std::replace(name.begin(), name.end(), '<', '?');
  if (xml_) {
    record_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- tarn TXTLOG: ";
    // Two hyphens in a row cannot stand in an XML comment.
    for (char c : name) record_ += (c == '-' && !record_.empty() && record_.back() == '-') ? '?' : c;
    record_ += " -->\r\n<ADX>\r\n<HEADER>\r\n";
  } else {
    record_ = "tarn TXTLOG: " + name + "\r\n";
  }
  field("ADIF_VER", kAdifVersion);
  field("PROGRAMID", "tarn");
  field("CREATED_TIMESTAMP", header.createdUtc);
  record_ += xml_ ? "</HEADER>\r\n<RECORDS>\r\n" : "<EOH>\r\n";
  out_(record_);
  stationCall_ = summaryValue(summary, "CALLSIGN");
  if (!isPrintableAscii(stationCall_, false)) stationCall_.clear();
  contest_ = upperCase(summaryValue(summary, "CONTEST"));
  if (std::find(kContestIds.begin(), kContestIds.end(), contest_) == kContestIds.end()) contest_.clear();
}

void AdifWriter::field(std::string_view name, std::string_view data) {
  if (data.empty()) return;
  if (xml_) {
    record_ += '<';
    record_ += name;
    record_ += '>';
    appendXmlText(record_, data);
    record_ += "</";
    record_ += name;
    record_ += ">";
    return;
  }
  record_ += '<';
  record_ += name;
  record_ += ':';
  record_ += std::to_string(data.size());
  record_ += '>';
  record_ += data;
  record_ += ' ';
}

void AdifWriter::qso(const ExportQso& e) {
  const QsoRecord& q = e.record;
  record_.clear();
  if (xml_) record_ += "<RECORD>";
  field("CALL", asciiToken(e.call));
  field("QSO_DATE", dateText(e.utc, ""));
  field("TIME_ON", timeText(e.utc, ""));
  field("BAND", adifBand(q.band));
  if (q.mode < kMode.size()) field("MODE", kMode[q.mode]);
  field("RST_SENT", e.sentReport);
  field("RST_RCVD", e.receivedReport);
  field("STX_STRING", asciiToken(e.sentNumber));
  field("SRX_STRING", asciiToken(e.receivedNumber));
  field("STATION_CALLSIGN", stationCall_);
  if (q.operatorNo >= 2 && q.operatorNo <= operators_.count) {
    const std::string name = trimRight(operators_.entries[q.operatorNo].name);
    if (isPrintableAscii(name, false)) field("OPERATOR", name);
  }
  if (e.memo) {
    const std::string memo = trimRight(*e.memo);
    if (isPrintableAscii(memo, true)) {
      field("COMMENT", memo);
    } else if (!memo.empty()) {
      ++internationalMemos_;
      if (xml_) field("COMMENT_INTL", sjisToUtf8(memo));
    }
  }
  field("CONTEST_ID", contest_);
  record_ += xml_ ? "</RECORD>\r\n" : "<EOR>\r\n";
  out_(record_);
}

void AdifWriter::end() {
  if (xml_) out_("</RECORDS>\r\n</ADX>\r\n");
}

}  // namespace tarn
