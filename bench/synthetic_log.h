// A log of `count` QSOs for the benchmarks: calls of a few thousand stations spread over the 13 bands,
// SSB and CW, all on one evening.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/qso_record.h"

namespace tarn::bench {

// Milliseconds on the steady clock since `start`.
inline double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A call of station n: twelve prefixes, a digit, three letters (n below 2,109,120 gives each its own).
inline std::string callOf(std::uint32_t n) {
  static const char* prefixes[] = {"JA", "JR", "JH", "JE", "JF", "JG", "JI", "JJ", "JK", "JL", "7K", "7L"};
  std::string c = prefixes[n % 12];
  c += static_cast<char>('0' + (n / 12) % 10);
  n /= 120;
  for (int i = 0; i < 3; ++i, n /= 26) c += static_cast<char>('A' + n % 26);
  return c;
}

inline void writeSyntheticLog(const std::filesystem::path& path, int count) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count) * tarn::kRecordSize);
  for (int i = 0; i < count; ++i) {
    tarn::QsoRecord q;
    tarn::setField(q.call, "JA" + std::to_string(i % 10) + std::string(1, static_cast<char>('A' + i % 26)) +
                               std::to_string(i % 997));
    tarn::setField(q.exchange, std::to_string(1000 + i % 900));
    q.band = static_cast<std::uint8_t>(i % 13);
    q.mode = static_cast<std::uint8_t>(i % 2);
    q.month = 12;
    q.day = 20;
    q.time = static_cast<std::int16_t>(2100 + i % 59);
    auto r = tarn::encodeRecord(q);
    bytes.append(r.begin(), r.end());
  }
  std::ofstream(path, std::ios::binary) << bytes;
  // On disk, as a log tarn wrote is: the first sync a benchmark times must not flush it.
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace tarn::bench
