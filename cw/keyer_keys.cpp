#include "cw/keyer_keys.h"

#include <algorithm>
#include <cstring>

#include "core/entry_line.h"
#include "core/startup.h"
#include "core/tarn.h"
#include "cw/keyer.h"
#include "cw/messages.h"
#include "cw/paddle.h"
#include "screen/menu.h"

namespace tarn {

namespace {

using R = EntryResult;

constexpr std::uint8_t kErrorTitleColour = 2;  // red

KeyerKeysState& kks(Tarn& t) { return t.keyerKeys; }

void withKeyer(Tarn& t, const std::function<void(KeyerState&)>& fn) {
  if (t.messageState.keyer) t.messageState.keyer->withKeyer(fn);
}

// The status header shows the keyer's speed and side tone.
void redrawStatus(Tarn& t) {
  if (t.hooks.drawStatus && t.screen) t.hooks.drawStatus(t);
}

EntryResult speedKey(EntryContext& c, bool up) {
  bool changed = false;
  withKeyer(c.tarn, [&](KeyerState& k) { changed = up ? speedUp(k) : speedDown(k); });
  if (changed) redrawStatus(c.tarn);
  return R::kContinue;
}

EntryResult sideToneKey(EntryContext& c) {
  withKeyer(c.tarn, [](KeyerState& k) { toggleSideTone(k); });
  redrawStatus(c.tarn);
  return R::kContinue;
}

EntryResult swapPaddleKey(EntryContext& c) {
  withKeyer(c.tarn, [](KeyerState& k) { swapPaddle(k); });
  return R::kContinue;
}

EntryResult captureKey(EntryContext& c) {
  bool on = false;
  withKeyer(c.tarn, [&](KeyerState& k) { on = togglePaddleCapture(k); });
  kks(c.tarn).captureOn = on;
  return R::kContinue;
}

EntryResult pttKey(EntryContext& c) {
  withKeyer(c.tarn, [](KeyerState& k) { togglePtt(k); });
  return R::kContinue;
}

EntryResult triggerKey(EntryContext& c) {
  c.tarn.messageState.keyer->triggerPulse();
  return R::kContinue;
}

// SHIFT CTRL L sends "QRL?" (as a message: PTT wrapping with PTT control); CTRL L alone does what
// the row it replaced did (the last call copied into the call field).
EntryAction qrlOrElse(EntryAction plain) {
  return [plain](EntryContext& c) {
    if (!c.shift) return plain ? plain(c) : R::kContinue;
    Tarn& t = c.tarn;
    MacroContext ctx = macroContext(t);
    ExpandedMessage e = expandMessage("QRL?", c.qso, t.messageState.bank.cut, ctx);
    withKeyer(t, [&](KeyerState& k) {
      k.callInsertPos = 0;
      startMessage(k, e.text);
      k.abortOnType = false;
    });
    return R::kContinue;
  };
}

// The character the paddle gave, while capture is on, in the call field.
std::optional<KeyCode> capturedKey(Tarn& t, EntryField field) {
  if (field != EntryField::kCall || !kks(t).captureOn) return std::nullopt;
  std::optional<char> ch;
  withKeyer(t, [&](KeyerState& k) { ch = takeCapturedKey(k); });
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

bool reportDeviceError(Tarn& t) {
  KeyerKeysState& s = kks(t);
  if (!t.messageState.keyer || s.noticeOpen) return false;
  const int error = t.messageState.keyer->takeDeviceError();
  if (error == 0) return false;
  if (std::find(s.errorsShown.begin(), s.errorsShown.end(), error) != s.errorsShown.end()) return false;
  s.errorsShown.push_back(error);
  if (!t.screen || !t.keyboard) return false;
  TextScreen& screen = *t.screen;
  const std::uint8_t colour = windowState(screen).colour;
  setTextAttribute(screen, kAttrYellow);
  s.noticeOpen = true;
  struct Closed {
    bool& open;
    ~Closed() { open = false; }
  } closed{s.noticeOpen};
  noticeWindow(screen, t.windows, *t.keyboard, 10, 10, 71, 13, "Keyer", deviceErrorText(error), kErrorTitleColour,
               frameColour(t));
  setTextAttribute(screen, colour);
  return true;
}

void addKeyerCommands(Tarn& t) {
  if (!t.messageState.keyer) return;
  KeyerControl* keyer = t.messageState.keyer;
  t.status.keyerShown = [keyer](const Tarn&, bool& sideTone, int& wpm) {
    keyer->withKeyer([&](KeyerState& k) { sideTone = k.sideTone, wpm = keyerSpeed(k); });
  };
  EntryCommands& cmds = t.entryCommands;
  const EntryAction& same = sameInBothFields;
  addEntryCommand(cmds, {key::y, "CW speed up", [](EntryContext& c) { return speedKey(c, true); }, same});
  addEntryCommand(cmds, {key::ctrlY, "CW speed up", [](EntryContext& c) { return speedKey(c, true); }, same});
  addEntryCommand(cmds, {key::u, "CW speed down", [](EntryContext& c) { return speedKey(c, false); }, same});
  addEntryCommand(cmds, {key::ctrlU, "CW speed down", [](EntryContext& c) { return speedKey(c, false); }, same});
  addEntryCommand(cmds, {key::ctrlT, "side tone on/off", sideToneKey, same});
  addEntryCommand(cmds, {key::ctrlR, "swap the paddle contacts", swapPaddleKey, same});
  addEntryCommand(cmds, {key::ctrlQ, "paddle capture on/off", captureKey, {}});
  addEntryCommand(cmds, {key::backslash, "PTT line on/off", pttKey, same});
  addEntryCommand(cmds, {key::xfer, "PTT line on/off", pttKey, same});
  addEntryCommand(cmds, {key::x, "trigger pulse", triggerKey, same});
  // CTRL L: the logging core's row stays for CTRL L alone; with SHIFT it sends "QRL?".
  const EntryCommand* ctrlL = findEntryCommand(cmds, key::ctrlL);
  EntryAction plainCall = ctrlL ? ctrlL->call : EntryAction{};
  EntryAction plainExchange = ctrlL ? ctrlL->exchange : EntryAction{};  // ignored there
  addEntryCommand(cmds, {key::ctrlL, "last call, or with SHIFT \"QRL?\"", qrlOrElse(plainCall), plainExchange});

  // Any key wait tells a device error (the notice waits for its key with the same idle task).
  if (t.keyboard) {
    auto prevIdle = t.keyboard->idle;
    t.keyboard->idle = [&t, prevIdle] {
      if (prevIdle) prevIdle();
      reportDeviceError(t);
    };
  }
  // The entry line's key wait: a captured paddle character or a key, whichever comes first.
  auto prevPending = t.hooks.pendingKey;
  t.hooks.pendingKey = [prevPending](Tarn& tt, EntryField field) -> std::optional<KeyCode> {
    if (prevPending)
      if (auto k = prevPending(tt, field)) return k;
    if (!tt.keyboard) return std::nullopt;
    for (;;) {
      reportDeviceError(tt);
      if (auto k = capturedKey(tt, field)) return k;
      if (keyReady(*tt.keyboard)) return std::nullopt;  // the field reads it
      idleKeyReady(*tt.keyboard);
    }
  };
}

}  // namespace tarn
