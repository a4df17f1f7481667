#include "tools/side_panel.h"

namespace tarn {

void SidePanel::toggle(const QsoRecord& q) {
  {
    KeptConsole kept(screen_);
    hideCursor(screen_);
    const PanelArea a = area();
    setConsoleWindow(screen_, a.x1, a.y1, a.x2, a.y2);
    clearWindow(screen_);
  }
  open = !open;
  if (open) draw(q);
}

void SidePanel::drawFor(const QsoRecord* editing) {
  if (editing) shown_ = *editing;
  if (shownNow()) draw(shown_);
}

void SidePanel::editModeLeft(const QsoRecord& current) {
  aside_ = false;
  shown_ = current;
  if (open) draw(current);
}

}  // namespace tarn
