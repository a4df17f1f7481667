#include "app/station_figures.h"

#include "rules/exchange_rules.h"

namespace tarn {

void bookStationQso(StationFigures& f, const Settings& s, const RuleSwitches& sw, const QsoRecord& q) {
  QsoRecord copy = q;
  markMultiplier(f.list, s, sw, copy);
  countQso(f.statistics, s, copy, nullptr);
}

void rebookStation(StationFigures& f, const MultiplierList& list, const Settings& s, const RuleSwitches& sw,
                   const LogNodes& own, const std::map<std::string, std::vector<QsoRecord>>& others) {
  f.list = list;
  resetMultiplierTables(f.list);
  clearStatistics(f.statistics);
  for (const LogNode& n : own) bookStationQso(f, s, sw, n.qso);
  for (const auto& [position, records] : others)
    for (const QsoRecord& q : records) bookStationQso(f, s, sw, q);
}

}  // namespace tarn
