// Converting a 100,000-QSO log with a memo on every QSO into its listing, the whole run of TXTLOG
// (configuration, operator list, reading the log and memo files, writing and syncing the listing),
// and with the submitted logs (-EJ -EC -EA) written beside it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/qso_record.h"
#include "txtlog/converter_console.h"
#include "txtlog/converter_run.h"

namespace {

constexpr int kQsos = 100000;
constexpr int kRuns = 7;

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

void makeLog(const std::filesystem::path& dir) {
  static const char* const kExchanges[] = {"100110M", "2004H", "1001TAROU", "59 NIKKI", "10011KW", "01001L"};
  static const char* const kCalls[] = {"JA1ABC", "JH2XYZ/3", "7K1AAA", "JR6QQQ/JD1", "JA0ZZZ"};
  std::string log;
  std::string memo;
  log.reserve(std::size_t{kQsos} * tarn::kRecordSize);
  for (int i = 0; i < kQsos; ++i) {
    tarn::QsoRecord q;
    q.month = 12;
    q.day = static_cast<std::uint8_t>(1 + i % 28);
    q.time = static_cast<std::int16_t>((i / 60 % 24) * 100 + i % 60);
    tarn::setField(q.call, kCalls[i % 5]);
    q.rst = 59;
    tarn::setField(q.exchange, kExchanges[i % 6]);
    q.band = static_cast<std::uint8_t>(i % 13);
    q.mode = static_cast<std::uint8_t>(i % 4);
    q.power = static_cast<std::uint8_t>(i % 4);
    q.newMulti = static_cast<std::uint8_t>(i % 3 == 0);
    q.points = static_cast<std::uint8_t>(1 + i % 2);
    q.memoNo = static_cast<std::int16_t>(i % 30000 + 1);  // memo numbers are i16: 30,000 memos shared
    q.serial = static_cast<std::int16_t>(i % 10000);
    q.operatorNo = static_cast<std::uint8_t>(i % 4);
    q.cqFlag = static_cast<std::uint8_t>(i % 2);
    tarn::RecordBytes b = tarn::encodeRecord(q);
    log.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  for (int m = 0; m < 30000; ++m) {
    std::string text = "memo " + std::to_string(m) + ": worked on the second radio, check the exchange";
    std::string r(tarn::kMemoRecordSize, '\0');
    r[0] = static_cast<char>(text.size());
    r.replace(1, text.size(), text);
    memo += r;
  }
  writeFile(dir / "BENCH.BIN", log);
  writeFile(dir / "BENCH.MEM", memo);
  writeFile(dir / "tarn.cfg", "SENDNR $S$Q$P\r\nCITY 100110\r\nPXMULTI OFF\r\n");
  writeFile(dir / "tarn.op", "TARO                H         taro                TR\r\nHANAKO              M\r\n");
}

}  // namespace

int main() {
  char templ[] = "/tmp/txtlog_bench_XXXXXX";
  if (mkdtemp(templ) == nullptr) return 1;
  const std::filesystem::path dir = templ;
  makeLog(dir);
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  int devNull = ::open("/dev/null", O_RDWR);
  writeFile(dir / "tarn.sum", "CALLSIGN JA1ZZZ\nCONTEST JA-ACAG\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"BENCH"}, std::vector<std::string>{"-RK", "BENCH"},
        std::vector<std::string>{"-EJ", "-EC", "-EA", "-Y2026", "BENCH"}}) {
    std::vector<double> seconds;
    for (int run = 0; run < kRuns; ++run) {
      for (const char* name : {"BENCH.TXT", "BENCH.JRL", "BENCH.CBR", "BENCH.ADI"}) std::filesystem::remove(name);
      tarn::ConverterConsole console = tarn::openConsole(devNull, devNull);
      auto start = std::chrono::steady_clock::now();
      int code = tarn::runConverter(args, console);
      tarn::closeConsole(console);
      auto end = std::chrono::steady_clock::now();
      if (code != 0) {
        std::fprintf(stderr, "TXTLOG run failed with exit code %d\n", code);
        return 1;
      }
      seconds.push_back(std::chrono::duration<double>(end - start).count());
    }
    auto listingSize = std::filesystem::file_size("BENCH.TXT");
    std::sort(seconds.begin(), seconds.end());
    std::string what = std::to_string(listingSize) + "-byte listing";
    if (args.size() > 2) {
      what += " and the JARL, Cabrillo and ADIF logs (" + std::to_string(std::filesystem::file_size("BENCH.JRL")) +
              ", " + std::to_string(std::filesystem::file_size("BENCH.CBR")) + ", " +
              std::to_string(std::filesystem::file_size("BENCH.ADI")) + " bytes)";
    }
    std::string name;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) name += " " + args[i];
    std::printf("txtlog%s: %d QSOs with memos -> %s: median %.3f s, best %.3f s, worst %.3f s (%d runs%s)\n",
                name.c_str(), kQsos, what.c_str(), seconds[seconds.size() / 2], seconds.front(), seconds.back(),
                kRuns, args.size() > 2 ? "" : "; goal <= 0.5 s");
  }
  ::close(devNull);
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
  return 0;
}
