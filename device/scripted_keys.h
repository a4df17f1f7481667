// The scripted keyboard for tests: a queue of keys the Keyboard reads from, in order.
//
// Keys pushed as KeyCodes are final (the program's CAPS state does not touch them); keys pushed as
// host bytes go through the real decoder, so CAPS applies to their letters as it does on a terminal.
// An empty script never blocks: a wait without limit on it throws ScriptExhausted, and so does a long
// run of idle polls that finds nothing, so a test whose code under test waits for a key it will never
// get fails instead of hanging. Each idle wait on an empty script is one such poll: the idle task
// runs again at once, as if the keyer or a deadline had woken it.
#pragma once

#include "screen/keyboard.h"

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace tarn {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the scripted keyboard has no more keys") {}
};

class ScriptedKeys : public KeyInput {
 public:
  ScriptedKeys() = default;
  ScriptedKeys(std::initializer_list<KeyCode> codes) { push(codes); }

  void push(KeyCode code, bool shift = false);
  void push(std::initializer_list<KeyCode> codes);
  void push(const KeyEvent& event) { events_.push_back(event); }
  // Host bytes as a terminal sends them ("ja1abc\r", "\x1b[24;2~"), decoded; a lone trailing ESC
  // counts as the ESC key.
  void pushBytes(std::string_view bytes);

  std::optional<KeyEvent> nextKey(int timeoutMs) override;
  // An idle wait on an empty script ends at once, as if something had woken it (one idle poll).
  std::optional<KeyEvent> nextKeyOrWake(int timeoutMs) override;
  bool reportsModifiers() const override { return reportsModifiers_; }
  void setReportsModifiers(bool on) { reportsModifiers_ = on; }

  std::size_t remaining() const { return events_.size(); }
  // How many empty polls in a row count as "waiting forever" (default 100000).
  void setIdleLimit(int polls) { idleLimit_ = polls; }

 private:
  std::deque<KeyEvent> events_;
  bool reportsModifiers_ = true;
  int idleLimit_ = 100000;
  int emptyPolls_ = 0;
};

}  // namespace tarn
