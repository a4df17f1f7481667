// The message keys of the entry line, walked through the entry-command table.
#include "cw/message_keys.h"

#include <gtest/gtest.h>

#include "app/recorded_voice.h"
#include "device/audio.h"
#include "core/tarn.h"
#include "cw/cw_sending.h"
#include "device/scripted_keys.h"
#include "../core/scripted_parts.h"

namespace tarn {
namespace {

std::string rowText(const TextScreen& s, int x, int y, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>(cellAt(s, x + i, y)->code & 0xFF);
  return out;
}

// The first code of slot `slot` of bank 0 is the first code of character ch.
bool slotHolds(const KeyerState& k, int slot, char ch) {
  const auto& codes = k.table.entries[static_cast<std::uint8_t>(ch)];
  for (int i = 0; i < kSlotSize; ++i)
    if (k.buffer.banks[0][(slot - 1) * kSlotSize + 1 + i] != codes[i]) return false;
  return true;
}

struct KeysFixture : ::testing::Test {
  TextScreen screen;
  ScriptedKeys keys;
  Keyboard keyboard;
  Tarn t;
  MessageModuleState m;
  VoiceState voice;
  RecordedVoice player{voice};
  KeyerKeysState keyerKeys;
  CwSending sending{t, m, keyerKeys};
  ScriptedRules rules{t};
  ScriptedDisplay display{t};
  KeyerState k;
  DirectKeyer keyer{k};
  std::unique_ptr<Audio> sink;
  bool duplicate = false;
  bool valid = true;
  int reports = 0;  // DUPE reports shown

