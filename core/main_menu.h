// The main menu (ESC or ","), the backup commands and the exit of the logger.
#pragma once

#include <string_view>

#include "core/tarn.h"

namespace tarn {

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
// (missing, read-only, full, working again): the write-protect or disk-error message with the reason
// and the folder, once, in a background notice that takes no key.
void tellBackupOutcome(Tarn& t);
// GRPH W: the copy to the backup folder now (after a copy under way); the copy, or the missing folder,
// is named on the first line of the "Multipliers Info" window, a failure is told with its reason.
void backupFolderCopyNow(Tarn& t);
// Memo reset: every memo number cleared, the memo file emptied.
void memoResetCommand(Tarn& t);

// A framed message box with a blank inside (what lies under it does not show through); returns
// whether it opened.
bool openMessageBox(Tarn& t, int x1, int y1, int x2, int y2, std::string_view title);
// A small frame with a one-line text ("Saving...") for the duration of a rewrite.
void showBusyFrame(Tarn& t, std::string_view text);

}  // namespace tarn
