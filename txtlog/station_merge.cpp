#include "txtlog/station_merge.h"

#include <algorithm>
#include <set>

#include "base/qso_record.h"
#include "txtlog/listing_format.h"

namespace tarn {
namespace {

constexpr std::size_t kMemoRecord = 256;

bool positionName(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

std::vector<std::string> stationPositions(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find('\n'), list.size());
    std::string_view line = list.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (positionName(line) && std::find(out.begin(), out.end(), line) == out.end()) out.emplace_back(line);
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return out;
}

StationLog mergeStationLog(const RunSettings& s, std::span<const StationPart> parts) {
  struct Part {
    std::vector<QsoRecord> qsos;
    std::size_t next = 0;
    int memoOffset = 0;
  };
  std::vector<Part> all(parts.size());
  StationLog out;
  bool december = false, january = false;
  int memoOffset = 0;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const std::string_view bytes = parts[p].logBytes;
    for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
      QsoRecord q = decodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
      december |= q.month == 12;
      january |= q.month == 1;
      all[p].qsos.push_back(q);
    }
    all[p].memoOffset = memoOffset;
    const std::size_t memos = parts[p].memoBytes.size() / kMemoRecord;
    out.memoBytes.append(parts[p].memoBytes.substr(0, memos * kMemoRecord));
    memoOffset += static_cast<int>(memos);
    out.counts.emplace_back(parts[p].name, all[p].qsos.size());
  }
  // A contest over the new year: January and February follow December.
  const bool yearTurns = december && january;
  auto when = [&](const QsoRecord& q) {
    const int month = yearTurns && q.month <= 2 ? q.month + 12 : q.month;
    return (month * 32 + q.day) * 2400 + q.time;
  };
  std::set<std::pair<int, std::string>> marked;
  while (true) {
    std::size_t best = all.size();
    for (std::size_t p = 0; p < all.size(); ++p) {
      if (all[p].next >= all[p].qsos.size()) continue;
      if (best == all.size() || when(all[p].qsos[all[p].next]) < when(all[best].qsos[all[best].next])) best = p;
    }
    if (best == all.size()) break;
    QsoRecord q = all[best].qsos[all[best].next++];
    if (q.memoNo > 0) {
      const int moved = q.memoNo + all[best].memoOffset;
      q.memoNo = static_cast<std::int16_t>(moved <= 32767 ? moved : 0);
    }
    if (q.newMulti != 0 && !marked.insert({q.band, multiplierKeyOf(s, q, exchangeText(q))}).second) q.newMulti = 0;
    const RecordBytes b = encodeRecord(q);
    out.logBytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    out.partOf.push_back(static_cast<std::uint16_t>(best));
  }
  return out;
}

QsoPositions stationQsoPositions(std::span<const StationPart> parts, const StationLog& merged) {
  QsoPositions out;
  for (const StationPart& p : parts) out.names.push_back(p.name);
  std::sort(out.names.begin(), out.names.end());
  std::vector<std::uint16_t> place(parts.size());
  for (std::size_t p = 0; p < parts.size(); ++p)
    place[p] = static_cast<std::uint16_t>(std::lower_bound(out.names.begin(), out.names.end(), parts[p].name) -
                                          out.names.begin());
  if (!parts.empty()) out.own = place[0];
  out.of.reserve(merged.partOf.size());
  for (std::uint16_t part : merged.partOf) out.of.push_back(place[part]);
  return out;
}

std::string stationCountsLine(const StationLog& merged) {
  std::string line = "station:";
  std::size_t total = 0;
  for (std::size_t i = 0; i < merged.counts.size(); ++i) {
    line += (i ? ", " : " ") + merged.counts[i].first + " " + std::to_string(merged.counts[i].second);
    total += merged.counts[i].second;
  }
  return line + " QSOs (" + std::to_string(total) + " in all)";
}

}  // namespace tarn
