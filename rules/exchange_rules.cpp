#include "rules/exchange_rules.h"

#include <algorithm>

namespace tarn {

namespace {

std::string_view exchangeOf(const QsoRecord& q) { return {q.exchange.data(), q.exchange.size()}; }

// The text read as a decimal number; 0 when it is not one. Long runs saturate (they match nothing).
long decimalValue(std::string_view t) {
  constexpr long kSaturated = 1'000'000'000L;
  long v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return 0;
    if (v <= kSaturated) v = v * 10 + (c - '0');
  }
  return std::min(v, kSaturated);
}

bool isDecimal(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool subprefectureNumber(long v) { return v >= 101 && v <= 114; }

}  // namespace

namespace {

// The multiplier key of an exchange as a view into it (each rule keeps a part of the text).
struct KeyView {
  std::string_view key;
  int prefectureDigits = 0;
  long keyValue = 0;
};

KeyView keyOf(const Settings& s, const RuleSwitches& sw, std::string_view exchange) {
  std::string_view w = lenientFirstWordView(exchange);
  if (s.jarl) w = jarlCutView(w);
  KeyView k;
  k.prefectureDigits = prefectureDigits(w);
  const bool local = isLocalText(s.local, s.locMin, w);
  k.key = shapeKeyView(w, local, KeyShape{s.cut, s.lcut, s.tail, s.ltail}, sw.cutEnabled);
  k.keyValue = decimalValue(k.key);
  return k;
}

// The look-up of an exchange: the QSO's own, or of a flagged QSO what follows the "#".
int lookupExchange(MultiplierList& list, const Settings& s, const RuleSwitches& sw, const QsoRecord& qso,
                   std::string_view exchange) {
  // A QSO flagged with "#" always passes. It counts as the multiplier of what follows the "#" when
  // that is one, and as no multiplier otherwise: never as an entry it does not name.
  if (std::optional<std::string_view> rest = exchangeAfterFlagView(exchange)) {
    if (rest->empty() || rest->front() == ' ') return kNoMultiplier;
    const int index = lookupExchange(list, s, sw, qso, *rest);
    return index != kNotValid ? index : kNoMultiplier;
  }
  const KeyView k = keyOf(s, sw, exchange);
  if (list.openList) {
    const int result = s.pxMulti != 0 ? findOrInsertOpenEntry(list, prefixMultiplier({qso.call.data(), qso.call.size()}, s.pxMulti))
                                      : findOrInsertOpenEntry(list, k.key);
    // A full open list still accepts the QSO, without a multiplier.
    return result > 0 ? result : kNoMultiplier;
  }
  int bucket = 1;
  if (!list.nonAja) {
    bucket = k.prefectureDigits;
    if (bucket < 1 || bucket > kPrefectureCount) return kNotValid;
    if (subprefectureNumber(k.keyValue)) bucket = 1;
    if (usesPrefectureNumbers(sw.contestVariant, qso.band)) {
      const bool number = k.key.size() <= 3 && isDecimal(k.key) &&
                          ((k.keyValue >= 2 && k.keyValue <= 50) || subprefectureNumber(k.keyValue));
      return number ? static_cast<int>(k.keyValue) : kNotValid;
    }
  }
  const int result = findBucketCode(list, bucket, k.key);
  if (result == kNotValid && s.unlistedMulti) return kNoMultiplier;
  return result;
}

}  // namespace

MultiplierKey multiplierKey(const Settings& s, const RuleSwitches& sw, const QsoRecord& qso) {
  const KeyView k = keyOf(s, sw, exchangeOf(qso));
  return MultiplierKey{std::string(k.key), k.prefectureDigits, k.keyValue};
}

int lookupMultiplier(MultiplierList& list, const Settings& s, const RuleSwitches& sw, const QsoRecord& qso) {
  if (!sw.multiplierCheck) return 1;
  return lookupExchange(list, s, sw, qso, exchangeOf(qso));
}

bool exchangeValid(MultiplierList& list, const Settings& s, const RuleSwitches& sw, const QsoRecord& qso) {
  return lookupMultiplier(list, s, sw, qso) != kNotValid;
}

MultiplierSlot multiplierSlot(MultiplierList& list, const Settings& s, const RuleSwitches& sw, const QsoRecord& qso) {
  const int idx = lookupMultiplier(list, s, sw, qso);
  const Band band = bandOf(qso);
  // No multiplier, no valid number (an exchange a band change left invalid), a WARC band: nothing.
  if (idx <= 0 || !bandInTable(band)) return {};
  const bool local = isLocal(s, qso);
  if (s.lmulckOff && local) return {};
  if (s.mulckOff && !local) return {};
  if (usesPrefectureNumbers(sw.contestVariant, band)) {
    const int j = idx <= 100 ? idx : idx - 50;
    if (j < 0 || j >= kVariantIndexCount) return {};
    return {MultiplierSlot::kVariant, band, j};
  }
  if (idx >= kMultiplierTableSize) return {};
  return {MultiplierSlot::kTable, band, idx};
}

bool slotWorked(const MultiplierList& list, const MultiplierSlot& slot) {
  const auto band = static_cast<std::size_t>(slot.band);
  const auto i = static_cast<std::size_t>(slot.index);
  switch (slot.kind) {
    case MultiplierSlot::kTable: return list.table[i].worked[band] != 0;
    case MultiplierSlot::kVariant: return list.variantWorked[band][i] != 0;
    default: return false;
  }
}

void setSlotWorked(MultiplierList& list, const MultiplierSlot& slot, bool worked) {
  const auto band = static_cast<std::size_t>(slot.band);
  const auto i = static_cast<std::size_t>(slot.index);
  const std::uint8_t flag = worked ? 1 : 0;
  if (slot.kind == MultiplierSlot::kVariant) list.variantWorked[band][i] = flag;
  else list.table[i].worked[band] = flag;
  if (worked) ++list.bandMultCount[band];
  else --list.bandMultCount[band];
}

int markSlot(MultiplierList& list, const Settings& s, const RuleSwitches& sw, const MultiplierSlot& slot,
             QsoRecord& qso) {
  qso.newMulti = 0;
  if (slot.kind == MultiplierSlot::kNone || slotWorked(list, slot)) return -1;
  const auto band = static_cast<std::size_t>(slot.band);
  const auto i = static_cast<std::size_t>(slot.index);
  ++list.bandMultCount[band];
  qso.newMulti = 1;
  if (slot.kind == MultiplierSlot::kVariant) {
    list.variantWorked[band][i] = 1;
    return -1;
  }
  list.table[i].worked[band] = 1;
  const int prefecture = prefectureOf(s, sw, qso);
  list.prefWorked[band][static_cast<std::size_t>(prefecture)] = 1;
  return prefecture;
}

void markMultiplier(MultiplierList& list, const Settings& s, const RuleSwitches& sw, QsoRecord& qso) {
  markSlot(list, s, sw, multiplierSlot(list, s, sw, qso), qso);
}

namespace {

int prefectureOfExchange(const Settings& s, const RuleSwitches& sw, std::string_view exchange) {
  // A QSO flagged with "#" is the multiplier of what follows the "#", and so of its prefecture.
  if (std::optional<std::string_view> rest = exchangeAfterFlagView(exchange)) return prefectureOfExchange(s, sw, *rest);
  std::string_view w = lenientFirstWordView(exchange);
  if (s.jarl) w = jarlCutView(w);
  if (sw.cutEnabled && s.cut > 0) w = applyCutView(w, s.cut);
  if (!isDecimal(w)) return 0;
  if (subprefectureNumber(decimalValue(w))) return 1;
  const int n = prefectureDigits(exchange);
  return n <= kPrefectureCount ? n : 0;   // codes such as 99 name no prefecture
}

}  // namespace

int prefectureOf(const Settings& s, const RuleSwitches& sw, const QsoRecord& qso) {
  return prefectureOfExchange(s, sw, exchangeOf(qso));
}

bool isLocal(const Settings& s, const QsoRecord& qso) {
  return isLocalText(s.local, s.locMin, strictFirstWordView(exchangeOf(qso)));
}

bool isLocalForPoints(const Settings& s, const QsoRecord& qso) {
  if (!localListActive(s.local)) return false;  // no list: nothing is local (the text need not be built)
  return isLocalText(s.local, s.locMin, joinedNonBlank(exchangeOf(qso)));
}

}  // namespace tarn
