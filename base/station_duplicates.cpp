#include "base/station_duplicates.h"

#include <algorithm>

namespace tarn {

bool apartByModeGroup(bool modeRule, std::uint8_t a, std::uint8_t b) {
  auto phone = [](std::uint8_t m) { return m == kModeSsb || m == kModeFm; };
  return modeRule && ((a == kModeCw && phone(b)) || (b == kModeCw && phone(a)));
}

std::int32_t stationTime(const QsoRecord& q, bool yearTurns) {
  const int month = yearTurns && q.month <= 2 ? q.month + 12 : q.month;
  return (month * 32 + q.day) * 2400 + q.time;
}

bool stationBefore(std::int32_t timeA, std::string_view positionA, std::int32_t timeB, std::string_view positionB) {
  return timeA != timeB ? timeA < timeB : positionA < positionB;
}

StationVerdict settleStationQso(std::span<const StationCounted> earlier, std::uint16_t position, std::uint8_t mode,
                                bool modeRule) {
  StationVerdict v;
  for (std::size_t i = 0; i < earlier.size(); ++i) {
    if (earlier[i].position == position) continue;
    if (!apartByModeGroup(modeRule, earlier[i].mode, mode)) return {true, -1};
    v.partner = static_cast<int>(i);
  }
  return v;
}

}  // namespace tarn
