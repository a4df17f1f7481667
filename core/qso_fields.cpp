#include "core/qso_fields.h"

#include "core/clock.h"

namespace tarn {

void stampTime(Tarn& t, QsoRecord& q) {
  if (t.logging.manualTime) {
    q.month = static_cast<std::uint8_t>(t.logging.manualMonth);
    q.day = static_cast<std::uint8_t>(t.logging.manualDay);
    q.time = static_cast<std::int16_t>(t.logging.manualTimeValue);
    return;
  }
  LocalDateTime now = t.clock->localNow();
  q.month = static_cast<std::uint8_t>(now.month);
  q.day = static_cast<std::uint8_t>(now.day);
  q.time = static_cast<std::int16_t>(now.hour * 100 + now.minute);
}

bool serialsOn(const Tarn& t) { return t.settings.serial != SerialMode::kOff; }

int& serialCounter(Tarn& t, Band band) {
  auto& c = t.logging.serials;
  if (t.settings.serial == SerialMode::kBand && bandInTable(band))
    return c.band[static_cast<std::size_t>(bandIndex(band))];
  return c.all;
}

int tablePoints(const Settings& s, Band band, Mode mode) {
  if (!bandInTable(band)) return 1;  // the WARC bands have no row in the point tables
  return pointTableEntry(s, bandIndex(band), modeIndex(mode));
}

int qsoPoints(Tarn& t, Band band, Mode mode) {
  return t.parts.rules->points(band, mode);
}

void freshQsoDefaults(Tarn& t) {
  QsoRecord& q = t.logging.currentQso;
  int first = t.logging.contestVariant == ContestVariant::kSixD ? kBand50 : kBand1_9;
  int band = first;
  for (int b = first; b < kBandTableSize; ++b)
    if (t.logging.bandEnabled[b]) {
      band = b;
      break;
    }
  q.band = static_cast<std::uint8_t>(band);
  q.mode = band == kBand1_9 ? kModeCw : kModeSsb;
  q.rst = 59;
  q.points = 1;
  q.operatorNo = 0;
  q.power = t.logging.bandPower[band];
  t.entry.insertMode = true;
}

}  // namespace tarn
