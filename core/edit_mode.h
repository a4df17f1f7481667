// Edit mode: the operator walks the logged QSOs in the log window and changes, deletes or inserts
// one, or moves this and all later QSOs to another band or mode, without leaving the logger.
//
// The log window (columns 2..40, window rows 1..20 = screen rows 3..22) shows consecutive records:
// record (record - row + r) at window row r, drawn from the log file, so what the operator sees is
// what is on disk. The file always holds exactly the log's nodes (core/log_store.h):
//   change in place   one positioned write of the record, fdatasync, before the next key
//   delete            the log without the record written beside, synced, renamed over the log
//   insert, band/mode full rewrite with the backup generation
// With the station network a key switches the window to the station's log: the own QSOs and the other
// positions' merged in time order, another position's QSO marked with its name. Only the position that
// logged a QSO changes it: there the own QSOs change as in the own log, and every change key on
// another position's QSO is refused, naming its position.
// After every change the figures follow the log: a change in place of a scored field is booked again
// by the contest rules where it reaches (its multiplier slots, its duplicate keys), a deletion, an
// insertion and a band / mode change replay the whole log (multiplier tables, duplicate index,
// statistics and points); the records whose points or multiplier mark were settled anew are written
// back in place, the serial counters follow the log as at load, and the status is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/key_codes.h"
#include "rules/log_nodes.h"

namespace tarn {

struct Tarn;
struct EntryCommands;
struct EntryContext;
enum class EntryResult : std::uint8_t;
struct QsoRecord;

// Where the cursor stands: record is the 0-based record under it, row its window row (1..20).
struct EditCursor {
  long record = 0;
  int row = 20;
};

// What a key does in edit mode.
enum class EditAction : std::uint8_t {
  kPrevious, kNext, kPreviousPage, kNextPage, kFirstPage,   // moving
  kChange, kDelete, kInsert, kBandFromHere, kModeFromHere, kExit, kLeave,
  kStationLog,   // the own log or the station's (with the station network; ignored without it)
};

// Edit mode's key table; every key not in it is ignored there.
struct EditModeKey {
  KeyCode key;
  std::string_view name;   // what it does, for the help and the tests
  EditAction action;
};
std::span<const EditModeKey> editModeKeys();
// The row of a key; nullptr when edit mode ignores the key.
const EditModeKey* findEditModeKey(KeyCode key);

// A moving action on a log of `count` records; false when the action is no move.
bool moveEditCursor(EditCursor& c, EditAction action, long count);

// The window row's record of a cursor: record - row + r (it may lie outside the log).
inline long recordAtRow(const EditCursor& c, int r) { return c.record - c.row + r; }

// A line of the station's log: a QSO of the own log or of another position, record k of its file.
struct StationLine {
  const std::string* position = nullptr;   // null: the own log
  std::size_t record = 0;
  friend bool operator==(const StationLine&, const StationLine&) = default;
};
// The station's log in time order: each position's QSOs in the order of its file, the earlier QSO
// first between positions (the own log first, then the others in name order, at the same minute;
// January and February after December when the QSOs hold both).
std::vector<StationLine> stationLines(const LogNodes& own, const std::map<std::string, std::vector<QsoRecord>>& others);

// The log window's 20 rows as the cursor shows them, read from the log file.
void drawEditWindow(Tarn& t, const EditCursor& c);

// The changes of edit mode: record k changed in place (booked again by the rules, or followed by
// logChanged when they cannot), deleted, a QSO inserted before it (each followed by logChanged).
void changeRecord(Tarn& t, std::size_t k, const QsoRecord& q);
void deleteRecord(Tarn& t, std::size_t k);
void insertRecord(Tarn& t, std::size_t k, const QsoRecord& q);

// ↑ in either field (c.qso is the QSO on the entry line): runs edit mode until ESC (or until the only
// QSO is deleted). Refused when edit mode is already on or the log is empty. A TAB message still
// pending is first brought up to date for the QSO on the line; the panels over the log window step
// aside while edit mode shows it, and on leaving every panel and the operator and CQ indicators are
// drawn again for the QSO on the line. The result is how the field goes on: kEndField when the TAB
// check found no duplicate in the call field (the cycle moves to the exchange), kContinue otherwise.
EntryResult enterEditMode(EntryContext& c);

// Binds ↑ in both fields of the entry line.
void addEditModeCommands(EntryCommands& commands);

// What a change of the log is followed by: the contest rules replay the log and every record whose
// points or multiplier mark the replay changed is written back in place (one fdatasync), the serial
// counters follow its records as at load (the QSO on the entry line takes its band's next serial),
// the status is drawn.
void logChanged(Tarn& t);
// Its parts. The replay, with the records it settled differently and the records `changed` (changed
// in memory, not yet written) written in place in one fdatasync (start-up runs it on the loaded log).
void replayWritingBack(Tarn& t, std::span<const std::size_t> changed = {});
// The replay alone, for a change whose full rewrite follows and takes what it settled.
void replayForRewrite(Tarn& t);
// The serial counters follow the log's records as at load, the status is drawn.
void followLog(Tarn& t);

}  // namespace tarn
