#include "core/edit_mode.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/sjis.h"
#include "core/entry_line.h"
#include "core/main_loop.h"
#include "core/qso_fields.h"
#include "core/tarn.h"
#include "screen/menu.h"
#include "screen/text_screen.h"
#include "screen/windows.h"
#include "core/main_menu.h"

namespace tarn {

namespace {

constexpr int kRows = 20;          // window rows of the log window
constexpr int kLeft = 2, kRight = 40;

long countOf(const Tarn& t) { return static_cast<long>(t.log.nodes.size()); }

void blankRow(Tarn& t, int row) { writeAt(*t.screen, kLeft, row + 2, kAttrWhite, std::string(kRight - kLeft + 1, ' ')); }

void drawRecord(Tarn& t, const QsoRecord& q, int row) {
  blankRow(t, row);
  t.parts.display->drawQsoLine(q, row, false);
}

// Window rows from..to as the file holds them: the records of the cursor's rows, blank rows where the
// log has no record.
void drawRowsFromFile(Tarn& t, const EditCursor& c, int from, int to) {
  const long first = std::max(0L, recordAtRow(c, from));
  const long last = std::min(countOf(t) - 1, recordAtRow(c, to));
  std::vector<QsoRecord> records;
  if (last >= first)
    records = readLogRecords(t.log, static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
  for (int r = from; r <= to; ++r) {
    const long k = recordAtRow(c, r);
    if (k >= first && k - first < static_cast<long>(records.size())) drawRecord(t, records[static_cast<std::size_t>(k - first)], r);
    else blankRow(t, r);
  }
}


void placeCursor(Tarn& t, const EditCursor& c) {
  TextScreen& s = *t.screen;
  setConsoleWindow(s, 1, 1, kScreenColumns, kScreenRows);
  gotoXY(s, entryLayout(serialsOn(t)).call, c.row + 2);
  showCursor(s);
}

// The question frame of a deletion or a band / mode change, beside the cursor row: true when the
// operator went on (any key but ESC).
bool confirmFrame(Tarn& t, const EditCursor& c, const std::string& question) {
  TextScreen& s = *t.screen;
  const int r = c.row >= 16 ? c.row - 8 : c.row;
  if (!openWindow(s, t.windows, 3, static_cast<std::uint8_t>(r + 3), 43, static_cast<std::uint8_t>(r + 9), "",
                  4, frameColour(t)))
    return false;
  setTextAttribute(s, kAttrWhite);
  clearWindow(s);
  writeText(s, 6, r + 5, 7, question);
  writeAt(s, 6, r + 7, kAttrWhite, "Hit ESC to cancel");
  presentScreen(s);
  const bool esc = waitAnyKey(t.wait);
  if (esc) closeWindow(s, t.windows);
  return !esc;
}

// The entry cycle on a QSO of the log at the cursor row, in reverse video, checked with the edit-mode
// duplicate rule against every record but `editedRecord` (none: a QSO being inserted); false when ESC gave the change up.
bool editOnCursorRow(Tarn& t, const EditCursor& c, QsoRecord& q, std::optional<std::size_t> editedRecord) {
  TextScreen& s = *t.screen;
  t.logging.entryRow = c.row;
  t.logging.editedRecord = editedRecord;
  t.logging.done = false;
  t.entry.escEnded = false;
  t.entry.callCursor = t.entry.exchangePosition = t.entry.exchangeColumn = 1;
  t.entry.exchangeCopied = false;
  setReverse(s, true);
  drawIndicators(t, q);  // the QSO's CQ flag; its operator comes with the panels at the first key wait
  entryCycle(t, q);
  setReverse(s, false);
  t.logging.editedRecord.reset();
  t.entry.callCursor = t.entry.exchangePosition = t.entry.exchangeColumn = 1;
  return !t.entry.escEnded;
}

// RETURN: the QSO under the cursor changed on its row; the record is written when the operator
// changed anything.
void changeUnderCursor(Tarn& t, const EditCursor& c) {
  const std::vector<QsoRecord> read = readLogRecords(t.log, static_cast<std::size_t>(c.record), 1);
  if (read.empty()) return;
  const QsoRecord unchanged = read.front();
  QsoRecord q = unchanged;
  if (editOnCursorRow(t, c, q, static_cast<std::size_t>(c.record)) && !(q == unchanged)) {
    changeRecord(t, static_cast<std::size_t>(c.record), q);
    // Other QSOs in view may have taken a multiplier mark or points from the change: all rows again.
    drawEditWindow(t, c);
    return;
  }
  drawRowsFromFile(t, c, c.row, c.row);
}

// DEL, CTRL Y: the QSO under the cursor deleted once the operator confirms. False when the log became
// empty (edit mode ends).
bool deleteUnderCursor(Tarn& t, EditCursor& c) {
  static const std::string kQuestion = sjis("ＱＳＯを削除します。よろしいですか？");
  if (!confirmFrame(t, c, kQuestion)) return true;
  closeWindow(*t.screen, t.windows);
  const long k = c.record;
  deleteRecord(t, static_cast<std::size_t>(k));
  if (countOf(t) == 0) {
    blankRow(t, c.row);
    return false;
  }
  if (k == 0) c.row = std::min(c.row + 1, kRows);
  else c.record = k - 1;
  drawEditWindow(t, c);
  return true;
}

// INS: a new QSO typed on the cursor row, inserted before the QSO that was there.
void insertBeforeCursor(Tarn& t, const EditCursor& c) {
  const std::vector<QsoRecord> read = readLogRecords(t.log, static_cast<std::size_t>(c.record), 1);
  if (read.empty()) return;
  QsoRecord q = read.front();
  q.call.fill(' ');
  q.exchange.fill(' ');
  q.memoNo = 0;
  // The cursor line and the lines below move down by one; the new QSO takes the cursor line.
  EditCursor below = c;
  ++below.row;
  if (c.row < kRows) drawRowsFromFile(t, below, c.row + 1, kRows);
  if (editOnCursorRow(t, c, q, std::nullopt)) {
    insertRecord(t, static_cast<std::size_t>(c.record), q);
  }
  drawEditWindow(t, c);
}

// "b" and "m": the band or mode of the QSO under the cursor and of every later one, chosen from a menu
// once the operator confirms.
void bandOrModeFromCursor(Tarn& t, const EditCursor& c, bool band) {
  static const std::string kBand = sjis("以下のＱＳＯのバンドを変更します");
  static const std::string kMode = sjis("以下のＱＳＯのモードを変更します");
  if (!confirmFrame(t, c, band ? kBand : kMode)) return;
  std::vector<std::string> entries;
  std::vector<int> values;
  if (band) {
    for (int b = 0; b <= 11; ++b) {
      std::string label(bandLabel(b));
      label.resize(7, ' ');
      entries.push_back("    " + label);
      values.push_back(b);
    }
  } else {
    entries = {" CW  ", " SSB ", " FM  ", " AM  "};
    values = {kModeCw, kModeSsb, kModeFm, kModeAm};
  }
  const int r = c.row >= 16 ? c.row - 8 : c.row;
  const std::uint16_t choice = menuSelect(t.wait, t.menus, band ? 2 : 3, entries, 46,
                                          static_cast<std::uint8_t>(std::min(r + 3, 10)));
  closeWindow(*t.screen, t.windows);
  if (choice == 0 || choice > values.size()) return;
  const std::size_t k = static_cast<std::size_t>(c.record);
  const SettleLog replay = [&t] { replayForRewrite(t); };
  if (band) setBandFrom(t.log, k, static_cast<Band>(values[choice - 1]), replay);
  else setModeFrom(t.log, k, static_cast<Mode>(values[choice - 1]), replay);
  followLog(t);
  drawEditWindow(t, c);
}

// Leaving edit mode: the log window as outside edit mode, from the file: the last 20 QSOs, the last on
// row 20.
void leaveWindow(Tarn& t) {
  setConsoleWindow(*t.screen, 1, 1, kScreenColumns, kScreenRows);
  EditCursor last{countOf(t) - 1, kRows};
  drawEditWindow(t, last);
  t.logging.entryRow = 21;
}

// The keys of edit mode (kEditModeKeys) until ESC, or until the last QSO is deleted.
void runEditMode(Tarn& t) {
  EditCursor c{countOf(t) - 1, kRows};
  drawEditWindow(t, c);
  while (true) {
    placeCursor(t, c);
    presentScreen(*t.screen);
    const EditModeKey* row = findEditModeKey(waitKey(t.wait));
    if (row == nullptr) continue;  // every other key is ignored
    if (moveEditCursor(c, row->action, countOf(t))) {
      drawEditWindow(t, c);
      continue;
    }
    switch (row->action) {
      case EditAction::kChange: changeUnderCursor(t, c); break;
      case EditAction::kDelete:
        if (!deleteUnderCursor(t, c)) {
          leaveWindow(t);
          return;
        }
        break;
      case EditAction::kInsert: insertBeforeCursor(t, c); break;
      case EditAction::kBandFromHere: bandOrModeFromCursor(t, c, true); break;
      case EditAction::kModeFromHere: bandOrModeFromCursor(t, c, false); break;
      case EditAction::kExit:
        exitCommand(t);  // returns only when the operator gave the exit up
        setReverse(*t.screen, false);
        break;
      case EditAction::kLeave:
        leaveWindow(t);
        return;
      default: break;
    }
  }
}

constexpr EditModeKey kEditModeKeys[] = {
    {key::up, "previous QSO", EditAction::kPrevious},
    {key::ctrlP, "previous QSO", EditAction::kPrevious},
    {key::down, "next QSO", EditAction::kNext},
    {key::ctrlN, "next QSO", EditAction::kNext},
    {key::rollDown, "previous page", EditAction::kPreviousPage},
    {key::rollUp, "next page", EditAction::kNextPage},
    {key::homeClr, "first page", EditAction::kFirstPage},
    {key::enter, "change the QSO", EditAction::kChange},
    {key::del, "delete a QSO", EditAction::kDelete},
    {key::ctrlY, "delete a QSO", EditAction::kDelete},
    {key::ins, "insert a QSO", EditAction::kInsert},
    {key::b, "band of this and later QSOs", EditAction::kBandFromHere},
    {key::m, "mode of this and later QSOs", EditAction::kModeFromHere},
    {key::grphX, "exit", EditAction::kExit},
    {key::esc, "leave edit mode", EditAction::kLeave},
};

}  // namespace

void drawEditWindow(Tarn& t, const EditCursor& c) { drawRowsFromFile(t, c, 1, kRows); }

namespace {

// Whether the replay reads anything the change touched: the call, the exchange, band, mode and points
// decide duplicates, multipliers and the statistics; time, report, power, serial, memo, operator and the
// CQ flag decide none of them.
bool scoringChanged(const QsoRecord& a, const QsoRecord& b) {
  return a.call != b.call || a.exchange != b.exchange || a.band != b.band || a.mode != b.mode ||
         a.points != b.points || a.newMulti != b.newMulti;
}

// Adds position k to positions in log order, once.
void addPosition(std::vector<std::size_t>& positions, std::size_t k) {
  auto at = std::lower_bound(positions.begin(), positions.end(), k);
  if (at == positions.end() || *at != k) positions.insert(at, k);
}

void followSerials(Tarn& t) {
  resetSerialCounters(t.logging.serials, t.settings.serialStart);
  for (const LogNode& n : t.log.nodes) followRecord(t.logging.serials, static_cast<int>(t.settings.serial), n.qso);
  QsoRecord& q = t.logging.currentQso;
  if (serialsOn(t)) q.serial = static_cast<std::int16_t>(serialCounter(t, bandOf(q)));
}

// The figures changed: the status table, and the "Multipliers Info" line of the last QSO as the
// tables now stand (its band, its marks), when the line tells of it.
void figuresChanged(Tarn& t) {
  t.parts.display->drawStatus();
  if (t.logging.multiplierInfoShown && !t.log.nodes.empty())
    t.parts.display->showMultiplierInfo(t.parts.rules->multiplierInfo(t.log.nodes.back().qso));
}

}  // namespace

void changeRecord(Tarn& t, std::size_t k, const QsoRecord& q) {
  const QsoRecord was = t.log.nodes.at(k).qso;
  // The node first: the rules book it again from the log's nodes. The record and the records the
  // rules settle with it reach the file in one sync.
  storeNode(t.log.nodes[k], q);
  std::vector<std::size_t> settled;
  if (!scoringChanged(was, q)) {
    // The figures stand as they were; only the serial counters may follow the record.
  } else if (std::optional<std::vector<std::size_t>> rebooked =
                 t.parts.rules->rebookChanged(k, was)) {
    settled = std::move(*rebooked);
  } else {
    const std::size_t changed[] = {k};
    replayWritingBack(t, changed);
    followLog(t);
    return;
  }
  addPosition(settled, k);
  writeNodesInPlace(t.log, settled);
  followLog(t);
}

void deleteRecord(Tarn& t, std::size_t k) {
  deleteQso(t.log, k, [&t, k] {
    t.parts.rules->qsoDeleted(k);
    replayForRewrite(t);
  });
  followLog(t);
}

void insertRecord(Tarn& t, std::size_t k, const QsoRecord& q) {
  insertQso(t.log, k, q, [&t, k, &q] {
    t.parts.rules->qsoInserted(k, q);
    replayForRewrite(t);
  });
  followLog(t);
}

std::span<const EditModeKey> editModeKeys() { return kEditModeKeys; }

const EditModeKey* findEditModeKey(KeyCode key) {
  for (const EditModeKey& row : kEditModeKeys)
    if (row.key == key) return &row;
  return nullptr;
}

bool moveEditCursor(EditCursor& c, EditAction action, long count) {
  switch (action) {
    case EditAction::kPrevious:
      if (c.record > 0) {
        if (c.row > 1) --c.row;
        --c.record;
      }
      return true;
    case EditAction::kNext:
      if (c.record < count - 1) {
        if (c.row < kRows) ++c.row;
        ++c.record;
      }
      return true;
    case EditAction::kPreviousPage:
      if (c.record - c.row - 19 >= 0) c.record -= 20;
      else if (count > kRows) c.record = c.row - 1;
      return true;
    case EditAction::kNextPage:
      if (c.record - c.row + 41 < count) c.record += 20;
      else if (count > kRows) c.record = count - 21 + c.row;
      return true;
    case EditAction::kFirstPage:
      if (count > kRows) {
        c.record = 0;
        c.row = 1;
      }
      return true;
    default: return false;
  }
}

void replayWritingBack(Tarn& t, std::span<const std::size_t> changed) {
  // The replay settles every QSO's points and multiplier mark again; the records it changed are
  // written back, so the file holds what the status shows.
  std::vector<std::size_t> settled = t.parts.rules->replayLog();
  for (std::size_t k : changed) addPosition(settled, k);
  writeNodesInPlace(t.log, settled);
}

void replayForRewrite(Tarn& t) { t.parts.rules->replayLog(); }

void followLog(Tarn& t) {
  followSerials(t);
  figuresChanged(t);
}

void logChanged(Tarn& t) {
  replayWritingBack(t);
  followLog(t);
}

EntryResult enterEditMode(EntryContext& ctx) {
  Tarn& t = ctx.tarn;
  if (t.logging.editMode || t.log.nodes.empty()) return EntryResult::kContinue;
  QsoRecord& current = ctx.qso;
  // What is being sent matches the call before edit mode, where the repeat check does not run.
  const std::optional<EntryResult> tab = runPendingWork(ctx, PendingMoment::kEditModeEntered);
  EntryState& e = t.entry;
  const int callCursor = e.callCursor, column = e.exchangeColumn, position = e.exchangePosition;
  const Band band = t.logging.currentBand;
  t.logging.editMode = true;
  e.callCursor = e.exchangeColumn = e.exchangePosition = 1;
  struct Leave {
    Tarn& t;
    ~Leave() {
      t.logging.editMode = false;
      t.logging.editedRecord.reset();
      setReverse(*t.screen, false);
    }
  } leave{t};
  for (Panel* panel : t.parts.panels) panel->editModeEntered();
  runEditMode(t);
  t.logging.entryRow = 21;
  t.logging.currentBand = band;
  e.callCursor = callCursor;
  e.exchangeColumn = column;
  e.exchangePosition = position;
  e.escEnded = false;
  t.logging.done = false;
  for (Panel* panel : t.parts.panels) panel->editModeLeft(current);
  drawIndicators(t, current);
  return tab == EntryResult::kEndField && ctx.field == EntryField::kCall ? EntryResult::kEndField
                                                                         : EntryResult::kContinue;
}

void addEditModeCommands(EntryCommands& commands) {
  addEntryCommand(commands, {key::up, "edit mode", [](EntryContext& c) { return enterEditMode(c); }, sameInBothFields});
}

}  // namespace tarn
