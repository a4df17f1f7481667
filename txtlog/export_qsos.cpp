#include "txtlog/export_qsos.h"

#include <cstdio>
#include <set>
#include <utility>

#include "base/jarl_cut.h"
#include "txtlog/converter_run.h"
#include "txtlog/listing_format.h"

namespace tarn {

namespace {

// A text as one token of a log line: blanks and control bytes removed, "-" when nothing is left.
std::string token(std::string_view text) {
  std::string out;
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b > 0x20 && b != 0x7F) out += c;
  }
  return out.empty() ? "-" : out;
}

std::string reportText(int rst, bool cw) {
  const int shown = rst <= 8 ? rst + 51 : rst;
  return std::to_string(shown) + (cw ? "9" : "");
}

// The multiplier text the listing's rules give the QSO, whether or not it was a new one (of a flagged
// QSO, the multiplier of the exchange after its "#").
std::string multiplierKey(const RunSettings& s, QsoRecord q) {
  q.newMulti = 1;
  std::string key = multiplierField(s, q);
  // Control bytes of a damaged record never reach the lines of a submitted log.
  std::erase_if(key, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  std::size_t first = key.find_first_not_of(' ');
  // A cut that leaves nothing still marks the QSO's multiplier.
  return first == std::string::npos ? std::string("?") : key.substr(first);
}

std::string_view exchangeField(const QsoRecord& q) { return {q.exchange.data(), q.exchange.size()}; }

}  // namespace

bool isFlaggedQso(const QsoRecord& q) { return exchangeAfterFlag(exchangeField(q)).has_value(); }

std::vector<QsoRecord> decodeRecords(std::string_view logBytes) {
  std::vector<QsoRecord> records;
  records.reserve(logBytes.size() / kRecordSize);
  for (std::size_t at = 0; at + kRecordSize <= logBytes.size(); at += kRecordSize)
    records.push_back(decodeRecord(reinterpret_cast<const std::uint8_t*>(logBytes.data()) + at));
  return records;
}

ExportLog prepareExport(const RunSettings& s, std::span<const QsoRecord> records, std::string_view memoBytes,
                        const ExportTime& time) {
  ExportLog log;
  log.qsos.reserve(records.size());
  // The multipliers the logger booked on QSOs that are not claimed, and those the claim holds.
  std::set<std::pair<int, std::string>> onFlagged;
  std::set<std::pair<int, std::string>> held;
  for (const QsoRecord& q : records) {
    if (q.newMulti == 0) continue;
    const bool claimed = !isFlaggedQso(q) && q.band < kBandTableSize;
    (claimed ? held : onFlagged).insert({q.band, multiplierKey(s, q)});
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const QsoRecord& q = records[i];
    ExportQso e;
    e.record = q;
    const int year = i < time.years.size() ? time.years[i] : 0;
    e.local = localTimeOf(q, year);
    if (e.local) e.utc = shiftMinutes(*e.local, -time.offsetMinutes);
    e.claimed = !isFlaggedQso(q) && q.band < kBandTableSize;
    const bool cw = q.mode == kModeCw;
    e.call = token(callText(q));
    e.sentReport = cw ? "599" : "59";
    e.receivedReport = reportText(q.rst, cw);
    e.sentNumber = token(sentExchange(s, q));
    const std::optional<std::string> afterFlag = exchangeAfterFlag(exchangeField(q));
    e.receivedNumber = token(afterFlag ? std::string_view(*afterFlag) : exchangeField(q));
    if (e.claimed) {
      std::pair<int, std::string> key{q.band, multiplierKey(s, q)};
      if (q.newMulti != 0) {
        e.multiplier = key.second;
      } else if (onFlagged.contains(key) && !held.contains(key)) {
        // The first claimed QSO of a multiplier first booked on a flagged QSO.
        held.insert(key);
        e.multiplier = key.second;
      }
      countScore(log.claimed, q.band, q.points, !e.multiplier.empty());
    }
    if (q.memoNo > 0) e.memo = memoText(memoBytes, q.memoNo);
    log.qsos.push_back(std::move(e));
  }
  return log;
}

std::string asciiToken(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x21 || b > 0x7E) c = '?';
  }
  return out;
}

bool isPrintableAscii(std::string_view text, bool withBlanks) {
  if (text.empty()) return false;
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b > 0x7E || b < (withBlanks ? 0x20 : 0x21)) return false;
  }
  return true;
}

std::string dateText(const CivilTime& t, std::string_view separator) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%.*s%02d%.*s%02d", t.year, static_cast<int>(separator.size()),
                separator.data(), t.month, static_cast<int>(separator.size()), separator.data(), t.day);
  return buf;
}

std::string timeText(const CivilTime& t, std::string_view separator) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%.*s%02d", t.hour, static_cast<int>(separator.size()), separator.data(),
                t.minute);
  return buf;
}

}  // namespace tarn
