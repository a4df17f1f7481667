// The memo of a QSO (GRPH N, the main menu's memo entry): one line of free text kept in the memo file
// (log name + ".mem", 256-byte records), the QSO pointing to its record by memoNo.
//
// Records are only ever appended: a changed memo becomes a new record, written and fdatasync'ed
// before the editor returns, so the QSO that points to it is never on disk before its memo. An
// unchanged memo or ESC writes nothing. A memoNo past the end of the memo file is told with the memo
// reset hint and nothing is written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/qso_record.h"
#include "core/log_store.h"
#include "screen/keyboard.h"
#include "screen/wait.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {

// True when a new memo was written (qso.memoNo is then its record number).
bool editMemo(Wait& wait, LogStore& log, QsoRecord& qso,
              bool editMode);

// The scratch sheet (GRPH S): stations noted for later. Slot 0 is "New data" (a new line); slots
// 1..10 hold the noted lines, oldest first; an 11th noted line pushes out the oldest. It lives in
// memory only.
inline constexpr int kScratchSlots = 11;
struct ScratchSheet {
  std::array<std::string, kScratchSlots> slots{"          New  data          "};
};

// A typed line in the sheet's layout: a blank, the frequency in 7, the call in 12, the exchange in 9
// (words split at blanks and commas; a leading separator leaves the frequency empty).
std::string scratchLine(std::string_view typed);
// A noted line as it goes into the sheet.
void noteScratchLine(ScratchSheet& sheet, std::string line);
// Copies a noted line into the QSO: the call from its characters 9..18, the exchange positions from
// its characters 21 on (positions the line does not reach keep their content).
void copyScratchLine(const std::string& line, QsoRecord& qso);
// The rig's frequency as the frequency word of a new line: whole kHz, as the rig's display shows them
// ("7025" on 7.025 60 MHz); empty without a frequency (below 1 kHz) or when the kHz do not fit the word's 7
// characters.
std::string scratchFrequency(std::int64_t hz);
// The sheet's window: RETURN on "New data" asks for a line and notes it; RETURN on a noted line copies
// it into the QSO (true); ESC leaves. A frequency word given (the rig's) is offered on a new line: the
// line starts with it and a blank, the cursor after them.
bool showScratchSheet(Wait& wait, ScratchSheet& sheet,
                      QsoRecord& qso, bool editMode, std::string_view frequency = {});

}  // namespace tarn