  void SetUp() override {
    keyerInit(k, 5);
    keyerStart(k);
    keyboard.input = &keys;
    screen.sleepMs = [](std::uint32_t) {};
    t.screen = &screen;
    t.keyboard = &keyboard;
    m.keyer = &keyer;
    rules.duplicate = [this](const QsoRecord&) { return duplicate; };
    display.report = [this](const QsoRecord&) { ++reports; };
    rules.valid = [this](const QsoRecord&) { return valid; };
    t.parts.rules = &rules;
    t.parts.display = &display;
    t.parts.sending = &sending;
    for (int n = 1; n <= 8; ++n) {
      t.settings.messages[0][n - 1] = "A" + std::to_string(n);
      t.settings.messages[1][n - 1] = "B" + std::to_string(n);
    }
    t.settings.messages[0][1] = "$C TU";
    t.settings.cq2 = "CQ2";
    t.settings.cq3 = "CQ3";
    t.settings.fixWpm = 18;
    addMessageCommands(t.entryCommands, m);
    applyMessageSettings(m, t.settings);  // start-up takes the configuration
    qso().mode = kModeCw;
    setField(qso().call, "JA1ABC");
  }
  QsoRecord& qso() { return t.logging.currentQso; }
  EntryResult press(KeyCode key, EntryField field = EntryField::kCall) {
    const EntryCommand* row = findEntryCommand(t.entryCommands, key);
    EXPECT_NE(row, nullptr) << keyLabel(key);
    if (!row) return EntryResult::kContinue;
    const EntryAction& act = field == EntryField::kCall ? row->call : row->exchange;
    EXPECT_TRUE(static_cast<bool>(act)) << keyLabel(key);
    EntryContext c{t, qso(), field, key, false};
    return act ? act(c) : EntryResult::kContinue;
  }
  void withVoice() {
    sink = Audio::openWavSink(::testing::TempDir() + "/message_keys_voice.wav", 8000);
    auto clip = std::make_shared<AudioClip>();
    clip->samples.assign(8000, 0.1f);
    clip->sampleRate = 8000;
    VoiceState& v = voice;
    v.audio = sink.get();
    v.pcmPresent = true;
    for (auto& c : v.clips) c = clip;
    m.voice = &player;
  }
};

TEST_F(KeysFixture, FunctionKeysSendTheCurrentBankAndFTogglesIt) {
  k.abortOnType = true;
  press(key::f3);
  EXPECT_TRUE(k.sending);
  EXPECT_TRUE(slotHolds(k, 1, 'A'));
  EXPECT_TRUE(slotHolds(k, 2, '3'));
  EXPECT_FALSE(k.abortOnType);
  press(key::f);
  EXPECT_EQ(m.bank.currentBank, 2);
  EXPECT_EQ(rowText(screen, 1, 25, 10), "B1      B2");
  press(key::f3, EntryField::kExchange);
  EXPECT_TRUE(slotHolds(k, 1, 'B'));
  press(key::f);
  EXPECT_EQ(m.bank.currentBank, 1);
}

TEST_F(KeysFixture, PhoneModesPlayTheVoiceBankInstead) {
  withVoice();
  qso().mode = kModeSsb;
  press(key::f2);
  EXPECT_FALSE(k.sending);
  EXPECT_TRUE(isVoicePlaying(voice));
  // The keyer thread's voice calls reach the same recordings.
  TickerDevices calls = keyerVoiceCalls(voice);
  EXPECT_TRUE(calls.voicePlaying());
  sink->renderFrames(8000 * 2);
  EXPECT_FALSE(calls.voicePlaying());
  calls.playVoiceCq();
  EXPECT_TRUE(calls.voicePlaying());
  press(key::f);  // the voice bank changes, not the CW bank
  EXPECT_EQ(m.bank.voiceBank, 2);
  EXPECT_EQ(m.bank.currentBank, 1);
  // ESC stops the recording and nothing else.
  startMessage(k, "<");
  EXPECT_TRUE(sending.stopSending());
  EXPECT_FALSE(k.sending);
  EXPECT_EQ(k.buffer.banks[0][1], k.table.entries['<'][0]);
  sink->renderFrames(1);
  EXPECT_FALSE(sending.stopSending());  // nothing left to stop: ESC goes on to the menu
  // A line left up without sending (PTT raised by hand) is dropped by ESC, which stops there.
  togglePtt(k);
  EXPECT_TRUE(sending.stopSending());
  EXPECT_EQ(k.portValue, 0);
  EXPECT_FALSE(sending.stopSending());
  // Without a voice player the phone modes send CW like the CW mode.
  voice.pcmPresent = false;
  press(key::f2);
  EXPECT_TRUE(k.sending);
}

TEST_F(KeysFixture, TabSendsTwoOrEightAndTheRepeatCheckEndsTheCallField) {
  press(key::tab);
  EXPECT_TRUE(t.entry.tabPending);
  EXPECT_EQ(k.callInsertPos, 1);
  EXPECT_TRUE(slotHolds(k, 1, 'J'));
  EntryContext c{t, qso(), EntryField::kCall, 0, false};
  // While the call is still ahead of the keyer, the check waits; a key ends the wait.
  keys.push(characterKey('X'));
  EXPECT_FALSE(tabRepeatCheck(c, m, PendingMoment::kEntryKeyWait).has_value());
  EXPECT_TRUE(t.entry.tabPending);
  EXPECT_EQ(readKey(keyboard), characterKey('X'));  // the call field takes the key
  // The keyer has passed the call: no duplicate, the field ends without the done flag.
  k.callInsertPos = 0;
  auto r = tabRepeatCheck(c, m, PendingMoment::kEntryKeyWait);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, EntryResult::kEndField);
  EXPECT_FALSE(t.entry.tabPending);
  EXPECT_TRUE(slotHolds(k, 1, 'J'));  // message 2 again in the buffer

  // A duplicate: message 8, then the repeat check clears the QSO and the field goes on.
  duplicate = true;
  press(key::tab);
  EXPECT_TRUE(slotHolds(k, 1, 'A'));
  EXPECT_TRUE(slotHolds(k, 2, '8'));
  qso().memoNo = 7;
  r = tabRepeatCheck(c, m, PendingMoment::kEntryKeyWait);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, EntryResult::kContinue);
  EXPECT_EQ(callText(qso()), "");
  EXPECT_EQ(qso().memoNo, 0);  // nothing of the refused QSO stays for the next one
  EXPECT_EQ(t.entry.callCursor, 1);
  // In the exchange field TAB sends message 2 and sets nothing.
  press(key::tab, EntryField::kExchange);
  EXPECT_FALSE(t.entry.tabPending);
  EXPECT_EQ(k.callInsertPos, 1);
}

