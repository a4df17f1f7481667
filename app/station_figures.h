// The station's figures for the status table and the score: every position's QSOs booked into a
// multiplier list and statistics of their own (the position's own figures, and the marks and points
// its log holds, are untouched). A QSO that comes or is logged is booked as it comes; a change or a
// deletion at any position books everything again. Points are the table's: COUNTHIGH is not applied
// across positions.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/qso_record.h"
#include "rules/log_nodes.h"
#include "rules/multiplier_list.h"
#include "rules/statistics.h"

namespace tarn {

struct Settings;
struct RuleSwitches;

struct StationFigures {
  MultiplierList list;  // the position's list, its worked flags the station's
  Statistics statistics;
};

// One more QSO of the station.
void bookStationQso(StationFigures& f, const Settings& s, const RuleSwitches& sw, const QsoRecord& q);
// Everything again: the own log's nodes and the other positions' QSOs. `list` gives the entries.
void rebookStation(StationFigures& f, const MultiplierList& list, const Settings& s, const RuleSwitches& sw,
                   const LogNodes& own, const std::map<std::string, std::vector<QsoRecord>>& others);

}  // namespace tarn
