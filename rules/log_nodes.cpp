#include "rules/log_nodes.h"

namespace tarn {

namespace {

std::string_view callOf(const QsoRecord& q) {
  const std::string_view call(q.call.data(), kCallWidth);
  return call.substr(0, call.find(' '));
}

}  // namespace

std::string_view callText(const LogNode& n) { return callOf(n.qso); }

std::string_view dupeCall(const LogNode& n) { return dupeCallOf(callOf(n.qso)); }

std::string_view dupeCall(const QsoRecord& q) { return dupeCallOf(callOf(q)); }

void storeNode(LogNode& n, const QsoRecord& q) { n.qso = q; }

}  // namespace tarn
