// The CheckCall panel (GRPH P): for the call on the entry line, the earliest QSOs of that station in
// the log, one line per band in use (bands 1.9 MHz .. 10 GHz; QSOs on the WARC bands have no line).
//
// The call is taken up to its first blank, with a portable suffix ("/" at position 5 or later) cut,
// and compared with each logged QSO's dupeCall, so JA1ABC/1 finds JA1ABC while JD1/JA1ABC finds only
// QSOs logged with that same prefix form. A line holds the QSOs of its band in log order, each as
// time, call, the first 8 characters of the exchange and the mode; the panel shows its first 26
// characters. With the station network each band's line goes on after the own log's QSOs with the other
// positions' (name order, each position's in the order of its file), such a QSO marked with the first
// letters of its position in place of its mode, so a band the own log has not worked shows the first
// other position's QSO there. Not a window of the stack: the panel stays open across QSOs and is drawn again before
// every key wait of the entry line; closing it leaves blanks that the caller covers.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "base/qso_record.h"
#include "rules/dupe_check.h"
#include "rules/log_nodes.h"
#include "screen/text_screen.h"
#include "tools/side_panel.h"

namespace tarn {

inline constexpr int kCheckCallBands = 13;   // band indices 0..12

struct CheckCallLine {
  std::string text;       // at most 31 characters
  std::string position;   // the other position whose QSO opens the line; empty: the own log's, or none
};

// The lines of the panel for bands 0..12 for the call of q. The own log's QSOs of the call are found
// through the duplicate index (brought up to date, and rebuilt when a position it holds no longer
// carries the call), as the duplicate check finds them; then those of `others`, when given.
std::array<CheckCallLine, kCheckCallBands> checkCallLines(
    DupeIndex& index, const LogNodes& nodes, const QsoRecord& q,
    const std::map<std::string, std::vector<QsoRecord>>* others = nullptr);

struct CheckCallPanel final : SidePanel {
  // `station`: where the other positions' QSOs are asked for at each drawing (null, or pointing to
  // null: the own log only).
  CheckCallPanel(TextScreen& screen, DupeIndex& index, const LogNodes& nodes,
                 const std::array<bool, kBandTableSize>& bandInUse, StationQsos* const* station = nullptr)
      : SidePanel(screen, false), index_(index), nodes_(nodes), bandInUse_(bandInUse), station_(station) {}
  void draw(const QsoRecord& q) override;

 private:
  // Columns 43..75, rows 3 .. 4 + the number of bands in use.
  PanelArea area() const override { return {43, 3, 75, 4 + bandsInUse()}; }
  int bandsInUse() const;
  DupeIndex& index_;
  const LogNodes& nodes_;
  const std::array<bool, kBandTableSize>& bandInUse_;
  StationQsos* const* station_;
};

}  // namespace tarn
