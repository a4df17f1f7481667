#include "rules/qso_line.h"

#include <algorithm>
#include <cstdio>

#include "base/qso_record.h"

namespace tarn {

EntryLayout entryLayout(bool serials) {
  if (serials) return EntryLayout{2, 6, 11, 21, 24, 5, 30, 35, 38, 39};
  return EntryLayout{2, 2, 7, 17, 20, 9, 30, 35, 38, 39};
}

std::string reportText(int rst, Mode mode) {
  char b[8];
  if (mode == Mode::kCw) std::snprintf(b, sizeof b, "%02d9", std::clamp(rst, 0, 99));
  else std::snprintf(b, sizeof b, " %02d", std::clamp(rst, 0, 99));
  return b;
}

}  // namespace tarn
