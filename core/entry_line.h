// The QSO entry line: the call and exchange field editors and the table of entry-line commands.
//
// The entry line is the bottom line of the log window (screen row entryRow + 2). It has two editable
// fields, the call sign (10 characters) and the received exchange (30 characters seen through a window
// 9 characters wide, 5 with serial numbers); every other item (time, report, band, mode, power,
// points, serial) changes by one keystroke. Every key that is not a character of the field being typed
// is looked up in EntryCommands, a table from KeyCode to one action per field.
//
// Adding a command (other modules do this at start-up, after addCoreEntryCommands):
//
//   addEntryCommand(tarn.entryCommands, {key::f9, "needed window",
//                   [](EntryContext& c) { showNeeded(c.tarn); return EntryResult::kContinue; },
//                   sameInBothFields});
//
// `call` and `exchange` are the actions in the two fields; an empty action means the key is ignored
// in that field; `sameInBothFields` as the exchange action reuses the call action. A row for a key
// already in the table replaces it. An action returns kContinue to keep editing, kEndField to end the
// field without the done flag (the cycle moves to the other field) and kEndFieldDone to end it with the
// done flag set (the QSO is logged when its exchange is valid). Keys bound by other modules: f1..f8,
// SHIFT f1..f8, TAB, ";" "+" down, "f", "z", CTRL Z, "y" "u" CTRL Y CTRL U ".", CTRL T, CTRL R,
// CTRL Q, "i", GRPH K, GRPH C, "\\", XFER, "x" (keyer, messages, CW settings); f9, f10, SHIFT f10,
// "@", SHIFT "@" (duplicate checks); NFER "^" GRPH U CTRL f10, SHIFT NFER GRPH E, GRPH P, GRPH O,
// GRPH N, GRPH S and the other tools (tools/tool_keys.h); up (edit mode).
//
// Checks, bookkeeping and drawing that other modules own reach the entry line and the main loop
// through the interfaces of core/logger_parts.h (Tarn::parts).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/qso_record.h"
#include "core/clock.h"
#include "core/logger_parts.h"
#include "rules/qso_line.h"
#include "screen/keyboard.h"

