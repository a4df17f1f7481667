#include "net/station_share.h"

namespace tarn {

void StationShare::qsoLogged(const QsoRecord&) {
  // The usual case: one QSO more at the end. Anything else is matched record by record.
  if (!log_.nodes.empty() && log_.nodes.size() == net_.own.ids.live.size() + 1) {
    shareOwnQso(net_, ownLogged(net_.own, log_, log_.nodes.size() - 1));
    return;
  }
  for (const StationMessage& m : reconcileOwnQsos(net_.own, log_)) shareOwnQso(net_, m);
}

void StationShare::editModeLeft(const QsoRecord&) {
  for (const StationMessage& m : reconcileOwnQsos(net_.own, log_)) shareOwnQso(net_, m);
}

}  // namespace tarn
