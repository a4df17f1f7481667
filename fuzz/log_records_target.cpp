// A log file and a memo file of any bytes, as the logger loads them: the whole records are kept and a
// torn tail is kept aside; the log re-saved (a full rewrite, then one more QSO appended) is
// byte-identical for the whole records; every memo reads back within its record.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/qso_record.h"
#include "core/log_store.h"
#include "device/host_log_files.h"
#include "fuzz/fuzz_target.h"

namespace tarn::fuzz {
namespace {

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeWhole(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  expect(out.good(), "the fuzz input is written to its scratch folder");
}

// A scratch folder, removed with everything in it at the end of the input.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    const char* base = ::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarn-fuzz-XXXXXX";
    expect(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
    path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

// Parts: the memo file, then the log file.
void logRecordsTarget(std::string_view input) {
  const auto part = pieces(input, 2);
  const std::string_view memoBytes = part[0], logBytes = part[1];
  const std::size_t whole = logBytes.size() / kRecordSize * kRecordSize;

  ScratchFolder scratch;
  HostLogFiles files;
  LogStore log;
  log.files = &files;
  nameLog(log, "fuzz", scratch.path);
  const std::string logPath = scratch.path + "/" + log.logPath;
  writeWhole(logPath, logBytes);
  writeWhole(scratch.path + "/" + log.memoPath, memoBytes);

  expect(openLog(log), "the log opens");
  SerialCounters counters;
  loadLog(log, counters, 1);
  expect(log.nodes.size() == logBytes.size() / kRecordSize, "every whole record is loaded");
  expect(log.ignoredBytes == logBytes.size() - whole, "the torn tail is counted");
  if (log.ignoredBytes) expect(readWhole(log.ignoredCopy) == logBytes.substr(whole), "the torn tail is kept aside");
  expect(readWhole(logPath) == logBytes.substr(0, whole), "loading leaves the whole records as they were");

  rewriteLog(log);
  expect(readWhole(logPath) == logBytes.substr(0, whole), "a loaded log re-saved is byte-identical");
  expect(readWhole(scratch.path + "/" + log.backupPath) == logBytes.substr(0, whole),
         "the backup generation holds the log as loaded");

  QsoRecord q;
  setField(q.call, "JA1ZZZ");
  q.serial = static_cast<std::int16_t>(counters.all);
  appendQso(log, q);
  const RecordBytes added = encodeRecord(q);
  expect(readWhole(logPath) == std::string(logBytes.substr(0, whole)) +
                                   std::string(added.begin(), added.end()),
         "a QSO logged after loading lands on the record boundary");

  openMemoFile(log);
  expect(log.memoCount == static_cast<int>(memoBytes.size() / kMemoRecordSize) ||
             log.memoCount == static_cast<int>((memoBytes.size() + kMemoRecordSize - 1) / kMemoRecordSize),
         "the memo count is the number of memo records");
  for (int n = 0; n <= log.memoCount + 1; ++n) expect(readMemo(log, n).size() < kMemoRecordSize, "a memo fits its record");
  closeLog(log);
}

}  // namespace tarn::fuzz
