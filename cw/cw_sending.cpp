#include "cw/cw_sending.h"

#include "core/tarn.h"

namespace tarn {

bool CwSending::stopSending() { return stopMessages(t_, messages_); }



void CwSending::callCharacterTyped() { tarn::callCharacterTyped(messages_); }

void CwSending::callChanged(const QsoRecord& q) { tarn::callChanged(messages_, q); }

void CwSending::settingsMenu() { cwMenu(t_, messages_); }

void CwSending::drawKeyLabels() { drawMessageLabels(t_, messages_); }

bool CwSending::shownSpeed(bool& sideTone, int& wpm) {
  if (!messages_.keyer) return false;
  bool shown = false;
  messages_.keyer->withKeyer([&](KeyerState& k) {
    sideTone = k.sideTone;
    wpm = keyerSpeed(k);
    shown = true;
  });
  return shown;
}

}  // namespace tarn
