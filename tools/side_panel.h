// The panels that stay open beside the entry line (SuperCheck2 at the left, CheckCall at the right).
//
// A side panel is not a window of the stack: nothing under it is saved, and closing it blanks its
// rectangle, which the caller covers by redrawing what lies there (the log window, the status). While
// it is open it is drawn as an overlay of the wait after each step, for the QSO whose field of the
// entry line waits (or, while none does, the QSO it was drawn for last), over what the overlays
// before it drew (the status window's indicators).
//
// In edit mode a panel over the log window steps aside: edit mode shows the log window drawn from
// the file, and the panel is drawn again once edit mode ends. A panel beside it stays and follows the
// QSO being changed; drawn again at every key wait, it shows the log as each change left it.
#pragma once

#include "base/qso_record.h"
#include "core/logger_parts.h"
#include "screen/text_screen.h"

namespace tarn {

// A panel's rectangle, frame included (absolute screen columns and rows).
struct PanelArea {
  int x1, y1, x2, y2;
};

struct SidePanel : Panel {
  bool open = false;
  // Opens (the rectangle cleared, then drawn for q) or closes (the rectangle blanked) the panel.
  void toggle(const QsoRecord& q);
  // Frame and lines for q.
  virtual void draw(const QsoRecord& q) = 0;
  void qsoLogged(const QsoRecord&) override {}   // the next key wait draws it for the new QSO
  // The overlay: drawn for `editing`, the QSO whose field waits (null: the one drawn for last).
  void drawFor(const QsoRecord* editing);
  void editModeEntered() override { aside_ = overLogWindow_; }
  void editModeLeft(const QsoRecord& current) override;

 protected:
  SidePanel(TextScreen& screen, bool overLogWindow) : screen_(screen), overLogWindow_(overLogWindow) {}
  ~SidePanel() override = default;
  virtual PanelArea area() const = 0;
  TextScreen& screen_;

 private:
  bool shownNow() const { return open && !aside_; }
  const bool overLogWindow_;
  bool aside_ = false;   // stepped aside for edit mode
  QsoRecord shown_;      // the QSO it was drawn for last
};

// The console window and the cursor as they were, given back when a panel is done drawing.
class KeptConsole {
 public:
  explicit KeptConsole(TextScreen& s) : s_(s), kept_(s.console) {}
  ~KeptConsole() { s_.console = kept_; }
  KeptConsole(const KeptConsole&) = delete;
  KeptConsole& operator=(const KeptConsole&) = delete;

 private:
  TextScreen& s_;
  ConsoleState kept_;
};

}  // namespace tarn
