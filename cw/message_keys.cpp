#include "cw/message_keys.h"

#include <optional>

#include "core/entry_line.h"
#include "core/tarn.h"
#include "cw/message_editor.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {

namespace {

using R = EntryResult;

void withKeyer(MessageModuleState& m, const std::function<void(KeyerState&)>& fn) {
  if (m.keyer) m.keyer->withKeyer(fn);
}

void redrawSpeed(Tarn& t) { t.parts.display->drawStatus(); }

// The CW functions and keyboard sending run in windows over the status window: a speed changed
// there is drawn into the status window once they have closed (`speedChanged`), not over them.
CwPanel panelOf(Tarn& t, MessageModuleState& m, bool& speedChanged) {
  return CwPanel{t.wait, *m.keyer, m.bank, macroContext(t, m),
                 [&speedChanged] { speedChanged = true; }, [&t, &m] { drawMessageLabels(t, m); }, m.transmitRefusal};
}

// Runs fn on the keyer; a speed prefix the keyer took from a text is shown in the status window
// once the keyer is let go.
void withKeyerSpeedShown(Tarn& t, MessageModuleState& m, const std::function<void(KeyerState&)>& fn) {
  int before = 0, after = 0;
  withKeyer(m, [&](KeyerState& k) {
    before = keyerSpeed(k);
    fn(k);
    after = keyerSpeed(k);
  });
  if (before != after) redrawSpeed(t);
}

// Whether sending may start now: the interlock's refusal is told and nothing starts.
bool mayTransmit(Tarn& t, MessageModuleState& m) {
  const std::string refusal = m.transmitRefusal ? m.transmitRefusal() : std::string();
  if (refusal.empty()) return true;
  raiseNotice(t.wait, "Interlock", refusal);
  return false;
}

void playVoice(Tarn& t, MessageModuleState& m, int bank, int n) {
  if (mayTransmit(t, m)) m.voice->play(bank, n);
}

// Sends message n of a CW bank for the QSO; the keyer stays on after typing (abortOnType off).
void send(Tarn& t, MessageModuleState& m, int bankNo, int n, const QsoRecord& q) {
  if (!mayTransmit(t, m)) return;
  MacroContext ctx = macroContext(t, m);
  withKeyerSpeedShown(t, m, [&](KeyerState& k) { sendMessage(k, m.bank, bankNo, n, q, m.bank.cut, ctx); });
}

EntryResult sendKey(EntryContext& c, MessageModuleState& m, int n) {
  if (phoneWithVoice(m, c.qso)) playVoice(c.tarn, m, m.bank.voiceBank, n);
  else send(c.tarn, m, m.bank.currentBank, n, c.qso);
  return R::kContinue;
}

EntryResult editKey(EntryContext& c, MessageModuleState& m, int n) {
  Tarn& t = c.tarn;
  if (c.qso.mode != kModeCw) return R::kContinue;
  editMessage(t.wait, m.bank, n);
  drawMessageLabels(t, m);
  return R::kContinue;
}

// Message 2 (new station) or 8 (duplicate) of bank A, or voice message 2 or 8 of voice bank 1.
void tabMessage(Tarn& t, MessageModuleState& m, const QsoRecord& q, bool duplicate) {
  const int n = duplicate ? 8 : 2;
  if (phoneWithVoice(m, q)) playVoice(t, m, 1, n);
  else send(t, m, 1, n, q);
}

EntryResult tabInCall(EntryContext& c, MessageModuleState& m) {
  Tarn& t = c.tarn;
  if (t.logging.editMode) return R::kContinue;
  // Message 8 goes out at once; the DUPE report waits for the repeat check at the next key wait.
  const bool duplicate = checkNewQsoDuplicate(t, c.qso).duplicate;
  tabMessage(t, m, c.qso, duplicate);
  m.tabSentDuplicate = duplicate;
  t.entry.tabPending = true;
  return R::kContinue;
}

EntryResult tabInExchange(EntryContext& c, MessageModuleState& m) {
  tabMessage(c.tarn, m, c.qso, false);
  return R::kContinue;
}

EntryResult confirmAndLog(EntryContext& c, MessageModuleState& m) {
  Tarn& t = c.tarn;
  if (t.logging.editMode) return R::kContinue;
  // Message 3 confirms a valid exchange and logs it; message 4 asks again, the "Invalid number"
  // notice shows until a key, and the exchange field goes on.
  if (exchangeIsValid(t, c.qso)) {
    send(t, m, 1, 3, c.qso);
    return R::kEndFieldDone;
  }
  send(t, m, 1, 4, c.qso);
  invalidExchangeNotice(t);
  return R::kContinue;
}

}  // namespace

