/*
 * Turns a QSO's exchange into a description of its multiplier: kind, names and the bands where it
 * is worked. The index from the look-up is a prefecture or subprefecture number under the variants
 * and a table entry otherwise, which decides where names and marks are read.
 */
#include "rules/multiplier_info.h"

#include "rules/exchange_rules.h"
#include "rules/multiplier_list.h"

namespace tarn {

std::string_view variantNumberName(int number) {
  return number <= 100 ? prefectureName(number) : subprefectureName(number);
}

bool variantNumberWorked(const MultiplierList& list, Band band, int number) {
  // Number 101 becomes place 51, and 114 becomes place 64.
  const int j = number <= 100 ? number : number - 50;   // subprefectures follow the 50 prefectures
  if (bandIndex(band) >= kVariantBands || j < 0 || j >= kVariantIndexCount) return false;
  return list.variantWorked[static_cast<std::size_t>(bandIndex(band))][static_cast<std::size_t>(j)] != 0;
}

MultiplierInfo multiplierInfo(MultiplierList& list, const Settings& s, const RuleSwitches& sw, const QsoRecord& qso) {
  MultiplierInfo info;
  if (!sw.multiplierCheck) return info;
  const int idx = lookupMultiplier(list, s, sw, qso);
  if (idx <= 0) {
    info.kind = s.unlistedMulti ? MultiplierInfo::Kind::kNoMultiplier : MultiplierInfo::Kind::kInvalid;
    return info;
  }
  info.kind = MultiplierInfo::Kind::kMultiplier;
  // The flag is the one booking left in the record; nothing is booked here.
  info.newMultiplier = qso.newMulti != 0;
  if (usesPrefectureNumbers(sw.contestVariant, bandOf(qso))) {
    info.place = variantNumberName(idx);
    // Bands from kVariantBands up come out false, so the loop can cover the whole row.
    for (int b = 0; b < kBandTableSize; ++b)
      info.worked[static_cast<std::size_t>(b)] = variantNumberWorked(list, static_cast<Band>(b), idx);
    return info;
  }
  const std::string_view name = multiplierName(list, idx);
  if (s.undefMulti) {
    info.entry = name;
  } else {
    info.place = prefectureName(prefectureOf(s, sw, qso));
    // An entry named like its prefecture is given once, as the place.
    if (name != info.place) info.entry = name;
  }
  for (int b = 0; b < kBandTableSize; ++b)
    info.worked[static_cast<std::size_t>(b)] = multiplierWorked(list, static_cast<Band>(b), idx);
  return info;
}

}  // namespace tarn
