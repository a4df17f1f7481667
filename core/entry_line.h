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
// done flag set (the QSO is logged when its exchange is valid). Keys still to be bound by other
// modules: f1..f8, SHIFT f1..f8, TAB, ";" "+" down, "f", "z", CTRL Z, "y" "u" CTRL Y CTRL U ".",
// CTRL T, CTRL R, CTRL Q, "i", GRPH K, GRPH C, "\\", XFER, "x" (keyer, messages, CW settings); f9,
// f10, SHIFT f10, "@", SHIFT "@" (duplicate checks); NFER and the other tools; up (edit mode).
//
// Checks and bookkeeping that other modules own reach the entry line and the main loop through
// EntryHooks (members of Tarn); each hook has a default that holds until its module sets it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/qso_record.h"
#include "screen/keyboard.h"

namespace tarn {

struct Tarn;
struct TextScreen;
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

// The checks, bookkeeping and drawing that other modules own. Defaults: every exchange valid, nothing
// a duplicate, points from the first point table, everything else does nothing.
struct EntryHooks {
  // Exchange validity (an exchange whose first word holds "#" always passes; the entry line tests that).
  std::function<bool(Tarn&, const QsoRecord&)> exchangeValid;
  // Duplicate check of the call field; true when the QSO is a duplicate. It shows nothing.
  std::function<bool(Tarn&, const QsoRecord&)> isDuplicate;
  // The DUPE report of the duplicate just found, until a key is pressed.
  std::function<void(Tarn&, const QsoRecord&)> reportDuplicate;
  // The exchange of an earlier QSO of the same call on another band; nullopt when none.
  std::function<std::optional<std::string>(Tarn&, const QsoRecord&)> exchangeWorkedElsewhere;
  // Points of a band and mode (before the QSO is counted).
  std::function<int(Tarn&, int band, int mode)> points;
  // A key to take instead of waiting for one (the character decoded from the paddle in the call field).
  std::function<std::optional<KeyCode>(Tarn&, EntryField)> pendingKey;
  // Before each key wait of a field (the TAB repeat check); a result ends the field that way.
  std::function<std::optional<EntryResult>(EntryContext&)> beforeKeyWait;
  // A character typed into the call field (the CQ loop stops on typing).
  std::function<void(Tarn&)> callCharacterTyped;
  // The call changed (the call inside a message being sent, open check windows).
  std::function<void(Tarn&, const QsoRecord&)> callChanged;
  // ESC: stops a voice message or sending; true when it did (the main menu then does not open).
  std::function<bool(Tarn&)> stopSending;
  // The free-exchange flag of the multiplier list (letters and katakana accepted in the exchange).
  std::function<bool(Tarn&)> freeExchange;
  // The invalid exchange: message 4 and the like are the messages module's; the notice is ours.
  // Booking of a completed QSO, in the main loop's order.
  std::function<void(Tarn&, QsoRecord&)> markMultiplier;      // sets newMulti
  std::function<void(Tarn&, const QsoRecord&)> recordRate;
  std::function<void(Tarn&, const QsoRecord&)> showMultiplierInfo;
  std::function<void(Tarn&, QsoRecord&)> countQso;            // settles the final points
  std::function<void(Tarn&)> drawStatus;                      // status table
  std::function<void(Tarn&)> refreshPanels;                   // open check windows after a QSO
  // Replaying the loaded log (multiplier tables, statistics) and drawing the fixed screen and log window.
  std::function<void(Tarn&)> replayLog;
  std::function<void(Tarn&)> drawFixedScreen;
  std::function<void(Tarn&)> drawLogWindow;                   // the last 20 QSOs
  // One logged QSO as a line of the log window, at window row `row` (screen row row + 2); the main
  // loop draws the QSO just logged with it. Empty: the entry line stays as it was typed.
  std::function<void(Tarn&, const QsoRecord&, int row, bool highlighted)> drawQsoLine;
  // The title line at the top of the screen (start-up draws it before the log-name prompt).
  std::function<void(Tarn&)> drawTitleLine;
  std::function<void(Tarn&)> drawFunctionKeyLabels;
  // Main menu entries of other modules: CW settings, memo of the QSO, multiplier status.
  std::function<void(Tarn&)> cwSettingsMenu;
  std::function<void(Tarn&, QsoRecord&)> memoOfQso;
  std::function<void(Tarn&)> multiplierStatus;
  // Start-up: the super check partial file, the operator list and the multiplier list.
  std::function<void(Tarn&)> loadDataFiles;
  // Start-up, after the title box: the serial terminal and other devices.
  std::function<void(Tarn&)> startDevices;
  // Stops the keyer, the serial link and the idle hook (exit, missing configuration file).
  std::function<void(Tarn&)> stopDevices;
};

// ---- The pure steps of the commands (tested one by one) ----

// Entry-line layout: columns of the items; `exchangeWidth` 9, or 5 with serials.
struct EntryLayout {
  int serial, time, call, report, exchange, exchangeWidth, band, mode, power, points;
};
EntryLayout entryLayout(bool serials);

// A character typed into the call field (after the field's character filter).
void typeCallCharacter(EntryState& e, QsoRecord& q, char ch);
bool isCallCharacter(char ch);
// A character typed into the exchange field; false when the field does not accept it. The first one
// typed over an exchange copied from another band (exchangeCopied) replaces the whole copy.
bool typeExchangeCharacter(EntryState& e, QsoRecord& q, std::uint8_t ch, int width, bool freeExchange);

// CTRL P / CTRL O: one minute later or earlier, with the calendar (February always 29 days).
void minuteLater(QsoRecord& q);
void minuteEarlier(QsoRecord& q);

// The next band up or down: the ring of bands 0..12 skipping disabled ones, or with WARC the fixed ring
// 1.9 3.5 7 10 14 18 21 24 28 50 144 ... 10G.
int nextBand(int band, bool up, bool warc, const std::array<bool, kBandTableSize>& enabled);
// "m": the next mode for the band.
int nextMode(int mode, int band);
// "r" and "s" on a report.
int nextReadability(int rst);
int nextStrength(int rst);

// The report as shown: "599" on CW, " 59" otherwise.
std::string reportText(int rst, int mode);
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
// ends with the done flag on an invalid exchange (outside edit mode); confirm-and-log (";") shows it
// and goes on editing.
void invalidExchangeNotice(Tarn& t);
// True when the exchange passes: its first word (position 1 up to the first blank; empty when position
// 1 is blank) holds "#", or the validity hook accepts it.
bool exchangeIsValid(Tarn& t, const QsoRecord& qso);

// Draws the whole entry line of qso at screen row `row` (reverse video in edit mode).
void drawEntryLine(Tarn& t, const QsoRecord& qso, int row, bool reverse = false);
// Draws the indicators: "INS", "J", "CQ", and in manual time mode the month name and day at row 2
// (columns 2 and 6).
void drawIndicators(Tarn& t);

}  // namespace tarn
