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

void SidePanel::beforeKeyWait(const QsoRecord& q) {
  shown_ = q;
  if (shownNow()) draw(q);
}

void SidePanel::whileWaiting() {
  if (shownNow()) draw(shown_);
}

void SidePanel::editModeLeft(const QsoRecord& current) {
  aside_ = false;
  shown_ = current;
  if (open) draw(current);
}

}  // namespace tarn
