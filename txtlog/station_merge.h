// The station's QSOs for the listing and the submitted logs: on a position's log, the QSOs of every
// position of the station (its own log, and the other positions' logs tarn keeps beside it: LOG+NAME.BIN
// with LOG+NAME.MEM for each name LOG.NET lists) merged into one log in time order.
//
// Each position's QSOs keep their order; between positions the earlier QSO comes first (the own
// position first at the same minute). The memo files are joined and the memo numbers moved with them.
// A multiplier marks its first QSO at each position that worked it: merged, only the station's first
// QSO of each band and multiplier keeps the mark, so the claim counts it once. A station two positions
// worked on the same band (and mode group, with MODE) while they were apart is in the merged log twice:
// the later QSO is the station's duplicate, listed with 0 points and no multiplier and not counted as
// a QSO of the claim; with COUNTHIGH a CW and a phone QSO of a station on one band at two positions
// keep the higher points only, as in one position's log. Which of two QSOs of one minute is the later
// goes by the positions' names, so the claim is the same on every position's log
// (base/station_duplicates.h).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "txtlog/export_qsos.h"
#include "txtlog/run_settings.h"

namespace tarn {

struct StationPart {
  std::string name;            // the position ("own" for the log itself when no name is known)
  std::string_view logBytes;   // whole records only are read
  std::string_view memoBytes;
};

struct StationLog {
  std::string logBytes;
  std::string memoBytes;
  std::vector<std::pair<std::string, std::size_t>> counts;  // QSOs from each position, in the parts' order
  std::vector<std::uint16_t> partOf;  // per merged record: the part it came from
  std::vector<bool> duplicate;        // per merged record: a duplicate of another position's QSO
};

// The positions of a merged log's QSOs, numbered in name order (the parts' names must differ).
QsoPositions stationQsoPositions(std::span<const StationPart> parts, const StationLog& merged);

StationLog mergeStationLog(const RunSettings& s, std::span<const StationPart> parts);

// The position names a LOG.NET lists (one a line; anything but 1-8 letters and digits is skipped).
std::vector<std::string> stationPositions(std::string_view listBytes);

// "station: RUN 120, MULT 45 QSOs" for the console.
std::string stationCountsLine(const StationLog& merged);

}  // namespace tarn
