#include "cw/message_keys.h"

#include <optional>

#include "core/entry_line.h"
#include "core/tarn.h"
#include "cw/message_editor.h"

namespace tarn {

namespace {

using R = EntryResult;

MessageModuleState& ms(Tarn& t) { return t.messageState; }

void withKeyer(Tarn& t, const std::function<void(KeyerState&)>& fn) {
  if (ms(t).keyer) ms(t).keyer->withKeyer(fn);
}

void redrawLabels(Tarn& t) {
  if (t.screen) drawLabels(*t.screen, ms(t).bank, phoneWithVoice(t, t.logging.currentQso));
}

void redrawSpeed(Tarn& t) {
  if (t.hooks.drawStatus) t.hooks.drawStatus(t);
}

CwPanel panelOf(Tarn& t) {
  return CwPanel{*t.screen, t.windows, *t.keyboard, *ms(t).keyer, ms(t).bank, macroContext(t),
                 [&t] { redrawSpeed(t); }, [&t] { redrawLabels(t); }};
}

// Sends message n of a CW bank for the QSO; the keyer stays on after typing (abortOnType off).
void send(Tarn& t, int bankNo, int n, const QsoRecord& q) {
  MacroContext ctx = macroContext(t);
  withKeyer(t, [&](KeyerState& k) {
    sendMessage(k, ms(t).bank, bankNo, n, q, ms(t).bank.cut, ctx);
    k.abortOnType = false;
  });
}

EntryResult sendKey(EntryContext& c, int n) {
  Tarn& t = c.tarn;
  if (phoneWithVoice(t, c.qso)) playVoice(ms(t).voice, ms(t).bank.voiceBank, n);
  else send(t, ms(t).bank.currentBank, n, c.qso);
  return R::kContinue;
}

EntryResult editKey(EntryContext& c, int n) {
  Tarn& t = c.tarn;
  if (c.qso.mode != kModeCw) return R::kContinue;
  editMessage(*t.screen, t.windows, *t.keyboard, ms(t).bank, n);
  redrawLabels(t);
  return R::kContinue;
}

// Message 2 (new station) or 8 (duplicate) of bank A, or voice message 2 or 8 of voice bank 1.
void tabMessage(Tarn& t, const QsoRecord& q, bool duplicate) {
  const int n = duplicate ? 8 : 2;
  if (phoneWithVoice(t, q)) playVoice(ms(t).voice, 1, n);
  else send(t, 1, n, q);
}

bool isDuplicate(Tarn& t, const QsoRecord& q) { return t.hooks.isDuplicate && t.hooks.isDuplicate(t, q); }

EntryResult tabInCall(EntryContext& c) {
  Tarn& t = c.tarn;
  if (t.logging.editMode) return R::kContinue;
  // Message 8 goes out at once; the DUPE report waits for the repeat check at the next key wait.
  const bool duplicate = isDuplicate(t, c.qso);
  tabMessage(t, c.qso, duplicate);
  ms(t).tabSentDuplicate = duplicate;
  t.entry.tabPending = true;
  return R::kContinue;
}

EntryResult tabInExchange(EntryContext& c) {
  tabMessage(c.tarn, c.qso, false);
  return R::kContinue;
}

EntryResult confirmAndLog(EntryContext& c) {
  Tarn& t = c.tarn;
  if (t.logging.editMode) return R::kContinue;
  // Message 3 confirms a valid exchange and logs it; message 4 asks again, the "Invalid number"
  // notice shows until a key, and the exchange field goes on.
  if (exchangeIsValid(t, c.qso)) {
    send(t, 1, 3, c.qso);
    return R::kEndFieldDone;
  }
  send(t, 1, 4, c.qso);
  invalidExchangeNotice(t);
  return R::kContinue;
}

// The TAB repeat check: once the keyer has passed the call (or the message had none), the
// duplicate check runs again. It watches the keyer while the operator has not typed anything.
std::optional<EntryResult> tabRepeatCheck(EntryContext& c) {
  Tarn& t = c.tarn;
  if (!t.entry.tabPending || c.field != EntryField::kCall || t.logging.editMode) return std::nullopt;
  for (;;) {
    if (keyReady(*t.keyboard)) return std::nullopt;  // a key first: the field takes it
    int callPos = 0;
    withKeyer(t, [&](KeyerState& k) { callPos = k.callInsertPos; });
    if (callPos == 0) break;
    if (idleKeyReady(*t.keyboard)) return std::nullopt;
  }
  t.entry.tabPending = false;
  QsoRecord& q = c.qso;
  if (!isDuplicate(t, q)) {
    if (!phoneWithVoice(t, q)) {
      MacroContext ctx = macroContext(t);
      ExpandedMessage e = expandMessage(messageText(ms(t).bank, 1, 2), q, ms(t).bank.cut, ctx);
      if (!e.text.empty()) withKeyer(t, [&](KeyerState& k) { loadBank(k, 0, e.text); });
    }
    return R::kEndField;
  }
  // A duplicate: message 8 replaces message 2 (it is already going out when TAB found the duplicate),
  // the DUPE report shows once and takes one key, and the QSO is cleared.
  if (!ms(t).tabSentDuplicate) tabMessage(t, q, true);
  if (t.hooks.reportDuplicate) t.hooks.reportDuplicate(t, q);
  q.call.fill(' ');
  q.exchange.fill(' ');
  q.memoNo = 0;
  t.entry.callCursor = 1;
  t.entry.exchangePosition = 1;
  t.entry.exchangeColumn = 1;
  return R::kContinue;
}

EntryResult toggleMessageBank(EntryContext& c) {
  toggleBank(ms(c.tarn).bank, phoneWithVoice(c.tarn, c.qso));
  redrawLabels(c.tarn);
  return R::kContinue;
}

EntryResult cqLoop(EntryContext& c, bool abortOnType) {
  Tarn& t = c.tarn;
  MacroContext ctx = macroContext(t);
  const bool voice = ms(t).voice.pcmPresent;
  withKeyer(t, [&](KeyerState& k) { startCqLoop(k, ms(t).bank, c.qso, ms(t).bank.cut, ctx, voice, abortOnType); });
  return R::kContinue;
}

EntryResult fixedSpeed(EntryContext& c) {
  withKeyer(c.tarn, [&](KeyerState& k) { fixedSpeedToggle(ms(c.tarn).cw, k); });
  redrawSpeed(c.tarn);
  return R::kContinue;
}

EntryResult keyboardSendingKey(EntryContext& c) {
  CwPanel p = panelOf(c.tarn);
  keyboardSending(ms(c.tarn).cw, p, c.qso);
  return R::kContinue;
}

void cwMenu(Tarn& t) {
  CwPanel p = panelOf(t);
  cwFunctionsMenu(ms(t).cw, p);
}

EntryResult cwMenuKey(EntryContext& c) {
  cwMenu(c.tarn);
  return R::kContinue;
}

}  // namespace

bool phoneWithVoice(const Tarn& t, const QsoRecord& qso) {
  return qso.mode != kModeCw && t.messageState.voice.pcmPresent;
}

MacroContext macroContext(const Tarn& t) {
  MacroContext ctx;
  ctx.myCall = t.settings.myCall;
  ctx.city = t.settings.city;
  ctx.prov = t.settings.prov;
  ctx.oldPower = t.settings.oldPower;
  ctx.pttUsed = t.settings.pttControl;
  ctx.contestVariant = t.logging.contestVariant;
  ctx.operatorText = t.messageState.operatorText;
  return ctx;
}

void applyMessageSettings(Tarn& t) {
  MessageModuleState& m = ms(t);
  const Settings& s = t.settings;
  for (int b = 1; b <= 2; ++b)
    for (int n = 1; n <= kMessagesPerBank; ++n) {
      setMessage(m.bank, b, n, s.messages[b - 1][n - 1]);
      setVoiceLabel(m.bank, b, n, s.voiceLabels[b - 1][n - 1]);
    }
  m.bank.cq2 = s.cq2.substr(0, kCqVariationCapacity);
  m.bank.cq3 = s.cq3.substr(0, kCqVariationCapacity);
  m.bank.cut = CutNumbers{s.zero, s.one, s.nine};
  m.cw.fixWpm = s.fixWpm;
  m.cw.savedWpm = 0;
  withKeyer(t, [&](KeyerState& k) { loadCqVariations(k, m.bank, s.pttControl); });
}

TickerDevices voiceCallbacks(Tarn& t) {
  TickerDevices d;
  VoiceState* v = &ms(t).voice;
  d.playVoiceCq = [v] { playVoiceCq(*v); };
  d.voicePlaying = [v] { return isVoicePlaying(*v); };
  return d;
}

std::vector<std::string> detectRequestedVoice(Tarn& t, Audio* audio) {
  std::vector<std::string> lines;
  for (int i = 0; i < ms(t).voiceDetections; ++i)
    lines.push_back(detectVoiceDriver(ms(t).voice, t.settings.voiceDir, audio));
  ms(t).voiceDetections = 0;
  return lines;
}

void addMessageCommands(Tarn& t) {
  if (!ms(t).keyer) return;
  auto prevSound = t.configHooks.detectVoiceDriver;
  t.configHooks.detectVoiceDriver = [&t, prevSound] {
    ++ms(t).voiceDetections;
    if (prevSound) prevSound();
  };
  EntryCommands& cmds = t.entryCommands;
  static constexpr const char* kSendNames[8] = {"message 1", "message 2", "message 3", "message 4",
                                                "message 5", "message 6", "message 7", "message 8"};
  static constexpr const char* kEditNames[8] = {"edit message 1", "edit message 2", "edit message 3",
                                                "edit message 4", "edit message 5", "edit message 6",
                                                "edit message 7", "edit message 8"};
  for (int n = 1; n <= kMessagesPerBank; ++n) {
    addEntryCommand(cmds, {functionKey(n), kSendNames[n - 1], [n](EntryContext& c) { return sendKey(c, n); },
                           sameInBothFields});
    addEntryCommand(cmds, {shiftFunctionKey(n), kEditNames[n - 1],
                           [n](EntryContext& c) { return editKey(c, n); }, sameInBothFields});
  }
  addEntryCommand(cmds, {key::tab, "duplicate check and message", tabInCall, tabInExchange});
  for (KeyCode k : {key::semicolon, key::plus, key::down})
    addEntryCommand(cmds, {k, "confirm and log", {}, confirmAndLog});
  addEntryCommand(cmds, {key::f, "toggle the message bank", toggleMessageBank, sameInBothFields});
  addEntryCommand(cmds, {key::z, "CQ loop", [](EntryContext& c) { return cqLoop(c, false); }, sameInBothFields});
  addEntryCommand(cmds, {key::ctrlZ, "CQ loop, stopped by typing", [](EntryContext& c) { return cqLoop(c, true); },
                         sameInBothFields});
  addEntryCommand(cmds, {key::period, "fixed speed", fixedSpeed, sameInBothFields});
  addEntryCommand(cmds, {key::i, "keyboard sending", keyboardSendingKey, sameInBothFields});
  addEntryCommand(cmds, {key::grphK, "keyboard sending", keyboardSendingKey, sameInBothFields});
  addEntryCommand(cmds, {key::grphC, "CW functions", cwMenuKey, sameInBothFields});

  EntryHooks& h = t.hooks;
  // After the configuration file and the command line: the banks, CQ2/CQ3, labels, cut numbers.
  auto prevLoad = h.loadDataFiles;
  h.loadDataFiles = [prevLoad](Tarn& tt) {
    if (prevLoad) prevLoad(tt);
    applyMessageSettings(tt);
  };
  auto prevStopDevices = h.stopDevices;
  h.stopDevices = [prevStopDevices](Tarn& tt) {
    closeVoice(ms(tt).voice);
    if (prevStopDevices) prevStopDevices(tt);
  };
  h.cwSettingsMenu = [](Tarn& tt) { cwMenu(tt); };
  h.drawFunctionKeyLabels = [](Tarn& tt) { redrawLabels(tt); };
  auto prevStop = h.stopSending;
  h.stopSending = [prevStop](Tarn& tt) {
    tt.entry.tabPending = false;
    bool stopped = false;
    withKeyer(tt, [&](KeyerState& k) {
      if (escapeStopsVoice(ms(tt).voice, k)) {
        stopped = true;
      } else if (k.sending) {
        stopSending(k);
        stopped = true;
      }
    });
    if (prevStop && prevStop(tt)) stopped = true;
    return stopped;
  };
  auto prevTyped = h.callCharacterTyped;
  h.callCharacterTyped = [prevTyped](Tarn& tt) {
    withKeyer(tt, [&](KeyerState& k) {
      if (!k.abortOnType) return;
      stopVoiceIfPlaying(ms(tt).voice);
      stopSending(k);
      k.abortOnType = false;
    });
    if (prevTyped) prevTyped(tt);
  };
  auto prevChanged = h.callChanged;
  h.callChanged = [prevChanged](Tarn& tt, const QsoRecord& q) {
    withKeyer(tt, [&](KeyerState& k) {
      if (k.callInsertPos != 0) updateCallInMessage(k, q);
    });
    if (prevChanged) prevChanged(tt, q);
  };
  auto prevWait = h.beforeKeyWait;
  h.beforeKeyWait = [prevWait](EntryContext& c) -> std::optional<EntryResult> {
    if (auto r = tabRepeatCheck(c)) return r;
    return prevWait ? prevWait(c) : std::nullopt;
  };
}

}  // namespace tarn
