#include "rules/log_nodes.h"

namespace tarn {

std::string_view callText(const LogNode& n) { return {n.qso.call.data(), n.callLength}; }
std::string_view dupeCall(const LogNode& n) { return {n.qso.call.data(), n.dupeLength}; }

std::string_view dupeCallOf(std::string_view call) {
  // 1-based position 5 or later is index 4 or later.
  auto slash = call.find('/', 4);
  return slash == std::string_view::npos ? call : call.substr(0, slash);
}

void storeNode(LogNode& n, const QsoRecord& q) {
  n.qso = q;
  std::string_view call(q.call.data(), kCallWidth);
  call = call.substr(0, call.find(' '));
  n.callLength = static_cast<std::uint8_t>(call.size());
  n.dupeLength = static_cast<std::uint8_t>(dupeCallOf(call).size());
}

}  // namespace tarn
