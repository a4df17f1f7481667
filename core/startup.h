// Start-up, the main menu, the backup commands and the exit of the logger.
#pragma once

#include <span>
#include <string>

#include "core/tarn.h"

namespace tarn {

// Thrown to end the program with an exit code once everything the exit needs is done.
struct ProgramEnd {
  int code;
  std::string message = {};  // UTF-8, printed on the plain terminal once the screen is gone
};

inline constexpr std::uint8_t kDefaultFrameColour = 5;
// The frame colour of windows: the -C switch or the default.
std::uint8_t frameColour(const Tarn& t);

// The main menu (ESC or ","): backup, CW settings, memo, memo reset, multiplier status, exit.
void mainMenu(Tarn& t, QsoRecord& qso);
// Exit with confirmation: ESC returns; any other key rewrites the log and throws ProgramEnd{1}.
void exitCommand(Tarn& t);
// The backup command: full rewrite with the backup generation, then the log window redrawn and the
// files named on the first line of the "Multipliers Info" window.
void backupCommand(Tarn& t);
// The copy to the backup folder every SAVE QSOs: started beside the operator (the entry line never
// waits for it), after telling what an earlier copy found.
void backupFolderCopy(Tarn& t);
// What the last background copy found, told the operator only when the backup folder's state changed
// (missing, read-only, full, working again): the write-protect or disk-error box with the reason, once.
void tellBackupOutcome(Tarn& t);
// GRPH W: the copy to the backup folder now (after a copy under way); the copy, or the missing folder,
// is named on the first line of the "Multipliers Info" window, a failure is told with its reason.
void backupFolderCopyNow(Tarn& t);
// Memo reset: every memo number cleared, the memo file emptied.
void memoResetCommand(Tarn& t);

// A small frame with a one-line text ("Saving...") for the duration of a rewrite.
void showBusyFrame(Tarn& t, std::string_view text);

// The log-name prompt: the name typed ("LOG" when empty), or empty when cancelled with ESC.
std::string askLogName(Tarn& t, bool& cancelled);
// The title box; stays until a key is pressed.
void showTitleBox(Tarn& t);

// Everything from reading the configuration (done by the caller) to the first key wait: log name,
// log files, loading, the screen, the title box. Returns false when the log-name prompt was
// cancelled (exit code 0). args are the command-line arguments without the program name.
bool startLogging(Tarn& t, std::span<const std::string> args);

}  // namespace tarn
