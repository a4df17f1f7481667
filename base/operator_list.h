// The operator list "tarn.op" (found regardless of case), read the same way by the logger and TXTLOG.
//
// Lines beginning with ";" are comments; every other line is one operator in fixed columns: 1..20 the
// name (taken as it stands, shorter when the line is), 21..23 the power code (upper-cased; H, M, L or P
// gives the power class 3, 2, 1 or 0, anything else 3), 31..50 the text "$O" sends in the phone modes,
// 51..70 the text it sends in CW (both without trailing blanks). A UTF-8 file is taken to Shift-JIS.
// Slot 1 is the anonymous operator; slots 2..51 take the operator lines in file order (lines after the
// 50th are not read); slot 0 is never used. A QSO's operatorNo indexes the slots.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

inline constexpr int kOperatorSlots = 52;     // 0 unused, 1 anonymous, 2..51 from the list file
inline constexpr int kOperatorNameWidth = 20;

struct OperatorEntry {
  std::string name;             // up to 20 bytes; 20 blanks in a slot the file did not fill
  std::uint8_t powerClass = 3;  // index into the power letters "PLMH"
  std::string phoneText;        // trailing blanks removed
  std::string cwText;
};

struct OperatorTable {
  std::array<OperatorEntry, kOperatorSlots> entries;
  int count = 0;  // 0 without a list file, else 1 + the operator lines read
};

// Every slot blank, count 0: the operator tools are off.
OperatorTable emptyOperatorTable();
// The table from the file's bytes.
OperatorTable readOperatorList(std::string_view fileBytes);

}  // namespace tarn
