#include "cw/keyer_settings.h"

#include "cw/paddle.h"

namespace tarn {

void applyKeyerSettings(KeyerState& k, const Settings& s) {
  setWeight(k, s.weight);
  setSpeed(k, s.wpm);
  setSideTone(k, s.tone);
  setPaddleReversed(k, s.reverse);
  setPttControl(k, s.pttControl);
  setPttDelay(k, s.pttDelay);
  setPttHold(k, s.pttHold);
  setLoopSeconds(k, s.loop);
  setVoiceLoopSeconds(k, s.vloop);
  setCqMax(k, s.cqMax);
}

}  // namespace tarn