// TAB on a duplicate: message 8 goes out at once with no report; the repeat check at the next key wait
// shows the report once and leaves message 8 going out, not started again. A call corrected into a
// duplicate while message 2 went out gets message 8 in its place, and the report.
TEST_F(KeysFixture, TabOnADuplicateSendsEightAtOnceAndReportsOnce) {
  EntryContext c{t, qso(), EntryField::kCall, 0, false};
  duplicate = true;
  press(key::tab);
  EXPECT_EQ(reports, 0);
  EXPECT_TRUE(k.sending);
  EXPECT_TRUE(slotHolds(k, 2, '8'));
  advanceTicks(k, 1000);  // the keyer is well into message 8
  const int at = k.sendPos;
  ASSERT_GT(at, 1);
  ASSERT_TRUE(k.sending);
  auto r = tabRepeatCheck(c, m, PendingMoment::kEntryKeyWait);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, EntryResult::kContinue);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(k.sendPos, at);  // not started over
  EXPECT_FALSE(t.entry.tabPending);
  EXPECT_FALSE(tabRepeatCheck(c, m, PendingMoment::kEntryKeyWait).has_value());  // nothing more until the next TAB
  EXPECT_EQ(reports, 1);

  duplicate = false;
  setField(qso().call, "JA1AB");
  press(key::tab);
  EXPECT_TRUE(slotHolds(k, 1, 'J'));  // message 2 with the call
  duplicate = true;  // the operator completes the call into one already worked
  k.callInsertPos = 0;
  r = tabRepeatCheck(c, m, PendingMoment::kEntryKeyWait);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, EntryResult::kContinue);
  EXPECT_EQ(reports, 2);
  EXPECT_TRUE(k.sending);
  EXPECT_EQ(k.sendPos, 1);
  EXPECT_TRUE(slotHolds(k, 1, 'A'));
  EXPECT_TRUE(slotHolds(k, 2, '8'));
}

// A station another position worked on the band is a duplicate at TAB too: message 8 at once, the
// report at the repeat check, the QSO cleared. One the station has not worked gets message 2.
struct OtherPosition : StationQsos {
  std::optional<std::string> workedAt(const QsoRecord& q) override {
    if (callText(q) == "JA2XYZ" && q.band == kBand7) return "MULT";
    return std::nullopt;
  }
  std::optional<std::string> exchangeElsewhere(const QsoRecord&) override { return std::nullopt; }
};

TEST_F(KeysFixture, TabOnADuplicateOfTheStationSendsEight) {
  OtherPosition station;
  t.parts.station = &station;
  EntryContext c{t, qso(), EntryField::kCall, 0, false};
  qso().band = kBand7;
  setField(qso().call, "JA2XYZ");
  press(key::tab);
  EXPECT_TRUE(slotHolds(k, 1, 'A'));
  EXPECT_TRUE(slotHolds(k, 2, '8'));
  EXPECT_EQ(reports, 0);
  k.callInsertPos = 0;
  auto r = tabRepeatCheck(c, m, PendingMoment::kEntryKeyWait);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, EntryResult::kContinue);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(callText(qso()), "");

  qso().band = kBand3_5;   // the station has not worked it on this band
  setField(qso().call, "JA2XYZ");
  press(key::tab);
  EXPECT_TRUE(slotHolds(k, 1, 'J'));   // message 2, the call first
  k.callInsertPos = 0;
  r = tabRepeatCheck(c, m, PendingMoment::kEntryKeyWait);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, EntryResult::kEndField);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(callText(qso()), "JA2XYZ");
}

