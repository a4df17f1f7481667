// Prints what the station's figures cost the main thread with 100,000 station QSOs (the own log's
// 25,000 and three other positions' 25,000 each, the full multiplier list, COUNTHIGH and MODE on);
// every figure is one line, the worst of its runs:
//   booking all again   what a start costs (and what every change cost while it booked all again)
//   another's change    a QSO of another position changed, then one deleted: taken out and booked
//   another's QSO came  one more QSO of another position
//   a catch-up's step   the changes one step of the wait books (the rest wait for the next step), and
//                       the worst such step of a fresh position whose figures grow from nothing
//   own QSO logged      the position's "Multipliers Info" and the station's, then the booking
//   edit mode ends      the own log followed after a change, a deletion and an insertion in its middle
//   station's rates     the rates the status table shows, merged from the own and the others' QSOs
//   Info window         the station's claim when the window opens: from the figures, and counted over
//                       the QSOs the station counts as it is while some QSO is flagged with "#"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/station_figures.h"
#include "app/station_network.h"
#include "config/settings.h"
#include "device/host_files.h"
#include "rules/exchange_rules.h"
#include "rules/multiplier_info.h"
#include "rules/multiplier_list.h"
#include "synthetic_log.h"

using namespace tarn;
using tarn::bench::msSince;
using tarn::bench::callOf;
using Steady = std::chrono::steady_clock;

namespace {

// The worst of `runs` runs of `f`, in ms.
template <typename F>
double worst(int runs, F f) {
  double w = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = Steady::now();
    f(i);
    w = std::max(w, msSince(start));
  }
  return w;
}

}  // namespace

