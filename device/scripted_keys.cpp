#include "device/scripted_keys.h"

#include "base/key_decoder.h"

namespace tarn {

void ScriptedKeys::push(KeyCode code, bool shift) {
  KeyEvent event;
  event.code = code;
  event.shift = shift;
  events_.push_back(event);
}

void ScriptedKeys::push(std::initializer_list<KeyCode> codes) {
  for (KeyCode code : codes) push(code);
}

void ScriptedKeys::pushBytes(std::string_view bytes) {
  KeyDecoder decoder;
  feed(decoder, bytes);
  elapsed(decoder, decoder.escTimeoutMs);
  while (const std::optional<KeyEvent> event = takeKey(decoder)) events_.push_back(*event);
}

std::optional<KeyEvent> ScriptedKeys::nextKey(int timeoutMs) {
  if (events_.empty()) {
    if (timeoutMs < 0 || ++emptyPolls_ > idleLimit_) throw ScriptExhausted();
    return std::nullopt;
  }
  emptyPolls_ = 0;
  KeyEvent event = events_.front();
  events_.pop_front();
  return event;
}

std::optional<KeyEvent> ScriptedKeys::nextKeyOrWake(int timeoutMs) {
  if (events_.empty()) {
    if (++emptyPolls_ > idleLimit_) throw ScriptExhausted();
    return std::nullopt;
  }
  return nextKey(timeoutMs);
}

}  // namespace tarn
