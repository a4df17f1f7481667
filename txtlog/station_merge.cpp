#include "txtlog/station_merge.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/qso_record.h"
#include "base/station_duplicates.h"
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

// What the station's one log would have held, settled over the merged QSOs as the logger settles its
// own log (base/station_duplicates.h). Each position's log is as its logger left it; between positions:
// - a QSO of a station another position worked earlier on the band (and mode group, with MODE) is a
//   duplicate, as the logger would have refused it had the positions been together: it keeps its place
//   with 0 points and no multiplier, and later QSOs are not held against it;
// - with COUNTHIGH, a CW and a phone QSO of a station on one band at two positions keep the higher
//   points, the later one 0 at a tie, as the logger settles such a pair in its own log;
// - a multiplier is marked on the station's first QSO of it on the band only; a mark a duplicate
//   loses goes to the next QSO of that multiplier on the band.
// The QSOs are settled in the station's order (in the same minute by position name, whichever
// position's log the listing is made on), so every position's log gives the station the same claim.
void settleStation(const RunSettings& s, std::span<const StationPart> parts, bool yearTurns,
                   std::vector<QsoRecord>& merged, StationLog& out) {
  struct Earlier {
    std::vector<StationCounted> counted;
    std::vector<std::size_t> at;  // each one's place in merged
  };
  std::map<std::pair<std::string, int>, Earlier> counted;  // by duplicate key and band
  std::set<std::pair<int, std::string>> marked, passing;
  std::vector<std::size_t> order(merged.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return stationBefore(stationTime(merged[a], yearTurns), parts[out.partOf[a]].name,
                         stationTime(merged[b], yearTurns), parts[out.partOf[b]].name);
  });
  out.duplicate.assign(merged.size(), false);
  for (const std::size_t i : order) {
    QsoRecord& q = merged[i];
    const std::uint16_t part = out.partOf[i];
    Earlier& earlier = counted[{std::string(dupeCallOf(callText(q))), q.band}];
    const StationVerdict verdict = settleStationQso(earlier.counted, part, q.mode, s.modeRule);
    auto multiplier = [&] { return std::pair<int, std::string>{q.band, multiplierKeyOf(s, q, exchangeText(q))}; };
    if (verdict.duplicate) {
      out.duplicate[i] = true;
      if (q.newMulti != 0 && !marked.contains(multiplier())) passing.insert(multiplier());
      q.points = 0;
      q.newMulti = 0;
      continue;
    }
    if (verdict.partner >= 0 && s.countHigh) {
      QsoRecord& theirs = merged[earlier.at[static_cast<std::size_t>(verdict.partner)]];
      if (q.points > theirs.points) theirs.points = 0;
      else q.points = 0;
    }
    earlier.counted.push_back({part, q.mode});
    earlier.at.push_back(i);
    if (q.newMulti != 0) {
      if (!marked.insert(multiplier()).second) q.newMulti = 0;
    } else if (!passing.empty() && passing.contains(multiplier()) && marked.insert(multiplier()).second) {
      q.newMulti = 1;
    }
  }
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
  auto when = [&](const QsoRecord& q) { return stationTime(q, yearTurns); };
  std::vector<QsoRecord> merged;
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
    merged.push_back(q);
    out.partOf.push_back(static_cast<std::uint16_t>(best));
  }
  settleStation(s, parts, yearTurns, merged, out);
  for (const QsoRecord& q : merged) {
    const RecordBytes b = encodeRecord(q);
    out.logBytes.append(reinterpret_cast<const char*>(b.data()), b.size());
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
  out.duplicate = merged.duplicate;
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
