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
#include "core/logger_parts.h"
#include "core/main_menu.h"
#include "rules/check_windows.h"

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


using OtherPositions = std::map<std::string, std::vector<QsoRecord>>;

// What the window shows: the own log, or the station's log (the station network).
struct EditWindow {
  Tarn& t;
  const OtherPositions* others = nullptr;   // null: the position logs alone, the own log is all
  bool station = false;                     // the station's log is shown
  std::vector<StationLine> lines{};         // its lines, as they stood at the last key
};

long countOf(const EditWindow& w) { return w.station ? static_cast<long>(w.lines.size()) : countOf(w.t); }

// The line at record k of the window (k inside it).
const StationLine* lineAt(const EditWindow& w, long k) {
  if (!w.station || k < 0 || k >= static_cast<long>(w.lines.size())) return nullptr;
  return &w.lines[static_cast<std::size_t>(k)];
}

// The own record under the cursor; none on another position's QSO.
std::optional<std::size_t> ownRecord(const EditWindow& w, const EditCursor& c) {
  if (!w.station) return static_cast<std::size_t>(c.record);
  const StationLine* line = lineAt(w, c.record);
  if (line == nullptr || line->position != nullptr) return std::nullopt;
  return line->record;
}

// Another position's QSO of a line; null when that position no longer holds it.
const QsoRecord* otherRecord(const EditWindow& w, const StationLine& line) {
  const auto it = w.others->find(*line.position);
  if (it == w.others->end() || line.record >= it->second.size()) return nullptr;
  return &it->second[line.record];
}

constexpr int kMarkColumn = 38;   // the position's mark, over the power letter and the points

// Window rows from..to of the station's log: the own QSOs read from the log file, the others' from
// what the station network filed, marked with (the first letters of) their position's name.
void drawStationRows(EditWindow& w, const EditCursor& c, int from, int to) {
  Tarn& t = w.t;
  for (int r = from; r <= to; ++r) {
    const StationLine* line = lineAt(w, recordAtRow(c, r));
    const QsoRecord* other = line && line->position ? otherRecord(w, *line) : nullptr;
    if (line && !line->position) {
      const std::vector<QsoRecord> read = readLogRecords(t.log, line->record, 1);
      if (read.empty()) blankRow(t, r);
      else drawRecord(t, read.front(), r);
    } else if (other) {
      drawRecord(t, *other, r);
      writeAt(*t.screen, kMarkColumn, r + 2, kAttrMagenta, positionMark(*line->position));
    } else {
      blankRow(t, r);
    }
  }
}

void drawRows(EditWindow& w, const EditCursor& c, int from, int to) {
  if (w.station) drawStationRows(w, c, from, to);
  else drawRowsFromFile(w.t, c, from, to);
}

// The bottom frame of the log window: in the station's log it says so, and whose the QSO under the
// cursor is when it is another position's.
void drawBottomFrame(EditWindow& w, const EditCursor& c) {
  TextScreen& s = *w.t.screen;
  const std::uint8_t attribute = frameColourToAttribute(frameColour(w.t));
  std::string text(kRight - kLeft + 1, static_cast<char>(kSquareFrameSet[6]));
  if (w.station) {
    std::string label = " station log ";
    const StationLine* line = lineAt(w, c.record);
    if (line && line->position) label = " station log: at " + *line->position + ", read-only ";
    text.replace(1, label.size(), label);
  }
  writeAt(s, kLeft, kScreenRows - 1, attribute, text);
}

void drawWindow(EditWindow& w, const EditCursor& c) {
  drawRows(w, c, 1, kRows);
  if (w.others) drawBottomFrame(w, c);
}

// The cursor on record k of a window of n records, on the row it was on where that leaves no blank
// row the window could fill (bottom-aligned while the records do not fill it).
void placeOn(EditCursor& c, long k, long n) {
  c.record = k;
  const int bottomAligned = static_cast<int>(kRows - (n - 1 - k));
  if (n <= kRows) c.row = bottomAligned;
  else c.row = static_cast<int>(std::clamp<long>(c.row, std::max(1, bottomAligned), std::min<long>(kRows, k + 1)));
}

// The station's log as it now stands (another position's QSOs may have come, changed or gone while a
// key was awaited, the own log changed); the cursor stays on its QSO where the log still holds it.
// True when the lines changed.
bool followStation(EditWindow& w, EditCursor& c) {
  if (!w.station) return false;
  std::vector<StationLine> fresh = stationLines(w.t.log.nodes, *w.others);
  if (fresh == w.lines) return false;
  if (const StationLine* at = lineAt(w, c.record)) {
    const auto it = std::find(fresh.begin(), fresh.end(), *at);
    if (it != fresh.end()) c.record = it - fresh.begin();
  }
  w.lines = std::move(fresh);
  placeOn(c, std::clamp(c.record, 0L, std::max(0L, countOf(w) - 1)), countOf(w));
  return true;
}