namespace tarn {

struct Tarn;
struct TextScreen;
struct RigMove;
enum class PendingMoment : std::uint8_t;
struct Settings;

enum class EntryField : std::uint8_t { kCall, kExchange };

// Editing state; it lives for the whole run, the main loop resets the cursors for each QSO.
struct EntryState {
  int callCursor = 1;          // 1..10
  int exchangePosition = 1;    // 1..30
  int exchangeColumn = 1;      // 1..exchange window width
  bool insertMode = true;      // "INS" at column 76, row 3 while on
  bool jMode = false;          // "J" at column 1, row 1 while on
  bool cqIndicator = false;    // "CQ" at column 11, row 1 while on
  bool tabPending = false;     // set by TAB in the call field
  bool timeByHand = false;     // the QSO's time was set by hand (CTRL O, CTRL P, "v", CTRL V): kept
  bool exchangeCopied = false; // the exchange is the untouched copy of an earlier band's QSO
  bool escEnded = false;       // the last field was ended by ESC (edit mode)
  // The QSO whose field waits for a key now (currentQso, or the QSO edited in edit mode), which the
  // wait's sources and overlays follow; null while no field waits (a command runs, or edit mode's own
  // wait).
  QsoRecord* waitingQso = nullptr;
  // The rig moved the waiting QSO (followRigMove): its line, and the key labels with a new mode, are
  // drawn again by the wait's overlay pass (drawMovedEntryLine).
  bool lineMoved = false;
  bool labelsMoved = false;
};

enum class EntryResult : std::uint8_t { kContinue, kEndField, kEndFieldDone };

struct EntryContext {
  Tarn& tarn;
  QsoRecord& qso;       // currentQso, or the QSO edited in edit mode
  EntryField field;
  KeyCode key;
  bool shift = false;   // SHIFT held with the key (SHIFT RETURN, SHIFT CTRL L)
};

using EntryAction = std::function<EntryResult(EntryContext&)>;

struct EntryCommand {
  KeyCode key = 0;
  std::string_view name;   // what it does, for the help and the tests
  EntryAction call;        // action in the call field; empty: ignored there
  EntryAction exchange;    // action in the exchange field; empty: ignored there
};

// Marker for EntryCommand::exchange: the exchange field does what the call field does.
extern const EntryAction sameInBothFields;

struct EntryCommands {
  std::vector<EntryCommand> rows;
};

// Adds a row, replacing a row of the same key.
void addEntryCommand(EntryCommands& commands, EntryCommand row);
// The row of a key; nullptr when the key is not a command (it is then a typed character).
const EntryCommand* findEntryCommand(const EntryCommands& commands, KeyCode key);
// The logging core's own rows: cursor and editing keys, INS, CTRL J, time, band, mode, report, power,
// points, serial, "q", CTRL L, ESC and "," (main menu), GRPH B, GRPH W, GRPH X.
void addCoreEntryCommands(EntryCommands& commands);

// Where the rig moved, taken by the QSO whose field waits (as the band and mode keys take them); it
// draws nothing, the line is left to be drawn again (EntryState::lineMoved). Nothing without a
// waiting field.
void followRigMove(Tarn& t, const RigMove& move);
// The overlay pass's part of a rig move: the moved line drawn again with the cursor in the call
// field, and the key labels after a mode change, once.
void drawMovedEntryLine(Tarn& t);

// The work the features left pending for the entry line (LoggerParts::pendingWork), run in order at
// the moment; the first result, nullopt when none.
std::optional<EntryResult> runPendingWork(EntryContext& c, PendingMoment moment);

// ---- The pure steps of the commands (tested one by one) ----


// A character typed into the call field (after the field's character filter).
void typeCallCharacter(EntryState& e, QsoRecord& q, char ch);
bool isCallCharacter(char ch);
// A character typed into the exchange field; false when the field does not accept it. The first one
// typed over an exchange copied from another band (exchangeCopied) replaces the whole copy.
bool typeExchangeCharacter(EntryState& e, QsoRecord& q, std::uint8_t ch, int width, bool freeExchange);

// CTRL P / CTRL O: one minute later or earlier, with the calendar of the QSO's year (29 February only
// in a leap year).
void minuteLater(QsoRecord& q, int year);
void minuteEarlier(QsoRecord& q, int year);
// The year of a QSO dated month / day (a record holds no year): today's, or the year before when the
// date is still to come this year.
int qsoYear(int month, int day, const LocalDateTime& today);

// The next band up or down: the ring of bands 0..12 skipping disabled ones, or with WARC the fixed ring
// 1.9 3.5 7 10 14 18 21 24 28 50 144 ... 10G.
Band nextBand(Band band, bool up, bool warc, const std::array<bool, kBandTableSize>& enabled);
// "m": the next mode for the band.
Mode nextMode(Mode mode, Band band);
// "r" and "s" on a report.
int nextReadability(int rst);
int nextStrength(int rst);

// The serial as shown: 0..999 as three digits with leading zeros and a blank; any other value
// (1234, -5) as its digits alone, with no blank.
std::string serialText(int serial);

// ---- Field editors ----

// Edits the call field of qso; returns the done flag.
bool editCall(Tarn& t, QsoRecord& qso);
// Edits the exchange field of qso; returns the done flag.
bool editExchange(Tarn& t, QsoRecord& qso);
// The notice of an invalid exchange: a rule of line characters on row 24 with "Invalid number" in
// yellow, until a key is pressed; row 24 is given back as it was. A field editor shows it when a field
// ends with the done flag on an invalid exchange (in edit mode too); confirm-and-log (";") shows it
// and goes on editing.
void invalidExchangeNotice(Tarn& t);
// True when the exchange passes: its first word (position 1 up to the first blank; empty when position
// 1 is blank) holds "#", or the contest rules accept it.
bool exchangeIsValid(Tarn& t, const QsoRecord& qso);
// The duplicate check of a new QSO: the own log's, then the station's (a station another position
// already worked on the band, and mode with MODE, is a duplicate too; its finding has no `previous`,
// so the DUPE report shows that position's QSO, never the own log's last, where the own check stopped).
DupeFinding checkNewQsoDuplicate(Tarn& t, const QsoRecord& qso);

// Draws the whole entry line of qso at screen row `row` (reverse video in edit mode).
void drawEntryLine(Tarn& t, const QsoRecord& qso, int row, bool reverse = false);
// Draws the indicators: "INS", "J", "CQ" for q's CQ flag (the QSO on the entry line, in edit mode
// the QSO being changed), and in manual time mode the month name and day at row 2 (columns 2 and 6).
void drawIndicators(Tarn& t, const QsoRecord& q);
// CTRL V (and "-TI" before each QSO): the time typed in place on the entry line.
void askTimeInPlace(Tarn& t, QsoRecord& q);

}  // namespace tarn
