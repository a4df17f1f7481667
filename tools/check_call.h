// The CheckCall panel (GRPH P): for the call on the entry line, the earliest QSOs of that station in
// the log, one line per band in use (bands 1.9 MHz .. 10 GHz; QSOs on the WARC bands have no line).
//
// The call is taken up to its first blank, with a portable suffix ("/" at position 5 or later) cut,
// and compared with each logged QSO's dupeCall, so JA1ABC/1 finds JA1ABC while JD1/JA1ABC finds only
// QSOs logged with that same prefix form. A line holds the QSOs of its band in log order, each as
// time, call, the first 8 characters of the exchange and the mode; the panel shows its first 26
// characters. Not a window of the stack: the panel stays open across QSOs and is drawn again before
// every key wait of the entry line; closing it leaves blanks that the caller covers.
#pragma once

#include <array>
#include <string>

#include "base/qso_record.h"
#include "rules/dupe_check.h"
#include "rules/log_nodes.h"
#include "screen/text_screen.h"
#include "tools/side_panel.h"

namespace tarn {

inline constexpr int kCheckCallBands = 13;   // band indices 0..12

// The lines of the panel for bands 0..12 (each at most 31 characters) for the call of q. The QSOs of
// the call are found through the duplicate index (brought up to date, and rebuilt when a position it
// holds no longer carries the call), as the duplicate check finds them.
std::array<std::string, kCheckCallBands> checkCallLines(DupeIndex& index, const LogNodes& nodes, const QsoRecord& q);

struct CheckCallPanel final : SidePanel {
  CheckCallPanel(TextScreen& screen, DupeIndex& index, const LogNodes& nodes,
                 const std::array<bool, kBandTableSize>& bandInUse)
      : SidePanel(screen, false), index_(index), nodes_(nodes), bandInUse_(bandInUse) {}
  void draw(const QsoRecord& q) override;

 private:
  // Columns 43..75, rows 3 .. 4 + the number of bands in use.
  PanelArea area() const override { return {43, 3, 75, 4 + bandsInUse()}; }
  int bandsInUse() const;
  DupeIndex& index_;
  const LogNodes& nodes_;
  const std::array<bool, kBandTableSize>& bandInUse_;
};

}  // namespace tarn
