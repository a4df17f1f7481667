// The QSOs of the log in memory, as the checks and the statistics read them.
//
// A node is the 56-byte record and nothing else (a million QSOs cost 56 MB): its two keys are read
// from `call` when asked for, callText (up to the first blank) and dupeCall (callText without a
// portable suffix: a "/" at character 5 or later cuts the rest). Node k is record k of the log file
// (core/log_store.h). The nodes live in blocks that are never moved or doubled: the log grows by one
// block at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "base/qso_record.h"

namespace tarn {

struct LogNode {
  QsoRecord qso;
};
static_assert(sizeof(LogNode) == 56, "a node is its record");

// File order; stable references on append.
using LogNodes = std::deque<LogNode>;

std::string_view callText(const LogNode& n);
std::string_view dupeCall(const LogNode& n);
// The duplicate key of a record, as a view into its call.
std::string_view dupeCall(const QsoRecord& q);
// Copies a record into a node.
void storeNode(LogNode& n, const QsoRecord& q);

}  // namespace tarn
