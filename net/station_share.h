// The own log's QSOs handed to the station network as the logger changes them, through the logger's
// Panel plug (core/logger_parts.h): after each QSO logged, and once edit mode ends (its changes in
// place, insertions, deletions and band or mode changes, matched with the identities then). It draws
// nothing and takes no key.
#pragma once

#include "core/logger_parts.h"
#include "net/station_net.h"

namespace tarn {

class StationShare : public Panel {
 public:
  StationShare(StationNet& net, const LogStore& log) : net_(net), log_(log) {}
  void qsoLogged(const QsoRecord& q) override;
  void editModeLeft(const QsoRecord& current) override;

 private:
  StationNet& net_;
  const LogStore& log_;
};

}  // namespace tarn