// Edit mode brings a pending TAB up to date at once, while the call is still ahead of the keyer: the
// message is loaded again for the call as it now stands (the call's place kept across a speed prefix)
// and the call field ends; a duplicate is reported and cleared; nothing pending gives no answer.
TEST_F(KeysFixture, TabBroughtUpToDateWithoutWaitingForTheKeyer) {
  t.settings.messages[0][1] = ">25$C TU";
  applyMessageSettings(m, t.settings);
  EntryContext c{t, qso(), EntryField::kCall, 0, false};
  EXPECT_FALSE(tabRepeatCheck(c, m, PendingMoment::kEditModeEntered).has_value());
  press(key::tab);
  ASSERT_EQ(k.callInsertPos, 1);
  const int at = k.sendPos;
  setField(qso().call, "JH1XYZ");  // changed behind the keyer's back
  const auto r = tabRepeatCheck(c, m, PendingMoment::kEditModeEntered);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(*r, EntryResult::kEndField);
  EXPECT_FALSE(t.entry.tabPending);
  EXPECT_EQ(k.callInsertPos, 1);
  EXPECT_TRUE(slotHolds(k, 1, 'J'));
  EXPECT_TRUE(slotHolds(k, 2, 'H'));
  EXPECT_TRUE(k.sending);
  EXPECT_EQ(k.sendPos, at);  // it goes on where it was

  duplicate = true;
  press(key::tab);
  const auto d = tabRepeatCheck(c, m, PendingMoment::kEditModeEntered);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(*d, EntryResult::kContinue);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(callText(qso()), "");
  EXPECT_TRUE(slotHolds(k, 2, '8'));
  EXPECT_FALSE(tabRepeatCheck(c, m, PendingMoment::kEditModeEntered).has_value());
}

TEST_F(KeysFixture, ConfirmSendsThreeOrFourAndEndsTheField) {
  for (KeyCode key : {key::semicolon, key::plus, key::down}) {
    valid = true;
    EXPECT_EQ(press(key, EntryField::kExchange), EntryResult::kEndFieldDone);
    EXPECT_TRUE(slotHolds(k, 2, '3'));
    valid = false;
    keys.push(characterKey('X'));  // the key that ends the "Invalid number" notice
    EXPECT_EQ(press(key, EntryField::kExchange), EntryResult::kContinue);
    EXPECT_TRUE(slotHolds(k, 2, '4'));
    EXPECT_EQ(keys.remaining(), 0u);
    const EntryCommand* row = findEntryCommand(t.entryCommands, key);
    EXPECT_FALSE(static_cast<bool>(row->call));  // not a command in the call field
  }
}

TEST_F(KeysFixture, CqLoopsAndStopOnTyping) {
  press(key::z);
  EXPECT_TRUE(k.sending);
  EXPECT_FALSE(k.abortOnType);
  sending.callCharacterTyped();
  EXPECT_TRUE(k.sending);  // "z": typing does not stop it
  press(key::ctrlZ);
  EXPECT_TRUE(k.abortOnType);
  sending.callCharacterTyped();
  EXPECT_FALSE(k.sending);
  EXPECT_FALSE(k.abortOnType);
  // CQ2 and CQ3 are in send-buffer banks 1 and 2.
  EXPECT_EQ(k.buffer.banks[1][1], k.table.entries['C'][0]);
  EXPECT_EQ(k.buffer.banks[2][2 * kSlotSize + 1], k.table.entries['3'][0]);
  EXPECT_EQ(k.buffer.banks[2][3 * kSlotSize + 1], k.table.entries['@'][0]);
}

// With the station's interlock holding the transmitter, no key starts sending: a message, TAB's
// message (its duplicate check still runs), the confirming message (the QSO is still logged), a CQ
// loop, keyboard sending or a voice message; the operator is told who holds it, once a key. Once it is
// free the same keys send.
TEST_F(KeysFixture, InterlockRefusesEverySendingStartWhileHeld) {
  std::string holder = "RUN holds the transmitter";
  m.transmitRefusal = [&] { return holder; };
  struct Case {
    KeyCode key;
    EntryField field;
    EntryResult result;
  };
  const Case cases[] = {{key::f1, EntryField::kCall, EntryResult::kContinue},
                        {key::tab, EntryField::kCall, EntryResult::kContinue},
                        {key::semicolon, EntryField::kExchange, EntryResult::kEndFieldDone},
                        {key::z, EntryField::kCall, EntryResult::kContinue},
                        {key::ctrlZ, EntryField::kCall, EntryResult::kContinue},
                        {key::i, EntryField::kCall, EntryResult::kContinue}};
  for (const Case& c : cases) {
    t.wait.notices.clear();
    EXPECT_EQ(press(c.key, c.field), c.result) << keyLabel(c.key);
    EXPECT_FALSE(k.sending) << keyLabel(c.key);
    ASSERT_EQ(t.wait.notices.size(), 1u) << keyLabel(c.key);
    EXPECT_EQ(t.wait.notices[0].text, holder);
  }
  // TAB's repeat check after the refused message starts nothing either.
  EntryContext ctx{t, qso(), EntryField::kCall, 0, false};
  tabRepeatCheck(ctx, m, PendingMoment::kEntryKeyWait);
  EXPECT_FALSE(k.sending);
  withVoice();
  qso().mode = kModeSsb;
  press(key::f2);
  EXPECT_FALSE(isVoicePlaying(voice));

  holder.clear();
  press(key::f2);
  EXPECT_TRUE(isVoicePlaying(voice));
  qso().mode = kModeCw;
  press(key::z);
  EXPECT_TRUE(k.sending);
}

