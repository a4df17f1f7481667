#include "cw/keyer_keys.h"

#include <algorithm>
#include <cstring>

#include "core/entry_line.h"
#include "core/tarn.h"
#include "cw/keyer.h"
#include "cw/messages.h"
#include "cw/paddle.h"
#include "screen/menu.h"

namespace tarn {

namespace {

using R = EntryResult;

void withKeyer(KeyerControl* keyer, const std::function<void(KeyerState&)>& fn) {
  if (keyer) keyer->withKeyer(fn);
}

// The status header shows the keyer's speed and side tone.
void redrawStatus(Tarn& t) {
  if (t.screen) t.parts.display->drawStatus();
}

EntryResult speedKey(EntryContext& c, KeyerControl* keyer, bool up) {
  bool changed = false;
  withKeyer(keyer, [&](KeyerState& k) { changed = up ? speedUp(k) : speedDown(k); });
  if (changed) redrawStatus(c.tarn);
  return R::kContinue;
}

EntryResult sideToneKey(EntryContext& c, KeyerControl* keyer) {
  withKeyer(keyer, [](KeyerState& k) { toggleSideTone(k); });
  redrawStatus(c.tarn);
  return R::kContinue;
}

// SHIFT CTRL L sends "QRL?" (as a message: PTT wrapping with PTT control); CTRL L alone does what
// the row it replaced did (the last call copied into the call field).
EntryAction qrlOrElse(EntryAction plain, MessageModuleState& m) {
  return [plain, &m](EntryContext& c) {
    if (!c.shift) return plain ? plain(c) : R::kContinue;
    MacroContext ctx = macroContext(c.tarn, m);
    ExpandedMessage e = expandMessage("QRL?", c.qso, m.bank.cut, ctx);
    withKeyer(m.keyer, [&](KeyerState& k) { startMessage(k, MessageStart{e.text}); });
    return R::kContinue;
  };
}

// The character the paddle gave, while capture is on, in the call field.
std::optional<KeyCode> capturedKey(KeyerControl* keyer, const KeyerKeysState& s, EntryField field) {
  if (field != EntryField::kCall || !s.captureOn) return std::nullopt;
  std::optional<char> ch;
  withKeyer(keyer, [&](KeyerState& k) { ch = takeCapturedKey(k); });
  if (!ch) return std::nullopt;
  return capturedCharacterKey(*ch);
}

}  // namespace

KeyCode capturedCharacterKey(char ch) {
  if (ch == 0x08) return key::bs;
  if (ch == 0x17) return key::ctrlW;
  return keyCode(0xAA, static_cast<std::uint8_t>(ch));
}

std::string deviceErrorText(int error) {
  return std::string("The keyer's device failed: ") + std::strerror(error) +
         "\r\nSending has stopped and the key lines are off.";
}

bool reportDeviceError(Tarn& t, MessageModuleState& m, KeyerKeysState& s) {
  if (!m.keyer) return false;
  const int error = m.keyer->takeDeviceError();
  if (error == 0) return false;
  if (std::find(s.errorsShown.begin(), s.errorsShown.end(), error) != s.errorsShown.end()) return false;
  s.errorsShown.push_back(error);
  raiseNotice(t.wait, "Keyer", deviceErrorText(error));
  return true;
}

void addKeyerCommands(EntryCommands& cmds, MessageModuleState& m, KeyerKeysState& s) {
  if (!m.keyer) return;
  KeyerControl* keyer = m.keyer;
  KeyerKeysState* state = &s;
  const EntryAction& same = sameInBothFields;
  const EntryAction up = [keyer](EntryContext& c) { return speedKey(c, keyer, true); };
  const EntryAction down = [keyer](EntryContext& c) { return speedKey(c, keyer, false); };
  addEntryCommand(cmds, {key::y, "CW speed up", up, same});
  addEntryCommand(cmds, {key::ctrlY, "CW speed up", up, same});
  addEntryCommand(cmds, {key::u, "CW speed down", down, same});
  addEntryCommand(cmds, {key::ctrlU, "CW speed down", down, same});
  addEntryCommand(cmds, {key::ctrlT, "side tone on/off", [keyer](EntryContext& c) { return sideToneKey(c, keyer); },
                         same});
  addEntryCommand(cmds, {key::ctrlR, "swap the paddle contacts",
                         [keyer](EntryContext&) {
                           withKeyer(keyer, [](KeyerState& k) { swapPaddle(k); });
                           return R::kContinue;
                         },
                         same});
  addEntryCommand(cmds, {key::ctrlQ, "paddle capture on/off",
                         [keyer, state](EntryContext&) {
                           bool on = false;
                           withKeyer(keyer, [&](KeyerState& k) { on = togglePaddleCapture(k); });
                           state->captureOn = on;
                           return R::kContinue;
                         },
                         {}});
  const EntryAction ptt = [keyer](EntryContext&) {
    withKeyer(keyer, [](KeyerState& k) { togglePtt(k); });
    return R::kContinue;
  };
  addEntryCommand(cmds, {key::backslash, "PTT line on/off", ptt, same});
  addEntryCommand(cmds, {key::xfer, "PTT line on/off", ptt, same});
  addEntryCommand(cmds, {key::x, "trigger pulse",
                         [keyer](EntryContext&) {
                           withKeyer(keyer, [](KeyerState& k) { pulseTrigger(k); });
                           return R::kContinue;
                         },
                         same});
  // CTRL L: the logging core's row stays for CTRL L alone; with SHIFT it sends "QRL?".
  const EntryCommand* ctrlL = findEntryCommand(cmds, key::ctrlL);
  EntryAction plainCall = ctrlL ? ctrlL->call : EntryAction{};
  EntryAction plainExchange = ctrlL ? ctrlL->exchange : EntryAction{};  // ignored there
  addEntryCommand(cmds, {key::ctrlL, "last call, or with SHIFT \"QRL?\"", qrlOrElse(plainCall, m), plainExchange});
}

WaitSource keyerNoticesSource(Tarn& t, MessageModuleState& m, KeyerKeysState& s, std::function<int()> descriptor,
                              std::function<void()> drain) {
  return {"keyer notices", kEveryWait, std::move(descriptor), std::move(drain), {},
          [&t, &m, &s](WaitStep&) { reportDeviceError(t, m, s); }};
}

WaitSource paddleSource(MessageModuleState& m, KeyerKeysState& s) {
  return {"paddle characters", kCallField, {}, {}, {},
          [&m, &s](WaitStep& step) { step.given = capturedKey(m.keyer, s, EntryField::kCall); }};
}

}  // namespace tarn