int main() {
  constexpr int kPerPosition = 25000;
  if (!std::filesystem::exists(TARN_SHARED_DATA "/ACAG.DAT")) {
    std::printf("station_figures_bench: skipped: needs the full JARL multiplier list %s (optional test data)\n",
                TARN_SHARED_DATA "/ACAG.DAT");
    return 0;
  }
  const FileRead file = readWholeFile(TARN_SHARED_DATA "/ACAG.DAT");
  if (file.state != FileState::kRead) return 1;
  MultiplierList list;
  loadMultiplierList(list, file.bytes);
  resetMultiplierTables(list);
  std::vector<std::string> codes;
  for (const auto& bucket : list.buckets)
    for (const BucketNode& n : bucket) codes.push_back(n.code);
  Settings s;
  s.mode = true;
  s.countHigh = true;
  const RuleSwitches sw;

  std::mt19937 rng(2027);
  auto anyQso = [&] {
    QsoRecord q;
    setField(q.call, callOf(rng() % 30000));
    setField(q.exchange, codes[rng() % codes.size()] + "H");
    q.band = static_cast<std::uint8_t>(rng() % kBandTableSize);
    q.mode = static_cast<std::uint8_t>(rng() % 3);
    q.time = static_cast<std::int16_t>((rng() % 24) * 100 + rng() % 60);
    q.points = 1;
    return q;
  };
  LogNodes own;
  for (int i = 0; i < kPerPosition; ++i) own.push_back({anyQso()});
  std::map<std::string, std::vector<QsoRecord>> others;
  for (const char* name : {"MULT", "B40", "B80"})
    for (int i = 0; i < kPerPosition; ++i) others[name].push_back(anyQso());

  StationFigures f;
  const double rebookMs = worst(5, [&](int) { rebookStation(f, list, s, sw, own, others); });

  // A fresh position catching up: the figures grow from nothing, a wait's step of changes at a time.
  double catchUpMs = 0;
  {
    StationFigures fresh;
    rebookStation(fresh, list, s, sw, {}, {});
    std::vector<std::pair<const std::string*, const QsoRecord*>> coming;
    for (const auto& [name, records] : others)
      for (const QsoRecord& q : records) coming.emplace_back(&name, &q);
    for (std::size_t at = 0; at < coming.size(); at += kFiguresPerStep) {
      const auto start = Steady::now();
      for (std::size_t k = at; k < std::min(coming.size(), at + kFiguresPerStep); ++k)
        bookStationQso(fresh, s, sw, *coming[k].first, *coming[k].second);
      catchUpMs = std::max(catchUpMs, msSince(start));
    }
  }

  std::vector<QsoRecord>& mult = others["MULT"];
  const double changeMs = worst(200, [&](int) {
    const std::size_t k = rng() % mult.size();
    const QsoRecord after = anyQso();
    unbookStationQso(f, s, sw, "MULT", mult[k]);
    bookStationQso(f, s, sw, "MULT", after);
    mult[k] = after;
  });
  const double deleteMs = worst(200, [&](int) {
    const std::size_t k = rng() % mult.size();
    unbookStationQso(f, s, sw, "MULT", mult[k]);
    mult.erase(mult.begin() + static_cast<std::ptrdiff_t>(k));
  });
  const double cameMs = worst(200, [&](int) {
    mult.push_back(anyQso());
    bookStationQso(f, s, sw, "MULT", mult.back());
    stationQsoCame(f, mult.back(), mult.back().time, 0);
  });
  const double stepMs = worst(20, [&](int) {
    for (std::size_t n = 0; n < kFiguresPerStep; ++n) {
      const std::size_t k = rng() % mult.size();
      const QsoRecord after = anyQso();
      unbookStationQso(f, s, sw, "MULT", mult[k]);
      bookStationQso(f, s, sw, "MULT", after);
      mult[k] = after;
    }
  });
  const double ownMs = worst(200, [&](int) {
    own.push_back({anyQso()});
    const QsoRecord& q = own.back().qso;
    const MultiplierInfo info = stationMultiplierInfo(f, s, sw, q, multiplierInfo(list, s, sw, q));
    if (info.kind == MultiplierInfo::Kind::kNotChecked) std::printf("?");
    bookOwnQso(f, s, sw, own.back().qso);
  });
  const double editMs = worst(20, [&](int) {
    own[own.size() / 2].qso = anyQso();
    own.erase(own.begin() + static_cast<std::ptrdiff_t>(own.size() / 3));
    own.insert(own.begin() + static_cast<std::ptrdiff_t>(own.size() * 2 / 3), LogNode{anyQso()});
    followOwnLog(f, s, sw, own);
  });
  RateHistory ownRates;
  for (int i = 0; i < kPerPosition; ++i) recordRate(ownRates, static_cast<std::size_t>(i), i);
  double rate10 = 0;
  const double ratesMs = worst(200, [&](int) { rate10 += stationRates(f, ownRates).rate10; });
  ScoreSheet claim;
  const double infoMs = worst(5, [&](int) { claim = stationClaimedSheet(f, s, sw); });
  MultiplierList claimList = f.list;
  bool claimSame = stationClaimReplay(claimList, s, sw, own, others) == claim;
  // With a QSO flagged with "#" somewhere in the station the claim is counted over every QSO.
  mult.push_back(anyQso());
  setField(mult.back().exchange, "#" + codes[0]);
  bookStationQso(f, s, sw, "MULT", mult.back());
  ScoreSheet flaggedClaim;
  const double replayMs = worst(5, [&](int) { flaggedClaim = stationClaimedSheet(f, s, sw); });
  claimList = f.list;
  claimSame = claimSame && stationClaimReplay(claimList, s, sw, own, others) == flaggedClaim;
  // The figures kept step by step are those of a booking from scratch.
  StationFigures whole;
  rebookStation(whole, list, s, sw, own, others);
  const bool same =
      whole.statistics == f.statistics && whole.list.bandMultCount == f.list.bandMultCount && claimSame;

  std::size_t total = own.size();
  for (const auto& [name, records] : others) total += records.size();
  std::printf("station figures, %zu station QSOs (COUNTHIGH, MODE, %zu list codes), worst of each:\n", total,
              codes.size());
  std::printf("  booking all again (start)        %8.2f ms\n", rebookMs);
  std::printf("  another's change (out + in)      %8.4f ms\n", changeMs);
  std::printf("  another's deletion               %8.4f ms\n", deleteMs);
  std::printf("  another's QSO came               %8.4f ms\n", cameMs);
  std::printf("  a catch-up's step (%zu changes)  %8.4f ms\n", kFiguresPerStep, stepMs);
  std::printf("  a fresh catch-up's worst step    %8.4f ms (the figures growing from nothing)\n", catchUpMs);
  std::printf("  own QSO logged (info + booking)  %8.4f ms\n", ownMs);
  std::printf("  edit mode ends (3 edits)         %8.4f ms\n", editMs);
  std::printf("  station's rates (status table)   %8.4f ms (%.0f)\n", ratesMs, rate10 / 200);
  std::printf("  Info window (station's claim)    %8.4f ms\n", infoMs);
  std::printf("  Info window, a QSO flagged \"#\"   %8.2f ms\n", replayMs);
  std::printf("  kept step by step = booked from scratch (and both claims replayed): %s (score %lld)\n",
              same ? "yes" : "NO",
              static_cast<long long>(totalScore(claim)));
  return same ? 0 : 1;
}