// TAB: the own log or the station's, the cursor on the same QSO (from another position's QSO, on the
// own QSO before it, or the first).
void switchWindow(EditWindow& w, EditCursor& c) {
  if (!w.station) {
    const std::size_t k = static_cast<std::size_t>(c.record);
    w.station = true;
    w.lines = stationLines(w.t.log.nodes, *w.others);
    const auto it = std::find(w.lines.begin(), w.lines.end(), StationLine{nullptr, k});
    placeOn(c, it == w.lines.end() ? countOf(w) - 1 : it - w.lines.begin(), countOf(w));
  } else {
    long own = 0;
    for (long m = std::min(c.record, countOf(w) - 1); m >= 0; --m) {
      const StationLine& line = w.lines[static_cast<std::size_t>(m)];
      if (line.position == nullptr) {
        own = static_cast<long>(line.record);
        break;
      }
    }
    w.station = false;
    w.lines.clear();
    placeOn(c, std::min(own, countOf(w.t) - 1), countOf(w.t));
  }
  drawWindow(w, c);
}

// A change key on another position's QSO: refused on row 24 until a key, which does nothing else.
void refuseReadOnly(EditWindow& w, const EditCursor& c) {
  TextScreen& s = *w.t.screen;
  const StationLine* line = lineAt(w, c.record);
  std::string text = "read-only: logged at " + (line && line->position ? *line->position : std::string());
  text.resize(kRight - kLeft + 1, ' ');
  writeAt(s, kLeft, kScreenRows - 1, kAttrYellow, text);
  presentScreen(s);
  waitKey(w.t.wait);
  drawBottomFrame(w, c);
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

// RETURN: own record k, under the cursor, changed on its row; the record is written when the operator
// changed anything.
void changeUnderCursor(EditWindow& w, EditCursor& c, std::size_t k) {
  Tarn& t = w.t;
  const std::vector<QsoRecord> read = readLogRecords(t.log, k, 1);
  if (read.empty()) return;
  const QsoRecord unchanged = read.front();
  QsoRecord q = unchanged;
  if (editOnCursorRow(t, c, q, k) && !(q == unchanged)) {
    changeRecord(t, k, q);
    // Other QSOs in view may have taken a multiplier mark or points from the change: all rows again.
    followStation(w, c);
    drawWindow(w, c);
    return;
  }
  followStation(w, c);
  drawRows(w, c, c.row, c.row);
}

// DEL, CTRL Y: own record k, under the cursor, deleted once the operator confirms. False when the log
// became empty (edit mode ends).
bool deleteUnderCursor(EditWindow& w, EditCursor& c, std::size_t k) {
  Tarn& t = w.t;
  static const std::string kQuestion = sjis("ＱＳＯを削除します。よろしいですか？");
  if (!confirmFrame(t, c, kQuestion)) return true;
  closeWindow(*t.screen, t.windows);
  deleteRecord(t, k);
  if (countOf(t) == 0) {
    blankRow(t, c.row);
    return false;
  }
  const long m = c.record;
  if (w.station) w.lines = stationLines(t.log.nodes, *w.others);
  if (m == 0) c.row = std::min(c.row + 1, kRows);
  else c.record = m - 1;
  c.record = std::min(c.record, countOf(w) - 1);
  drawWindow(w, c);
  return true;
}

// INS: a new QSO typed on the cursor row, inserted before own record k, which was there.
void insertBeforeCursor(EditWindow& w, EditCursor& c, std::size_t k) {
  Tarn& t = w.t;
  const std::vector<QsoRecord> read = readLogRecords(t.log, k, 1);
  if (read.empty()) return;
  QsoRecord q = read.front();
  q.call.fill(' ');
  q.exchange.fill(' ');
  q.memoNo = 0;
  // The cursor line and the lines below move down by one; the new QSO takes the cursor line.
  EditCursor below = c;
  ++below.row;
  if (c.row < kRows) drawRows(w, below, c.row + 1, kRows);
  if (editOnCursorRow(t, c, q, std::nullopt)) {
    insertRecord(t, k, q);
  }
  // The new QSO takes k's place in the station's log too: it has k's time and comes before it.
  if (w.station) w.lines = stationLines(t.log.nodes, *w.others);
  drawWindow(w, c);
}

// "b" and "m": the band or mode of own record k, under the cursor, and of every later own QSO, chosen
// from a menu once the operator confirms.
void bandOrModeFromCursor(EditWindow& w, EditCursor& c, std::size_t k, bool band) {
  Tarn& t = w.t;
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
  const SettleLog replay = [&t] { replayForRewrite(t); };
  if (band) setBandFrom(t.log, k, static_cast<Band>(values[choice - 1]), replay);
  else setModeFrom(t.log, k, static_cast<Mode>(values[choice - 1]), replay);
  followLog(t);
  followStation(w, c);
  drawWindow(w, c);
}

// Leaving edit mode: the log window as outside edit mode, from the file: the last 20 QSOs, the last on
// row 20.
void leaveWindow(EditWindow& w) {
  Tarn& t = w.t;
  setConsoleWindow(*t.screen, 1, 1, kScreenColumns, kScreenRows);
  w.station = false;
  EditCursor last{countOf(t) - 1, kRows};
  drawEditWindow(t, last);
  if (w.others) drawBottomFrame(w, last);
  t.logging.entryRow = 21;
}

bool changesTheLog(EditAction a) {
  return a == EditAction::kChange || a == EditAction::kDelete || a == EditAction::kInsert ||
         a == EditAction::kBandFromHere || a == EditAction::kModeFromHere;
}

// The keys of edit mode (kEditModeKeys) until ESC, or until the last QSO is deleted.
void runEditMode(Tarn& t) {
  EditWindow w{t, t.parts.station ? t.parts.station->otherPositions() : nullptr};
  EditCursor c{countOf(t) - 1, kRows};
  drawEditWindow(t, c);
  while (true) {
    placeCursor(t, c);
    presentScreen(*t.screen);
    const KeyCode key = waitKey(t.wait);
    // What came from the other positions while the key was awaited is shown before the key acts.
    if (followStation(w, c)) drawWindow(w, c);
    const EditModeKey* row = findEditModeKey(key);
    if (row == nullptr) continue;  // every other key is ignored
    if (row->action == EditAction::kStationLog) {
      if (w.others) switchWindow(w, c);   // without the station network the key is ignored
      continue;
    }
    if (moveEditCursor(c, row->action, countOf(w))) {
      drawWindow(w, c);
      continue;
    }
    const std::optional<std::size_t> own = ownRecord(w, c);
    if (changesTheLog(row->action) && !own) {
      refuseReadOnly(w, c);
      continue;
    }
    switch (row->action) {
      case EditAction::kChange: changeUnderCursor(w, c, *own); break;
      case EditAction::kDelete:
        if (!deleteUnderCursor(w, c, *own)) {
          leaveWindow(w);
          return;
        }
        break;
      case EditAction::kInsert: insertBeforeCursor(w, c, *own); break;
      case EditAction::kBandFromHere: bandOrModeFromCursor(w, c, *own, true); break;
      case EditAction::kModeFromHere: bandOrModeFromCursor(w, c, *own, false); break;
      case EditAction::kExit:
        exitCommand(t);  // returns only when the operator gave the exit up
        setReverse(*t.screen, false);
        break;
      case EditAction::kLeave:
        leaveWindow(w);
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
    {key::tab, "this position's or the station's log", EditAction::kStationLog},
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

std::vector<StationLine> stationLines(const LogNodes& own, const std::map<std::string, std::vector<QsoRecord>>& others) {
  struct Source {
    const std::string* position;              // null: the own log
    const std::vector<QsoRecord>* records;    // the other position's
    std::size_t size;
    std::size_t next = 0;
  };
  std::vector<Source> sources{{nullptr, nullptr, own.size()}};
  bool december = false, january = false;
  auto note = [&](const QsoRecord& q) {
    december |= q.month == 12;
    january |= q.month == 1;
  };
  for (const LogNode& n : own) note(n.qso);
  for (const auto& [position, records] : others) {
    sources.push_back({&position, &records, records.size()});
    for (const QsoRecord& q : records) note(q);
  }
  const bool yearTurns = december && january;
  auto when = [yearTurns](const QsoRecord& q) {
    const int month = yearTurns && q.month <= 2 ? q.month + 12 : q.month;
    return (static_cast<long>(month) * 32 + q.day) * 2400 + q.time;
  };
  auto head = [&](const Source& from) {
    return when(from.records ? (*from.records)[from.next] : own[from.next].qso);
  };
  std::vector<long> heads;
  std::size_t total = 0;
  for (const Source& from : sources) {
    total += from.size;
    heads.push_back(from.size > 0 ? head(from) : 0);
  }
  std::vector<StationLine> lines;
  lines.reserve(total);
  while (lines.size() < total) {
    std::size_t earliest = sources.size();
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (sources[i].next >= sources[i].size) continue;
      if (earliest == sources.size() || heads[i] < heads[earliest]) earliest = i;
    }
    Source& from = sources[earliest];
    lines.push_back({from.position, from.next++});
    if (from.next < from.size) heads[earliest] = head(from);
  }
  return lines;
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
