// The entry-line keys of the CW messages, the CQ loops, the CW settings and the voice messages,
// and what the entry line asks of them.
//
// Keys: f1..f8 (send message n of the current bank, or play voice message n in the phone modes
// with the voice player), SHIFT f1..f8 (edit message n in CW), TAB (duplicate check and message 2
// or 8 of bank A), ";" "+" down in the exchange field (message 3 or 4 of bank A, then log), "f"
// (toggle bank), "z" and CTRL Z (CQ loop; CTRL Z stops on typing), "." (FIXWPM and back), "i" and
// GRPH K (keyboard sending), GRPH C (CW functions menu). What the entry line asks through Sending:
// ESC stops a voice message or the keyer, a typed call character stops a CTRL Z loop, a changed call
// is passed to the keyer, the label line, the TAB repeat check, the CW entry of the main menu.
//
// Nothing is bound while there is no keyer (MessageModuleState::keyer null).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry_line.h"
#include "base/qso_record.h"
#include "cw/cw_settings.h"
#include "cw/messages.h"
#include "cw/voice_player.h"

namespace tarn {

struct Tarn;
struct Settings;

// The message module's state (app/ owns it; the entry-line rows hold a reference to it).
struct MessageModuleState {
  MessageBank bank;
  CwSettingsState cw;
  VoicePlayer* voice = nullptr;    // the recorded voice messages; null: none
  // The keyer (the keyer thread's control); set where the keyer starts, outlives the logger's run.
  KeyerControl* keyer = nullptr;
  // The operator list's text for $O: (operatorNo, cw) -> text; empty until the list is loaded.
  std::function<std::string(int operatorNo, bool cw)> operatorText;
  // TAB found a duplicate and sent message 8: its repeat check does not send it again.
  bool tabSentDuplicate = false;
  // The station's one-transmitter interlock, asked before a message, a CQ loop, keyboard sending or a
  // voice message starts: "" lets it start, else what the operator is told (a background notice) and
  // nothing starts. Empty: nothing holds the transmitter.
  std::function<std::string()> transmitRefusal;
};

// The configuration and command line as the message module takes them: the banks, CQ2 and CQ3
// (also into send-buffer banks 1 and 2), the voice labels, the cut numbers and FIXWPM. Start-up runs
// it among the data-file steps, after the command line.
void applyMessageSettings(MessageModuleState& m, const Settings& s);

// What the macros read of the logger's state.
MacroContext macroContext(const Tarn& t, const MessageModuleState& m);

// A phone mode with the voice player present: F1..F8, TAB and the CQ loop play recordings.
bool phoneWithVoice(const MessageModuleState& m, const QsoRecord& qso);

// Adds the rows; nothing when there is no keyer.
void addMessageCommands(EntryCommands& commands, MessageModuleState& m);

// ---- What the entry line asks of the messages (through Sending, cw/cw_sending.h) ----

// ESC: a voice message or the sending stopped, the TAB repeat check dropped; true when something
// was stopped.
bool stopMessages(Tarn& t, MessageModuleState& m);
// A character typed into the call field stops a CTRL Z loop.
void callCharacterTyped(MessageModuleState& m);
// The corrected call goes into the message being sent.
void callChanged(MessageModuleState& m, const QsoRecord& q);
// The TAB repeat check, the one piece of work sending leaves pending for the entry line (app/ lists it
// with the wait's work), at its moments:
//   kEntryKeyWait      the call field's key wait: once the keyer has passed the call (or the message
//                      had none) the duplicate check runs again; it watches the keyer while the
//                      operator has not typed anything (a key first: nullopt, the field takes it);
//   kBeforeToolWindow  a tool window opens from the call field: at once while the keyer is sending, so
//                      what goes out matches the call while the window is up;
//   kEditModeEntered   at once, without waiting for the keyer.
// Brought up to date: no duplicate, message 2 goes into the send buffer again for the call as it
// stands and the call field ends (kEndField); a duplicate, message 8 in its place, the DUPE report,
// the QSO cleared and the field goes on (kContinue). nullopt when no TAB is pending.
std::optional<EntryResult> tabRepeatCheck(EntryContext& c, MessageModuleState& m, PendingMoment moment);
// The CW functions menu (GRPH C, and the main menu's CW entry).
void cwMenu(Tarn& t, MessageModuleState& m);
// The function-key label line for the QSO on the entry line.
void drawMessageLabels(Tarn& t, MessageModuleState& m);

// The sending indicator of the status window, row 3 from column 56: "CQ LOOP" while a CQ loop runs
// (its pauses included), "SENDING" while a message goes out or the key or PTT line is on, blanks
// otherwise.
inline constexpr int kSendingIndicatorColumn = 56;
std::string_view sendingIndicator(const KeyerState& k);
// Draws the indicator as the keyer stands now: an overlay of the wait, drawn after each of its steps
// while the main screen is uncovered.
void drawSendingIndicator(TextScreen& screen, MessageModuleState& m);

// ESC on the entry line (and typing while abortOnType is set): a voice message playing is stopped
// and the keyer goes idle, every line off, its positions kept; true when that happened.
// Otherwise false, and ESC goes on to stop sending as usual. Call it with the keyer lock held.
bool escapeStopsVoice(VoicePlayer* v, KeyerState& k);

}  // namespace tarn
