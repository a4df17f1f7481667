// Converting a 100,000-QSO log with a memo on every QSO into its listing, the whole run of TXTLOG
// (configuration, operator list, reading the log and memo files, writing and syncing the listing),
// and with the submitted logs (-EJ -EC -EA) written beside it; then a 1,000,000-QSO log with all three
// submitted logs, each run in a child process that reports its time and the memory it took beyond
// what it started with (its peak resident size less its resident size at the start).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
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
constexpr int kBigQsos = 1000000;
constexpr int kBigRuns = 5;

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

void makeLog(const std::filesystem::path& dir, const char* name, int qsos) {
  static const char* const kExchanges[] = {"100110M", "2004H", "1001TAROU", "59 NIKKI", "10011KW", "01001L"};
  static const char* const kCalls[] = {"JA1ABC", "JH2XYZ/3", "7K1AAA", "JR6QQQ/JD1", "JA0ZZZ"};
  std::string log;
  std::string memo;
  log.reserve(std::size_t(qsos) * tarn::kRecordSize);
  for (int i = 0; i < qsos; ++i) {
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
  writeFile(dir / (std::string(name) + ".BIN"), log);
  writeFile(dir / (std::string(name) + ".MEM"), memo);
  writeFile(dir / "tarn.cfg", "SENDNR $S$Q$P\r\nCITY 100110\r\nPXMULTI OFF\r\n");
  writeFile(dir / "tarn.op", "TARO                H         taro                TR\r\nHANAKO              M\r\n");
}

// The resident size of this process now, in bytes.
long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

struct ChildRun {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the run
  long extraBytes = 0;  // peak resident size less the resident size at the start
  bool ok = false;
};

// One run of TXTLOG in a child process.
ChildRun runInChild(const std::vector<std::string>& args, int devNull) {
  int pipeFd[2];
  ChildRun r;
  if (::pipe(pipeFd) != 0) return r;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFd[0]);
    const long start = residentBytes();
    rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    const double startCpu = double(before.ru_utime.tv_sec + before.ru_stime.tv_sec) +
                            double(before.ru_utime.tv_usec + before.ru_stime.tv_usec) / 1e6;
    tarn::ConverterConsole console = tarn::openConsole(devNull, devNull);
    const auto begin = std::chrono::steady_clock::now();
    const int code = tarn::runConverter(args, console);
    tarn::closeConsole(console);
    ChildRun out;
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    out.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6 - startCpu;
    out.extraBytes = usage.ru_maxrss * 1024 - start;
    out.ok = code == 0;
    if (::write(pipeFd[1], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) ::_exit(2);
    ::_exit(0);
  }
  ::close(pipeFd[1]);
  const bool read = pid > 0 && ::read(pipeFd[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
  ::close(pipeFd[0]);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  r.ok = read && r.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

}  // namespace

int main() {
  char templ[] = "/tmp/txtlog_bench_XXXXXX";
  if (mkdtemp(templ) == nullptr) return 1;
  const std::filesystem::path dir = templ;
  makeLog(dir, "BENCH", kQsos);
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

  makeLog(dir, "BIG", kBigQsos);
  std::vector<double> seconds;
  std::vector<double> cpu;
  std::vector<long> extra;
  for (int run = 0; run < kBigRuns; ++run) {
    for (const char* name : {"BIG.TXT", "BIG.JRL", "BIG.CBR", "BIG.ADI"}) std::filesystem::remove(name);
    const ChildRun r = runInChild({"-EJ", "-EC", "-EA", "-Y2026", "BIG"}, devNull);
    if (!r.ok) {
      std::fprintf(stderr, "TXTLOG run of the 1,000,000-QSO log failed\n");
      return 1;
    }
    seconds.push_back(r.seconds);
    cpu.push_back(r.cpuSeconds);
    extra.push_back(r.extraBytes);
  }
  std::sort(seconds.begin(), seconds.end());
  std::sort(extra.begin(), extra.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf("txtlog -EJ -EC -EA: %d QSOs with memos -> the listing and the JARL, Cabrillo and ADIF logs "
              "(%ju, %ju, %ju, %ju bytes): median %.3f s, best %.3f s, worst %.3f s (CPU time median %.3f s); memory "
              "beyond the start: "
              "median %.1f MB, %.0f bytes a QSO, worst %.0f bytes a QSO (%d runs; goals <= 0.6 s, <= 128 bytes a QSO)\n",
              kBigQsos, std::uintmax_t(std::filesystem::file_size("BIG.TXT")),
              std::uintmax_t(std::filesystem::file_size("BIG.JRL")), std::uintmax_t(std::filesystem::file_size("BIG.CBR")),
              std::uintmax_t(std::filesystem::file_size("BIG.ADI")), seconds[seconds.size() / 2], seconds.front(),
              seconds.back(), cpu[cpu.size() / 2], extra[extra.size() / 2] / 1e6, double(extra[extra.size() / 2]) / kBigQsos,
              double(extra.back()) / kBigQsos, kBigRuns);
  ::close(devNull);
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
  return 0;
}
