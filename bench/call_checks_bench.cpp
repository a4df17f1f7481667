// Super check partial and check call figures with the real MASTER.SCP (skipped when absent) and a
// 100,000-QSO log: loading the list at start-up, and the work of both panels per key of the call field
// (each key draws the SuperCheck2 and CheckCall panels for the call as typed so far).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device/host_files.h"
#include "tools/check_call.h"
#include "tools/super_check.h"
#include "synthetic_log.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarn::bench::msSince;

tarn::QsoRecord typed(const std::string& call) {
  tarn::QsoRecord q;
  tarn::setField(q.call, call);
  return q;
}

// The time of `draw` at each key of the calls typed key by key, `rounds` times over, sorted.
std::vector<double> perKeyMs(const std::vector<std::string>& calls, int rounds,
                             const std::function<void(const tarn::QsoRecord&)>& draw) {
  std::vector<double> ms;
  for (int round = 0; round < rounds; ++round)
    for (const std::string& call : calls)
      for (std::size_t n = 1; n <= std::min<std::size_t>(call.size(), 10); ++n) {
        const tarn::QsoRecord q = typed(call.substr(0, n));
        const auto start = Clock::now();
        draw(q);
        ms.push_back(msSince(start));
      }
  std::sort(ms.begin(), ms.end());
  return ms;
}

void printPerKey(const char* what, const char* target, const std::vector<double>& ms) {
  double sum = 0;
  for (double v : ms) sum += v;
  std::printf("%s: mean %.3f ms, median %.3f ms, 99th percentile %.3f ms, max %.3f ms over %zu keys%s\n", what,
              sum / static_cast<double>(ms.size()), ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back(), ms.size(),
              target);
}

}  // namespace

int main() {
  const std::string scpPath = TARN_SHARED_DATA "/MASTER.SCP";
  if (!std::filesystem::exists(scpPath)) {
    std::printf("skipped: %s not found (the super check figures need the real file)\n", scpPath.c_str());
    return 0;
  }
  // Start-up: the file read and the list built, best of five.
  double loadMs = 1e9;
  tarn::ScpList list;
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    const tarn::FileRead file = tarn::readWholeFile(scpPath);
    list = tarn::loadScpList(file.bytes);
    loadMs = std::min(loadMs, msSince(start));
  }
  std::printf("MASTER.SCP: %zu calls, read and loaded in %.2f ms (best of 5)\n", list.size(), loadMs);

  tarn::LogNodes nodes;
  for (int i = 0; i < 100000; ++i) {
    tarn::QsoRecord q = typed("JA" + std::to_string(i % 10) + std::string(1, static_cast<char>('A' + i % 26)) +
                              std::to_string(i % 997));
    tarn::setField(q.exchange, std::to_string(1000 + i % 900));
    q.band = static_cast<std::uint8_t>(i % 13);
    q.mode = static_cast<std::uint8_t>(i % 2);
    q.time = static_cast<std::int16_t>(2100 + i % 59);
    tarn::storeNode(nodes.emplace_back(), q);
  }
  std::array<bool, tarn::kBandTableSize> inUse{};
  inUse.fill(true);
  tarn::TextScreen screen;
  tarn::SuperCheckPanel superCheck(screen, list);
  tarn::DupeIndex index;
  tarn::CheckCallPanel checkCall(screen, index, nodes, inUse);
  superCheck.toggle(typed(""));
  // The duplicate index is built once, as the start-up replay of the log builds it.
  const auto indexStart = Clock::now();
  checkCall.toggle(typed("JA1ABC"));
  std::printf("duplicate index built for 100,000 QSOs at the first draw: %.2f ms (once, at start-up)\n",
              msSince(indexStart));

  // Calls typed key by key, as the operator types them (the first and last ones of the file, calls of
  // the log, a wildcard form and one that matches nothing).
  std::vector<std::string> calls = {"JA1ABC", "JA1A", "K1ABC", "DL1ABC", "JA3Q?B", "JH1XYZ/1", "ZZ9ZZZ"};
  calls.push_back(std::string(list.entry(0)));
  calls.push_back(std::string(list.entry(list.size() / 2)));
  calls.push_back(std::string(list.entry(list.size() - 1)));
  printPerKey("100,000-QSO log, both panels per key of the call field", " (target <= 1 ms)",
              perKeyMs(calls, 20, [&](const tarn::QsoRecord& q) {
                superCheck.drawFor(&q);
                checkCall.drawFor(&q);
              }));

  // A position of a station: three other positions of 100,000 QSOs each, walked by the CheckCall panel
  // after the own log at every key.
  struct Others : tarn::StationQsos {
    std::map<std::string, std::vector<tarn::QsoRecord>> view;
    std::optional<std::string> workedAt(const tarn::QsoRecord&) override { return std::nullopt; }
    std::optional<std::string> exchangeElsewhere(const tarn::QsoRecord&) override { return std::nullopt; }
    const std::map<std::string, std::vector<tarn::QsoRecord>>* otherPositions() const override { return &view; }
  } others;
  for (const char* position : {"MULT", "P2", "P3"}) {
    std::vector<tarn::QsoRecord>& records = others.view[position];
    for (const tarn::LogNode& n : nodes) records.push_back(n.qso);
  }
  tarn::StationQsos* station = &others;
  tarn::CheckCallPanel stationCheckCall(screen, index, nodes, inUse, &station);
  stationCheckCall.toggle(typed("JA1ABC"));
  printPerKey("own 100,000 + 3 x 100,000 QSOs of other positions, the CheckCall panel per key", "",
              perKeyMs(calls, 5, [&](const tarn::QsoRecord& q) { stationCheckCall.drawFor(&q); }));
  return 0;
}
