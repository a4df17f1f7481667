// The entry-line keys of the CW messages, the CQ loops, the CW settings and the voice messages,
// and the hooks through which the entry line reaches them.
//
// Keys: f1..f8 (send message n of the current bank, or play voice message n in the phone modes
// with the voice player), SHIFT f1..f8 (edit message n in CW), TAB (duplicate check and message 2
// or 8 of bank A), ";" "+" down in the exchange field (message 3 or 4 of bank A, then log), "f"
// (toggle bank), "z" and CTRL Z (CQ loop; CTRL Z stops on typing), "." (FIXWPM and back), "i" and
// GRPH K (keyboard sending), GRPH C (CW functions menu). Hooks: ESC stops a voice message or the
// keyer, a typed call character stops a CTRL Z loop, a changed call is passed to the keyer, the
// label line, the TAB repeat check, the CW entry of the main menu.
//
// Nothing is bound while there is no keyer (Tarn::messageState.keyer null).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/qso_record.h"
#include "cw/cw_settings.h"
#include "cw/messages.h"
#include "device/ticker.h"
#include "voice/voice.h"

namespace tarn {

struct Tarn;

// The message module's part of Tarn.
struct MessageModuleState {
  MessageBank bank;
  CwSettingsState cw;
  VoiceState voice;
  // The keyer (the keyer thread's control); set where the keyer starts, outlives the logger's run.
  KeyerControl* keyer = nullptr;
  // The operator list's text for $O: (operatorNo, cw) -> text; empty until the list is loaded.
  std::function<std::string(int operatorNo, bool cw)> operatorText;
  // SOUND lines met in the configuration file: the voice player is looked for once the sound
  // output is open (AUDIO may come later in the file), once per line.
  int voiceDetections = 0;
  // TAB found a duplicate and sent message 8: its repeat check does not send it again.
  bool tabSentDuplicate = false;
};

// The configuration and command line as the message module takes them: the banks, CQ2 and CQ3
// (also into send-buffer banks 1 and 2), the voice labels, the cut numbers and FIXWPM.
void applyMessageSettings(Tarn& t);

// What the macros read of the logger's state.
MacroContext macroContext(const Tarn& t);

// A phone mode with the voice player present: F1..F8, TAB and the CQ loop play recordings.
bool phoneWithVoice(const Tarn& t, const QsoRecord& qso);

// The voice callbacks of the keyer thread (the voice CQ loop): play message 0, and whether a
// recording plays. Pass them to the keyer's devices when they start.
TickerDevices voiceCallbacks(Tarn& t);

// The voice player looked for as the SOUND lines asked, with the sound output now open: one line
// per SOUND line, telling what was found, for the caller to show (each for 1 s).
std::vector<std::string> detectRequestedVoice(Tarn& t, Audio* audio);

// Adds the rows and hooks; each hook set before keeps working after this one (they are chained).
// The configuration is taken (applyMessageSettings) in the start-up's data-file step, after the
// command line. Call it once the keyer is set.
void addMessageCommands(Tarn& t);

}  // namespace tarn
