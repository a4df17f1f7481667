/*
 * Keeps, for each duplicate key, a list of what other positions worked, and answers from it where
 * a call was worked and which exchange it gave. Changes are folded in one by one, in the order
 * given. An entry carries no number of its own and is found again by its values, so a QSO has to
 * be removed with the same record it was added with.
 */
#include "net/station_dupes.h"

#include <algorithm>

#include "base/station_duplicates.h"
#include "rules/log_nodes.h"

namespace tarn {
namespace {

std::string keyOf(const QsoRecord& q) { return std::string(dupeCallOf(callText(q))); }

}  // namespace

void addStationQso(StationDupes& d, const std::string& position, const QsoRecord& q) {
  const std::string key = keyOf(q);
  if (key.empty()) return;
  d.byCall[key].push_back({position, q.band, q.mode, exchangeText(q)});
}

void removeStationQso(StationDupes& d, const std::string& position, const QsoRecord& q) {
  const std::string key = keyOf(q);
  auto& calls = d.byCall.part(key);
  auto it = calls.find(key);
  if (it == calls.end()) return;
  auto& worked = it->second;
  auto w = std::find_if(worked.begin(), worked.end(), [&](const StationDupes::Worked& x) {
    return x.position == position && x.band == q.band && x.mode == q.mode && x.exchange == exchangeText(q);
  });
  // One entry goes per call: two equal QSOs were added as two entries, and the second still
  // counts.
  if (w != worked.end()) worked.erase(w);
  if (worked.empty()) calls.erase(it);
}

void followStationChanges(StationDupes& d, std::span<const StationChange> changes) {
  for (const StationChange& c : changes) {
    // kChanged runs both lines, since before and after have different keys when the call was
    // corrected.
    if (c.kind != StationChangeKind::kAdded) removeStationQso(d, c.position, c.before);
    if (c.kind != StationChangeKind::kRemoved) addStationQso(d, c.position, c.after);
  }
}

std::optional<std::string> stationWorkedAt(const StationDupes& d, const QsoRecord& q, bool modeRule) {
  const std::string key = keyOf(q);
  const auto& calls = d.byCall.part(key);
  auto it = calls.find(key);
  if (it == calls.end()) return std::nullopt;
  for (const StationDupes::Worked& w : it->second)
    if (w.band == q.band && !apartByModeGroup(modeRule, w.mode, q.mode)) return w.position;
  return std::nullopt;
}

std::optional<std::string> stationExchange(const StationDupes& d, const QsoRecord& q) {
  const std::string key = keyOf(q);
  const auto& calls = d.byCall.part(key);
  auto it = calls.find(key);
  if (it == calls.end()) return std::nullopt;
  // Newest entry first; empty exchanges are passed over, so an older QSO can answer.
  for (auto w = it->second.rbegin(); w != it->second.rend(); ++w)
    if (!w->exchange.empty()) return w->exchange;
  return std::nullopt;
}

}  // namespace tarn
