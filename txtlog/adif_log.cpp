#include "txtlog/adif_log.h"

#include <algorithm>
#include <array>
#include <charconv>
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
                       bool xml, TextOut out, const QsoPositions* positions)
    : operators_(operators), positions_(positions), xml_(xml), out_(std::move(out)) {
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
  // The fields every record shares, or one of a few, made once.
  std::string stationCall = summaryValue(summary, "CALLSIGN");
  if (!isPrintableAscii(stationCall, false)) stationCall.clear();
  std::string contest = upperCase(summaryValue(summary, "CONTEST"));
  if (std::find(kContestIds.begin(), kContestIds.end(), contest) == kContestIds.end()) contest.clear();
  auto made = [&](std::string_view name, std::string_view data) {
    record_.clear();
    field(name, data);
    return record_;
  };
  stationField_ = made("STATION_CALLSIGN", stationCall);
  contestField_ = made("CONTEST_ID", contest);
  for (std::size_t b = 0; b < kBand.size(); ++b) bandFields_[b] = made("BAND", kBand[b]);
  for (std::size_t m = 0; m < kMode.size(); ++m) {
    modeFields_[m] = made("MODE", kMode[m]);
    sentReportFields_[m] = made("RST_SENT", m == kModeCw ? "599" : "59");
  }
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
  // "<NAME:length>data " put together in one piece.
  char tag[48];
  char* at = tag;
  *at++ = '<';
  const std::size_t n = std::min(name.size(), sizeof tag - 30);
  at = std::copy_n(name.data(), n, at);
  *at++ = ':';
  at = std::to_chars(at, tag + sizeof tag - 1, data.size()).ptr;
  *at++ = '>';
  record_.append(tag, at);
  record_ += data;
  record_ += ' ';
}

void AdifWriter::qso(const ExportQso& e) {
  const QsoRecord& q = e.record;
  record_.clear();
  if (xml_) record_ += "<RECORD>";
  text_.clear();
  appendAsciiToken(text_, e.call);
  field("CALL", text_);
  text_.clear();
  appendDate(text_, e.utc, "");
  field("QSO_DATE", text_);
  text_.clear();
  appendTime(text_, e.utc, "");
  field("TIME_ON", text_);
  if (q.band < kBand.size()) record_ += bandFields_[q.band];
  if (q.mode < kMode.size()) {
    record_ += modeFields_[q.mode];
    record_ += sentReportFields_[q.mode];
  } else {
    field("RST_SENT", e.sentReport);
  }
  field("RST_RCVD", e.receivedReport);
  text_.clear();
  appendAsciiToken(text_, e.sentNumber);
  field("STX_STRING", text_);
  text_.clear();
  appendAsciiToken(text_, e.receivedNumber);
  field("SRX_STRING", text_);
  record_ += stationField_;
  const int position = positions_ ? positions_->at(e.index) : -1;
  if (position >= 0 && static_cast<std::size_t>(position) < positions_->names.size()) {
    // The own log's name stands for the position when the configuration gives no NETNAME.
    const std::string& name = positions_->names[static_cast<std::size_t>(position)];
    if (!isPrintableAscii(name, false)) {
    } else if (xml_) {
      record_ += "<APP PROGRAMID=\"tarn\" FIELDNAME=\"POSITION\" TYPE=\"S\">";
      appendXmlText(record_, name);
      record_ += "</APP>";
    } else {
      field("APP_TARN_POSITION", name);
    }
  }
  const bool ownQso = position < 0 || static_cast<std::size_t>(position) == positions_->own;
  if (ownQso && q.operatorNo >= 2 && q.operatorNo <= operators_.count) {
    std::string_view name = operators_.entries[q.operatorNo].name;
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (isPrintableAscii(name, false)) field("OPERATOR", name);
  }
  if (e.memo) {
    std::string_view memo = *e.memo;
    while (!memo.empty() && memo.back() == ' ') memo.remove_suffix(1);
    if (isPrintableAscii(memo, true)) {
      field("COMMENT", memo);
    } else if (!memo.empty()) {
      ++internationalMemos_;
      if (xml_) field("COMMENT_INTL", sjisToUtf8(memo));
    }
  }
  record_ += contestField_;
  record_ += xml_ ? "</RECORD>\r\n" : "<EOR>\r\n";
  out_(record_);
}

void AdifWriter::end() {
  if (xml_) out_("</RECORDS>\r\n</ADX>\r\n");
}

}  // namespace tarn