namespace {

// The repeat check at once, without waiting for the keyer.
std::optional<EntryResult> tabUpToDate(EntryContext& c, MessageModuleState& m) {
  Tarn& t = c.tarn;
  if (!t.entry.tabPending) return std::nullopt;
  t.entry.tabPending = false;
  QsoRecord& q = c.qso;
  const DupeFinding found = checkNewQsoDuplicate(t, q);
  if (!found.duplicate) {
    if (!phoneWithVoice(m, q)) {
      MacroContext ctx = macroContext(t, m);
      ExpandedMessage e = expandMessage(messageText(m.bank, 1, 2), q, m.bank.cut, ctx);
      // A call still ahead of the keyer stays where the message puts it (loading moves it back
      // past a speed prefix once).
      if (!e.text.empty())
        withKeyerSpeedShown(t, m, [&](KeyerState& k) { replaceMessage(k, e.text, e.callInsertPos); });
    }
    return R::kEndField;
  }
  // A duplicate: message 8 replaces message 2 (it is already going out when TAB found the duplicate),
  // the DUPE report shows once and takes one key, and the QSO is cleared.
  if (!m.tabSentDuplicate) tabMessage(t, m, q, true);
  t.parts.display->reportDuplicate(q, found);
  q.call.fill(' ');
  q.exchange.fill(' ');
  q.memoNo = 0;
  t.entry.callCursor = 1;
  t.entry.exchangePosition = 1;
  t.entry.exchangeColumn = 1;
  return R::kContinue;
}

}  // namespace

std::optional<EntryResult> tabRepeatCheck(EntryContext& c, MessageModuleState& m, PendingMoment moment) {
  Tarn& t = c.tarn;
  if (!t.entry.tabPending) return std::nullopt;
  if (moment == PendingMoment::kEditModeEntered) return tabUpToDate(c, m);
  if (c.field != EntryField::kCall || t.logging.editMode) return std::nullopt;
  if (moment == PendingMoment::kBeforeToolWindow) {
    bool sending = false;
    withKeyer(m, [&](KeyerState& k) { sending = k.sending; });
    return sending ? tabUpToDate(c, m) : std::nullopt;
  }
  for (;;) {
    if (keyReady(t.wait)) return std::nullopt;  // a key first: the field takes it
    int callPos = 0;
    withKeyer(m, [&](KeyerState& k) { callPos = k.callInsertPos; });
    if (callPos == 0) break;
    if (idleKeyReady(t.wait)) return std::nullopt;
  }
  return tabUpToDate(c, m);
}

namespace {

EntryResult toggleMessageBank(EntryContext& c, MessageModuleState& m) {
  toggleBank(m.bank, phoneWithVoice(m, c.qso));
  drawMessageLabels(c.tarn, m);
  return R::kContinue;
}

EntryResult cqLoop(EntryContext& c, MessageModuleState& m, bool abortOnType) {
  if (!mayTransmit(c.tarn, m)) return R::kContinue;
  MacroContext ctx = macroContext(c.tarn, m);
  const bool voice = m.voice && m.voice->present();
  withKeyerSpeedShown(c.tarn, m, [&](KeyerState& k) {
    startCqLoop(k, m.bank, c.qso, m.bank.cut, ctx, voice, abortOnType);
  });
  return R::kContinue;
}

EntryResult fixedSpeed(EntryContext& c, MessageModuleState& m) {
  withKeyer(m, [&](KeyerState& k) { fixedSpeedToggle(m.cw, k); });
  redrawSpeed(c.tarn);
  return R::kContinue;
}

EntryResult keyboardSendingKey(EntryContext& c, MessageModuleState& m) {
  if (!mayTransmit(c.tarn, m)) return R::kContinue;
  bool speedChanged = false;
  CwPanel p = panelOf(c.tarn, m, speedChanged);
  keyboardSending(m.cw, p, c.qso);
  if (speedChanged) redrawSpeed(c.tarn);
  return R::kContinue;
}

}  // namespace

void cwMenu(Tarn& t, MessageModuleState& m) {
  bool speedChanged = false;
  CwPanel p = panelOf(t, m, speedChanged);
  cwFunctionsMenu(m.cw, p);
  if (speedChanged) redrawSpeed(t);
}

void drawMessageLabels(Tarn& t, MessageModuleState& m) {
  if (t.screen) drawLabels(*t.screen, m.bank, phoneWithVoice(m, t.logging.currentQso));
}

bool phoneWithVoice(const MessageModuleState& m, const QsoRecord& qso) {
  return qso.mode != kModeCw && m.voice && m.voice->present();
}

MacroContext macroContext(const Tarn& t, const MessageModuleState& m) {
  MacroContext ctx;
  ctx.myCall = t.settings.myCall;
  ctx.city = t.settings.city;
  ctx.prov = t.settings.prov;
  ctx.oldPower = t.settings.oldPower;
  ctx.pttUsed = t.settings.pttControl;
  ctx.contestVariant = t.logging.contestVariant;
  ctx.operatorText = m.operatorText;
  return ctx;
}

