// The QSOs of the log in memory, as the checks and the statistics read them.
//
// A node is the 56-byte record plus the lengths of its two derived keys, which are prefixes of `call`:
// callText (up to the first blank) and dupeCall (callText without a portable suffix: a "/" at
// character 5 or later cuts the rest). storeNode keeps them matching the record. Node k is record k of
// the log file (core/log_store.h).
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "base/qso_record.h"

namespace tarn {

struct LogNode {
  QsoRecord qso;
  std::uint8_t callLength = 0;   // callText = call[0, callLength)
  std::uint8_t dupeLength = 0;   // dupeCall = call[0, dupeLength)
};

// File order; stable references on append.
using LogNodes = std::deque<LogNode>;

std::string_view callText(const LogNode& n);
std::string_view dupeCall(const LogNode& n);
// The duplicate key of a call text: a "/" at 1-based position 5 or later cuts from there.
std::string_view dupeCallOf(std::string_view callText);
// Copies a record into a node and recomputes callText and dupeCall.
void storeNode(LogNode& n, const QsoRecord& q);

}  // namespace tarn
