#include "cw/keyer_settings.h"

#include <algorithm>

namespace tarn {

void applyKeyerSettings(KeyerState& k, const Settings& s) {
  setWeight(k, s.weight);
  setSpeed(k, s.wpm);
  k.sideTone = s.tone;
  if (!k.sideTone) k.toneOn = false;
  k.dotCode = s.reverse ? kDash : kDot;
  k.dashCode = s.reverse ? kDot : kDash;
  k.pttUsed = s.pttControl;
  setPttDelay(k, s.pttDelay);
  setPttHold(k, s.pttHold);
  setLoopSeconds(k, s.loop);
  setVoiceLoopSeconds(k, s.vloop);
  k.cqMax = static_cast<std::uint8_t>(std::clamp(s.cqMax, 1, 255));
}

}  // namespace tarn
