// The contest variant chosen on the command line: the normal contest, -FD or -6D. In both field-day
// variants the QSOs on 1.9 .. 1200 MHz exchange prefecture numbers (2..50) and Hokkaido
// subprefecture numbers (101..114) in place of the multiplier list's codes; the logger's checks and
// tables and TXTLOG's listing ask usesPrefectureNumbers for that one rule.
#pragma once

#include <cstdint>

#include "base/qso_record.h"

namespace tarn {

enum class ContestVariant : std::uint8_t { kNormal = 1, kFd = 2, kSixD = 3 };

// True for -FD and -6D.
constexpr bool isFieldDayVariant(ContestVariant variant) { return variant != ContestVariant::kNormal; }

// True when QSOs on the band exchange prefecture and subprefecture numbers in the variant.
constexpr bool usesPrefectureNumbers(ContestVariant variant, int band) {
  return isFieldDayVariant(variant) && band >= kBand1_9 && band <= kBand1200;
}
constexpr bool usesPrefectureNumbers(ContestVariant variant, Band band) {
  return usesPrefectureNumbers(variant, bandIndex(band));
}

}  // namespace tarn
