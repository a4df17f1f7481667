// The contest's multiplier list as any bytes: the table keeps its size and its end marks, every
// bucket node points at a listed entry, and no code or name outgrows its width.
#include "fuzz/fuzz_target.h"
#include "rules/multiplier_list.h"

namespace tarn::fuzz {

void multiplierListTarget(std::string_view input) {
  MultiplierList list;
  const MultiplierLoadReport report = loadMultiplierList(list, input);
  expect(list.table.size() == static_cast<std::size_t>(kMultiplierTableSize), "the table keeps its size");
  expect(list.multiplierCount >= 0 && list.multiplierCount <= kMaxMultipliers, "at most 1499 multipliers");
  expect(report.entriesTaken >= 0 && report.entriesTaken <= kMaxMultipliers, "at most 1499 entries taken");
  expect(list.table[0].name == "???", "entry 0 is the no-multiplier mark");
  expect(list.table[list.multiplierCount + 1].name == "***", "the entry after the last is the end mark");
  for (int i = 1; i <= list.multiplierCount; ++i)
    expect(list.table[i].name.size() <= kMultiplierNameWidth, "a name keeps its width");
  expect(list.buckets[0].empty(), "bucket 0 stays empty");
  for (const auto& bucket : list.buckets)
    for (const BucketNode& node : bucket) {
      expect(node.code.size() <= kMultiplierCodeWidth, "a code is cut to six characters");
      expect(node.index >= 1 && node.index <= list.multiplierCount, "a bucket node points at a listed entry");
    }
  for (int band = 0; band < kBandTableSize; ++band)
    expect(list.bandMultCount[band] == 0, "loading works nothing");
}

}  // namespace tarn::fuzz
