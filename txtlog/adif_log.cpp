#include "txtlog/adif_log.h"

#include <algorithm>
#include <array>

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

void field(std::string& out, std::string_view name, std::string_view data) {
  if (data.empty()) return;
  out += '<';
  out += name;
  out += ':';
  out += std::to_string(data.size());
  out += '>';
  out += data;
  out += ' ';
}

}  // namespace

std::string_view adifBand(int band) {
  return band >= 0 && band < static_cast<int>(kBand.size()) ? kBand[band] : std::string_view();
}

std::string adifLog(const SummaryFile& summary, const OperatorTable& operators, const ExportLog& log,
                    const AdifHeader& header) {
  // The header's free text must not open a field: a "<" of the log name is shown as "?".
  std::string name = asciiToken(header.logName);
  std::replace(name.begin(), name.end(), '<', '?');
  std::string out = "tarn TXTLOG: " + name + "\r\n";
  field(out, "ADIF_VER", "3.1.4");
  field(out, "PROGRAMID", "tarn");
  field(out, "CREATED_TIMESTAMP", header.createdUtc);
  out += "<EOH>\r\n";
  const std::string stationCall = summaryValue(summary, "CALLSIGN");
  const std::string contest = upperCase(summaryValue(summary, "CONTEST"));
  const bool knownContest = std::find(kContestIds.begin(), kContestIds.end(), contest) != kContestIds.end();
  for (const ExportQso& e : log.qsos) {
    const QsoRecord& q = e.record;
    field(out, "CALL", asciiToken(e.call));
    if (e.utc) {
      field(out, "QSO_DATE", dateText(*e.utc, ""));
      field(out, "TIME_ON", timeText(*e.utc, ""));
    }
    field(out, "BAND", adifBand(q.band));
    if (q.mode < kMode.size()) field(out, "MODE", kMode[q.mode]);
    field(out, "RST_SENT", e.sentReport);
    field(out, "RST_RCVD", e.receivedReport);
    field(out, "STX_STRING", asciiToken(e.sentNumber));
    field(out, "SRX_STRING", asciiToken(e.receivedNumber));
    if (isPrintableAscii(stationCall, false)) field(out, "STATION_CALLSIGN", stationCall);
    if (q.operatorNo >= 2 && q.operatorNo <= operators.count) {
      const std::string name = trimRight(operators.entries[q.operatorNo].name);
      if (isPrintableAscii(name, false)) field(out, "OPERATOR", name);
    }
    if (e.memo) field(out, "COMMENT", sjisToUtf8(trimRight(*e.memo)));
    if (knownContest) field(out, "CONTEST_ID", contest);
    out += "<EOR>\r\n";
  }
  return out;
}

}  // namespace tarn
