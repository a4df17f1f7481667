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
#include "core/logger_parts.h"
#include "rules/dupe_check.h"
#include "rules/log_nodes.h"
#include "screen/text_screen.h"

namespace tarn {

inline constexpr int kCheckCallBands = 13;   // band indices 0..12

// The lines of the panel for bands 0..12 (each at most 31 characters) for the call of q. The QSOs of
// the call are found through the duplicate index (brought up to date, and rebuilt when a position it
// holds no longer carries the call), as the duplicate check finds them.
std::array<std::string, kCheckCallBands> checkCallLines(DupeIndex& index, const LogNodes& nodes, const QsoRecord& q);

struct CheckCallPanel final : Panel {
  CheckCallPanel(TextScreen& screen, DupeIndex& index, const LogNodes& nodes,
                 const std::array<bool, kBandTableSize>& bandInUse)
      : screen_(screen), index_(index), nodes_(nodes), bandInUse_(bandInUse) {}
  bool open = false;
  void toggle(const QsoRecord& q);
  void draw(const QsoRecord& q);
  void qsoLogged(const QsoRecord&) override {}   // the next key wait draws it for the new QSO
  void beforeKeyWait(const QsoRecord& q) override {
    shown_ = q;
    if (open) draw(q);
  }
  // While the operator waits: drawn again for the QSO of the last key wait, over what the waiting
  // steps drew under it (the status window's indicators).
  void whileWaiting() {
    if (open) draw(shown_);
  }

 private:
  int bandsInUse() const;
  QsoRecord shown_;
  TextScreen& screen_;
  DupeIndex& index_;
  const LogNodes& nodes_;
  const std::array<bool, kBandTableSize>& bandInUse_;
};

}  // namespace tarn
