// What sending does for the entry line (core/logger_parts.h), answered by the CW messages, the voice
// messages and the keyer's own keys.
//
// ESC stops a voice message or the keyer; the key wait takes a character from the paddle while
// capture is on and tells a keyer device that failed; the TAB repeat check; a typed call character
// stops a CTRL Z loop; a corrected call goes into the message being sent; the main menu's CW entry;
// the function-key labels; the keyer's speed and side tone for the status header.
#pragma once

#include "core/logger_parts.h"
#include "cw/keyer_keys.h"
#include "cw/message_keys.h"

namespace tarn {

struct Tarn;

class CwSending final : public Sending {
 public:
  CwSending(Tarn& t, MessageModuleState& messages, KeyerKeysState& keyerKeys)
      : t_(t), messages_(messages), keyerKeys_(keyerKeys) {}
  bool stopSending() override;
  void callCharacterTyped() override;
  void callChanged(const QsoRecord& q) override;
  void settingsMenu() override;
  void drawKeyLabels() override;
  bool shownSpeed(bool& sideTone, int& wpm) override;

 private:
  Tarn& t_;
  MessageModuleState& messages_;
  KeyerKeysState& keyerKeys_;
};

}  // namespace tarn
