// Edit mode on a 100,000-QSO log (a plain main: every figure is one line), the log on the disk of the
// temporary folder, the rules replaying with the example multiplier list:
//   move / page per key: the cursor moved and the 20 rows of the log window read from the file and drawn
//   change in place: the record written and synced, the QSO booked again where the change reaches
//     (the records settled anew written back), the status drawn: exchange and report together right
//     after a delete and insert, then one scored field at a time in a row (exchange, call, band, mode);
//     a change of the report alone, which scores nothing, books nothing
//   delete / insert: the full atomic rewrite (5.6 MB) with its syncs, the log replayed
//   station log (the station network): the own log and three other positions of 100,000 QSOs each
//     merged in time order, as edit mode's station log does at every key
// Each figure once with the default rules and once with COUNTHIGH and MODE on (the costliest replay).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/contest_rules.h"
#include "core/edit_mode.h"
#include "core/tarn.h"
#include "device/host_files.h"
#include "device/host_log_files.h"
#include "rules/multiplier_list.h"
#include "synthetic_log.h"

using namespace tarn;
using tarn::bench::msSince;
using Steady = std::chrono::steady_clock;

namespace {

struct Figures {
  double mean = 0, p99 = 0, max = 0;
};
Figures figuresOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  Figures f;
  for (double x : v) f.mean += x;
  f.mean /= static_cast<double>(v.size());
  f.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
  f.max = v.back();
  return f;
}
void print(const char* what, const Figures& f) {
  std::printf("  %-42s mean %8.3f ms  p99 %8.3f ms  max %8.3f ms\n", what, f.mean, f.p99, f.max);
}

