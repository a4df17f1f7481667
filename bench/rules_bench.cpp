// Prints the rules and checks figures for a 100,000-QSO log (a plain main: every figure is one line).
//
//   duplicate check + redraw per key: what the call field does after each key of a call (the check
//     through the index by duplicate key, the entry line and the status table drawn again)
//   first check after start-up: the index built from the whole log
//   recompute statistics: COUNTHIGH and MODE on (multiplier tables, duplicate check, count QSO)
//   first check after the first QSO logged on a 1,000,000-QSO log: the index built at start-up takes
//     the new QSO's link (then the second QSO's, for the figure at rest)
//   load the multiplier list: the full list of the shared data
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/contest_rules.h"
#include "core/entry_line.h"
#include "core/tarn.h"
#include "rules/dupe_check.h"
#include "device/host_files.h"
#include "rules/exchange_rules.h"
#include "rules/multiplier_list.h"
#include "rules/statistics.h"
#include "synthetic_log.h"

using namespace tarn;
using tarn::bench::msSince;
using tarn::bench::callOf;
using Steady = std::chrono::steady_clock;

int main() {
  constexpr int kQsos = 100000;
  // Every figure here is taken with the full list's codes: without the optional test data there is none.
  if (!std::filesystem::exists(TARN_SHARED_DATA "/ACAG.DAT")) {
    std::printf("rules_bench: skipped: needs the full JARL multiplier list %s (optional test data, not here)\n",
                TARN_SHARED_DATA "/ACAG.DAT");
    return 0;
  }
  Tarn t;
  TextScreen screen;
  screen.sleepMs = [](std::uint32_t) {};
  t.screen = &screen;
  t.settings.mode = true;
  t.settings.countHigh = true;
  StatusScreen display(t);

  auto start = Steady::now();
  const FileRead file = readWholeFile(TARN_SHARED_DATA "/ACAG.DAT");
  if (file.state != FileState::kRead) {
    std::fprintf(stderr, "cannot read %s: %s\n", TARN_SHARED_DATA "/ACAG.DAT", file.problem.c_str());
    return 1;
  }
  MultiplierLoadReport report = loadMultiplierList(t.multipliers, file.bytes);
  const double loadMs = msSince(start);
  std::vector<std::string> codes;
  for (const auto& bucket : t.multipliers.buckets)
    for (const BucketNode& n : bucket) codes.push_back(n.code);

  // 100,000 QSOs: 30,000 stations, each worked on a few bands and modes, no duplicates.
  std::mt19937 rng(2026);
  while (t.log.nodes.size() < static_cast<std::size_t>(kQsos)) {
    QsoRecord q;
    setField(q.call, callOf(rng() % 30000));
    setField(q.exchange, codes[rng() % codes.size()] + "H");
    q.band = static_cast<std::uint8_t>(rng() % kBandTableSize);
    q.mode = static_cast<std::uint8_t>(rng() % 3);
    q.time = static_cast<std::int16_t>((rng() % 24) * 100 + rng() % 60);
    q.points = 1;
    if (checkDuplicate(t.dupes.index, t.log.nodes, q, true, false).duplicate) continue;
    t.log.nodes.emplace_back();
    storeNode(t.log.nodes.back(), q);
  }

  rebuildDupeIndex(t.dupes.index, t.log.nodes);   // as at start-up, before timing the first check
  DupeIndex fresh;
  start = Steady::now();
  rebuildDupeIndex(fresh, t.log.nodes);
  const double indexMs = msSince(start);

  start = Steady::now();
  recomputeStatistics(t.statistics, t.multipliers, t.dupes.index, t.log.nodes, t.settings, t.ruleSwitches);
  const double recomputeMs = msSince(start);

  // The Info window's claim (the score without the "#" QSOs) counted from the log when it opens.
  start = Steady::now();
  const ScoreSheet claimed = claimedScoreSheet(t.log.nodes, t.multipliers, t.settings, t.ruleSwitches);
  const double claimMs = msSince(start);

  // Typing calls key by key: after each key the call is checked and the entry line and status redrawn.
  constexpr int kCalls = 2000;
  std::vector<double> perKey;
  perKey.reserve(kCalls * 6);
  volatile int checksFound = 0;   // the checks' answers are used, as the entry line uses them
  for (int i = 0; i < kCalls; ++i) {
    const std::string call = callOf(rng() % 40000);
    QsoRecord q;
    q.band = static_cast<std::uint8_t>(rng() % kBandTableSize);
    q.mode = kModeCw;
    for (std::size_t k = 1; k <= call.size(); ++k) {
      setField(q.call, call.substr(0, k));
      const auto keyStart = Steady::now();
      const DupeCheckResult found =
          checkDuplicate(t.dupes.index, t.log.nodes, q, t.settings.mode, t.settings.countHigh);
      checksFound = checksFound + (found.duplicate ? 1 : 0);
      drawEntryLine(t, q, 23);
      display.drawStatus();
      perKey.push_back(msSince(keyStart));
    }
  }
  std::sort(perKey.begin(), perKey.end());

  // 1,000,000 QSOs indexed as at start-up; then one QSO logged, and the check of the next key.
  double firstAfterMs = 0, secondAfterMs = 0;
  {
    constexpr std::size_t kBig = 1000000;
    LogNodes big;
    for (std::size_t i = 0; i < kBig; ++i) {
      QsoRecord q;
      setField(q.call, callOf(static_cast<std::uint32_t>(i)));
      q.band = static_cast<std::uint8_t>(i % kBandTableSize);
      storeNode(big.emplace_back(), q);
    }
    DupeIndex index;
    rebuildDupeIndex(index, big);
    QsoRecord typed;
    setField(typed.call, "JA1ZZZ");
    for (double* figure : {&firstAfterMs, &secondAfterMs}) {
      QsoRecord logged;
      setField(logged.call, callOf(static_cast<std::uint32_t>(big.size())));
      storeNode(big.emplace_back(), logged);
      start = Steady::now();
      const bool duplicate = checkDuplicate(index, big, typed, false, false).duplicate;
      *figure = msSince(start);
      if (duplicate) std::printf("(unexpected duplicate)\n");
    }
  }
  double sum = 0;
  for (double v : perKey) sum += v;

  std::printf("log: %zu QSOs; multiplier list: %d entries\n", t.log.nodes.size(), t.multipliers.multiplierCount);
  std::printf("load multiplier list (ACAG.DAT, %d entries): %.3f ms\n", report.entriesTaken, loadMs);
  std::printf("build the duplicate index from 100,000 QSOs (first check after start-up): %.3f ms\n", indexMs);
  std::printf("recompute statistics, COUNTHIGH and MODE on: %.3f ms (score %lld)\n", recomputeMs,
              static_cast<long long>(totalScore(t.statistics, t.multipliers)));
  std::printf("the Info window's claimed score from 100,000 QSOs: %.3f ms (score %lld)\n", claimMs,
              static_cast<long long>(totalScore(claimed)));
  std::printf("duplicate check + entry line + status table per key (%zu keys): mean %.4f ms, p99 %.4f ms, max %.4f ms\n",
              perKey.size(), sum / static_cast<double>(perKey.size()),
              perKey[perKey.size() * 99 / 100], perKey.back());
  std::printf("1,000,000 QSOs indexed: the first key's check after the first QSO logged %.3f ms, after the second "
              "%.3f ms\n", firstAfterMs, secondAfterMs);
  return 0;
}