// The status window shows "CQ LOOP" while the loop runs, its pauses included, "SENDING" while a
// message goes out or the PTT line is held, and nothing once the keyer is idle; nothing is drawn
// while a window is open over the screen.
TEST_F(KeysFixture, SendingIndicatorFollowsTheKeyer) {
  // As the program draws it: an overlay of the wait.
  t.wait.overlays = {{"sending indicator", [&](TextScreen& s) { drawSendingIndicator(s, m); }}};
  const auto shown = [&] {
    drawOverlays(t.wait);
    return rowText(screen, kSendingIndicatorColumn, 3, 7);
  };
  EXPECT_EQ(shown(), "       ");
  press(key::f1);
  EXPECT_EQ(shown(), "SENDING");
  advanceTicks(k, 100000);  // 30 s: message 1 is over
  ASSERT_FALSE(k.sending);
  EXPECT_EQ(shown(), "       ");
  press(key::z);
  EXPECT_EQ(shown(), "CQ LOOP");
  for (int i = 0; i < 2000 && !(k.sending && k.waitTicks > 1000); ++i) advanceTicks(k, 10);
  ASSERT_TRUE(k.sending && k.waitTicks > 1000) << "in the pause between two CQs";
  EXPECT_EQ(k.portValue & kKeyLine, 0);
  EXPECT_EQ(shown(), "CQ LOOP");
  EXPECT_TRUE(sending.stopSending());
  EXPECT_EQ(shown(), "       ");
  k.portValue = kPttLine;  // PTT held ("\\")
  ASSERT_TRUE(openWindow(screen, t.windows, 40, 2, 70, 6, "", 5, 5));
  EXPECT_EQ(shown(), "       ");  // the window's cells stay as they are
  closeWindow(screen, t.windows);
  EXPECT_EQ(shown(), "SENDING");
  k.portValue = 0;
  EXPECT_EQ(shown(), "       ");
}

TEST_F(KeysFixture, CorrectedCallGoesIntoTheMessageBeingSent) {
  press(key::f2);
  ASSERT_EQ(k.callInsertPos, 1);
  setField(qso().call, "JA1ABD");
  sending.callChanged(qso());
  EXPECT_TRUE(slotHolds(k, 6, 'D'));
}

TEST_F(KeysFixture, EditInCwOnlyAndTheFixedSpeedKey) {
  qso().mode = kModeFm;
  press(key::shiftF4);  // nothing in the phone modes: no key is read
  keys.push(characterKey('X'));
  keys.push(key::enter);
  qso().mode = kModeCw;
  press(key::shiftF4);
  EXPECT_EQ(messageText(m.bank, 1, 4), "XA4");
  EXPECT_EQ(keys.remaining(), 0u);
  setSpeed(k, 33);
  press(key::period);
  EXPECT_EQ(keyerSpeed(k), 18);
  press(key::period);
  EXPECT_EQ(keyerSpeed(k), 33);
}

TEST_F(KeysFixture, EscStopsSendingAndNothingIsBoundWithoutAKeyer) {
  press(key::f1);
  EXPECT_TRUE(sending.stopSending());
  EXPECT_FALSE(k.sending);
  EXPECT_EQ(k.portValue, 0);
  EXPECT_FALSE(sending.stopSending());
  Tarn bare;
  MessageModuleState none;
  addMessageCommands(bare.entryCommands, none);
  EXPECT_EQ(findEntryCommand(bare.entryCommands, key::f1), nullptr);
}

}  // namespace
}  // namespace tarn