void run(bool countHigh, const std::filesystem::path& folder) {
  constexpr int kQsos = 100000;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  bench::writeSyntheticLog(folder / "EDIT.bin", kQsos);
  HostLogFiles files;
  Tarn t;
  t.log.files = &files;
  TextScreen screen;
  screen.sleepMs = [](std::uint32_t) {};
  t.screen = &screen;
  t.settings.mode = countHigh;
  t.settings.countHigh = countHigh;
  ListRules rules(t);
  StatusScreen display(t);
  t.parts.rules = &rules;
  t.parts.display = &display;
  const FileRead list = readWholeFile(TARN_EXAMPLES "/ACAG.DAT");
  if (list.state == FileState::kRead) loadMultiplierList(t.multipliers, list.bytes);
  resetMultiplierTables(t.multipliers);
  nameLog(t.log, "EDIT", folder.string());
  if (!openLog(t.log)) return;
  loadLog(t.log, t.logging.serials, 0);
  openMemoFile(t.log);
  rules.replayLog();
  std::printf("%s, %zu QSOs:\n", countHigh ? "COUNTHIGH and MODE on" : "default rules", t.log.nodes.size());
  const std::size_t bookingBytes = sizeof(t.bookings) + t.bookings.chainOf.capacity() * sizeof(std::uint16_t) +
                                  t.bookings.chains.capacity() * sizeof(MultiplierBookings::Chain) +
                                  t.bookings.next.capacity() * sizeof(std::uint32_t);
  std::printf("  multiplier bookings after the replay: %.0f KB\n", static_cast<double>(bookingBytes) / 1024.0);

  std::mt19937 rng(5);
  const std::pair<EditAction, int> moves[] = {{EditAction::kPrevious, 40}, {EditAction::kNext, 40},
                                              {EditAction::kPreviousPage, 10}, {EditAction::kNextPage, 10},
                                              {EditAction::kFirstPage, 1}};
  std::vector<double> perKey;
  EditCursor c{kQsos - 1, 20};
  for (int i = 0; i < 5000; ++i) {
    int pick = static_cast<int>(rng() % 101);
    EditAction a = EditAction::kPrevious;
    for (const auto& [action, weight] : moves) {
      if (pick < weight) {
        a = action;
        break;
      }
      pick -= weight;
    }
    const auto start = Steady::now();
    moveEditCursor(c, a, static_cast<long>(t.log.nodes.size()));
    drawEditWindow(t, c);
    perKey.push_back(msSince(start));
  }
  print("move / page (5000 keys)", figuresOf(perKey));

  std::map<std::string, std::vector<QsoRecord>> others;
  for (const char* position : {"MULT", "P2", "P3"}) {
    std::vector<QsoRecord>& records = others[position];
    for (const LogNode& n : t.log.nodes) records.push_back(n.qso);
  }
  std::vector<double> merges;
  std::size_t lines = 0;
  for (int i = 0; i < 30; ++i) {
    const auto start = Steady::now();
    lines = stationLines(t.log.nodes, others).size();
    merges.push_back(msSince(start));
  }
  std::printf("  station log of %zu QSOs (own and 3 positions):\n", lines);
  print("  merged in time order (30)", figuresOf(merges));

  std::vector<double> change, del, ins;
  for (int i = 0; i < 20; ++i) {
    const std::size_t k = rng() % t.log.nodes.size();
    QsoRecord q = t.log.nodes[k].qso;
    q.rst = static_cast<std::uint8_t>(q.rst == 59 ? 57 : 59);
    setField(q.exchange, std::to_string(1000 + rng() % 900));
    auto start = Steady::now();
    changeRecord(t, k, q);
    change.push_back(msSince(start));
    QsoRecord kept = t.log.nodes[k].qso;
    start = Steady::now();
    deleteRecord(t, k);
    del.push_back(msSince(start));
    start = Steady::now();
    insertRecord(t, k, kept);
    ins.push_back(msSince(start));
  }
  // Changes in a row, each of one scored field in turn: a multiplier's mark, a duplicate key, a band
  // and a mode group move.
  std::vector<double> scored;
  for (int i = 0; i < 200; ++i) {
    const std::size_t k = rng() % t.log.nodes.size();
    QsoRecord q = t.log.nodes[k].qso;
    switch (i % 4) {
      case 0: setField(q.exchange, std::to_string(1000 + rng() % 900)); break;
      case 1: setField(q.call, "JA" + std::to_string(rng() % 10) + "X" + std::to_string(rng() % 997)); break;
      case 2: q.band = static_cast<std::uint8_t>((q.band + 1) % 13); break;
      default: q.mode = static_cast<std::uint8_t>(q.mode ^ 1); break;
    }
    const auto start = Steady::now();
    changeRecord(t, k, q);
    scored.push_back(msSince(start));
  }
  std::vector<double> reportOnly;
  for (int i = 0; i < 50; ++i) {
    const std::size_t k = rng() % t.log.nodes.size();
    QsoRecord q = t.log.nodes[k].qso;
    q.rst = static_cast<std::uint8_t>(q.rst == 59 ? 57 : 59);
    const auto start = Steady::now();
    changeRecord(t, k, q);
    reportOnly.push_back(msSince(start));
  }
  std::vector<double> writeOnly;
  for (int i = 0; i < 50; ++i) {
    const std::size_t k = rng() % t.log.nodes.size();
    const auto start = Steady::now();
    changeQso(t.log, k, t.log.nodes[k].qso);
    writeOnly.push_back(msSince(start));
  }
  print("change in place (20)", figuresOf(change));
  print("change in place, one scored field (200)", figuresOf(scored));
  print("  of it the record written and synced (50)", figuresOf(writeOnly));
  print("change in place, report only (50)", figuresOf(reportOnly));
  print("delete (20)", figuresOf(del));
  print("insert (20)", figuresOf(ins));
  closeLog(t.log);
}

}  // namespace

int main() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tarn_edit_bench_" + std::to_string(::getpid()));
  run(false, folder);
  run(true, folder);
  std::filesystem::remove_all(folder);
  return 0;
}