void applyMessageSettings(MessageModuleState& m, const Settings& s) {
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
  withKeyer(m, [&](KeyerState& k) { loadCqVariations(k, m.bank, s.pttControl); });
}


void addMessageCommands(EntryCommands& cmds, MessageModuleState& m) {
  if (!m.keyer) return;
  MessageModuleState* ms = &m;
  static constexpr const char* kSendNames[8] = {"message 1", "message 2", "message 3", "message 4",
                                                "message 5", "message 6", "message 7", "message 8"};
  static constexpr const char* kEditNames[8] = {"edit message 1", "edit message 2", "edit message 3",
                                                "edit message 4", "edit message 5", "edit message 6",
                                                "edit message 7", "edit message 8"};
  for (int n = 1; n <= kMessagesPerBank; ++n) {
    addEntryCommand(cmds, {functionKey(n), kSendNames[n - 1], [ms, n](EntryContext& c) { return sendKey(c, *ms, n); },
                           sameInBothFields});
    addEntryCommand(cmds, {shiftFunctionKey(n), kEditNames[n - 1],
                           [ms, n](EntryContext& c) { return editKey(c, *ms, n); }, sameInBothFields});
  }
  addEntryCommand(cmds, {key::tab, "duplicate check and message", [ms](EntryContext& c) { return tabInCall(c, *ms); },
                         [ms](EntryContext& c) { return tabInExchange(c, *ms); }});
  for (KeyCode k : {key::semicolon, key::plus, key::down})
    addEntryCommand(cmds, {k, "confirm and log", {}, [ms](EntryContext& c) { return confirmAndLog(c, *ms); }});
  addEntryCommand(cmds, {key::f, "toggle the message bank", [ms](EntryContext& c) { return toggleMessageBank(c, *ms); },
                         sameInBothFields});
  addEntryCommand(cmds, {key::z, "CQ loop", [ms](EntryContext& c) { return cqLoop(c, *ms, false); }, sameInBothFields});
  addEntryCommand(cmds, {key::ctrlZ, "CQ loop, stopped by typing",
                         [ms](EntryContext& c) { return cqLoop(c, *ms, true); }, sameInBothFields});
  addEntryCommand(cmds, {key::period, "fixed speed", [ms](EntryContext& c) { return fixedSpeed(c, *ms); },
                         sameInBothFields});
  const EntryAction typing = [ms](EntryContext& c) { return keyboardSendingKey(c, *ms); };
  addEntryCommand(cmds, {key::i, "keyboard sending", typing, sameInBothFields});
  addEntryCommand(cmds, {key::grphK, "keyboard sending", typing, sameInBothFields});
  addEntryCommand(cmds, {key::grphC, "CW functions", [ms](EntryContext& c) {
                           cwMenu(c.tarn, *ms);
                           return R::kContinue;
                         },
                         sameInBothFields});
}

bool stopMessages(Tarn& t, MessageModuleState& m) {
  t.entry.tabPending = false;
  bool stopped = false;
  withKeyer(m, [&](KeyerState& k) {
    if (escapeStopsVoice(m.voice, k)) {
      stopped = true;  // the recording stops; the lines go off as with any ESC
    } else if (k.sending || k.portValue != 0) {
      // Also a line left up without sending (PTT raised by hand): ESC always unkeys.
      stopSending(k);
      stopped = true;
    }
  });
  return stopped;
}

void callCharacterTyped(MessageModuleState& m) {
  withKeyer(m, [&](KeyerState& k) {
    if (stopOnTyping(k) && m.voice) m.voice->stopIfPlaying();
  });
}

void callChanged(MessageModuleState& m, const QsoRecord& q) {
  withKeyer(m, [&](KeyerState& k) {
    if (k.callInsertPos != 0) updateCallInMessage(k, q);
  });
}

std::string_view sendingIndicator(const KeyerState& k) {
  if (cqLoopRunning(k)) return "CQ LOOP";
  if (k.sending || (k.portValue & (kKeyLine | kPttLine)) != 0) return "SENDING";
  return "       ";
}

void drawSendingIndicator(TextScreen& screen, MessageModuleState& m) {
  if (!m.keyer) return;
  std::string_view shown;
  m.keyer->withKeyer([&](KeyerState& k) { shown = sendingIndicator(k); });
  writeAt(screen, kSendingIndicatorColumn, 3, kAttrYellow, shown);
}

bool escapeStopsVoice(VoicePlayer* v, KeyerState& k) {
  if (!v || !v->stopIfPlaying()) return false;
  keyerStop(k);
  return true;
}

}  // namespace tarn
