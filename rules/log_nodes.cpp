#include "rules/log_nodes.h"

namespace tarn {

std::string_view callText(const LogNode& n) {
  const std::string_view call(n.qso.call.data(), kCallWidth);
  return call.substr(0, call.find(' '));
}

std::string_view dupeCall(const LogNode& n) { return dupeCallOf(callText(n)); }

std::string_view dupeCallOf(std::string_view call) {
  // 1-based position 5 or later is index 4 or later.
  auto slash = call.find('/', 4);
  return slash == std::string_view::npos ? call : call.substr(0, slash);
}

void storeNode(LogNode& n, const QsoRecord& q) { n.qso = q; }

}  // namespace tarn
