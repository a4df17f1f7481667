#include "rules/log_nodes.h"

namespace tarn {

std::string_view callText(const LogNode& n) {
  const std::string_view call(n.qso.call.data(), kCallWidth);
  return call.substr(0, call.find(' '));
}

std::string_view dupeCall(const LogNode& n) { return dupeCallOf(callText(n)); }

void storeNode(LogNode& n, const QsoRecord& q) { n.qso = q; }

}  // namespace tarn
