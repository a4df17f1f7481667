// Reads a record: key port file back into port changes (microseconds, value).
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cw/morse_reader.h"

namespace tarn::test {

inline std::vector<PortChange> readRecordFile(const std::string& path) {
  std::vector<PortChange> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long long micros = 0;
    std::string hex;
    if (!(fields >> micros >> hex) || hex.size() != 2) {
      out.push_back({-1, 0xEE});  // a malformed line shows up in the comparison
      continue;
    }
    out.push_back({micros, static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16))});
  }
  return out;
}

inline std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          (name + "_" + std::to_string(::getpid()))).string();
}

}  // namespace tarn::test
