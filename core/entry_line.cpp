/*
 * Lets the operator fill in the call and the exchange of one QSO, a field at a time, and holds the
 * key commands that change its other columns. Each pass of the field loop draws the line, waits
 * for a key or pending work, then runs a command from the key table or types the character; a
 * result other than kContinue ends the field. The commands get the QSO and field through
 * EntryContext and share the cursor positions and flags of EntryState, which outlive a field. Edit
 * mode runs the same loop on logged QSOs, so several commands leave the live counters and current
 * band alone there.
 */
#include "core/entry_line.h"

#include <algorithm>
#include <cstdio>

#include "core/qso_fields.h"
#include "core/main_menu.h"
#include "core/tarn.h"
#include "core/clock.h"
#include "screen/line_input.h"
#include "screen/menu.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {
namespace {

constexpr std::uint8_t kNormal = kAttrWhite;       // 0xE1
constexpr std::uint8_t kReverse = kAttrWhite | kAttrReverse;

// A tag rather than a real action: addEntryCommand recognises this type inside the exchange action
// and puts the call action in its place. The call operator is there so that the tag can be stored
// as an EntryAction.
struct SameMarker {
  EntryResult operator()(EntryContext&) const { return EntryResult::kContinue; }
};

using R = EntryResult;
constexpr R kGo = R::kContinue;

int exchangeWidth(const Tarn& t) { return entryLayout(serialsOn(t)).exchangeWidth; }
// The entry row counts window rows, two less than screen rows: row 21, which edit mode sets on
// leaving, is screen row 23.
int entryScreenRow(const Tarn& t) { return t.logging.entryRow + 2; }

// The exchange's last non-blank position (0 when empty).
int lastNonBlank(const char* field, int width) {
  // Runs from the right, so blanks inside the text count as part of it: "A B  " gives 3.
  for (int i = width; i >= 1; --i)
    if (field[i - 1] != ' ') return i;
  return 0;
}

// Characters after pos move one place left and a blank fills the end: "JA1X" with pos 2 becomes
// "J1X ". A pos outside the field changes nothing.
void deleteAt(char* field, int width, int pos) {  // pos 1-based
  if (pos < 1 || pos > width) return;
  std::copy(field + pos, field + width, field + pos - 1);
  field[width - 1] = ' ';
}

void insertAt(char* field, int width, int pos) {  // opens a blank at pos; the last character is lost
  if (pos < 1 || pos > width) return;
  // The two ranges overlap and the text moves up, so it must be copied from the end; a forward
  // copy would overwrite characters before they were moved. With pos equal to width nothing is
  // copied and only the last character is blanked.
  std::copy_backward(field + pos - 1, field + width - 1, field + width);
  field[pos - 1] = ' ';
}

EntryResult cursorHome(EntryContext& c) {
  // For the exchange there are two cursors: exchangePosition is the place in the 30 characters,
  // exchangeColumn the place in the narrower window on screen. Their difference tells
  // drawEntryLine where the window starts, so they have to be changed together.
  auto& e = c.tarn.entry;
  if (c.field == EntryField::kCall) e.callCursor = 1;
  else e.exchangePosition = e.exchangeColumn = 1;
  return kGo;
}

EntryResult cursorEnd(EntryContext& c) {
  auto& e = c.tarn.entry;
  if (c.field == EntryField::kCall) {
    int last = lastNonBlank(c.qso.call.data(), kCallWidth);
    // An empty field puts the cursor on 2, not 1. A full one leaves it on 10, the last character,
    // since there is no place after it.
    e.callCursor = last == 0 ? 2 : std::min(last + 1, 10);
  } else {
    int last = lastNonBlank(c.qso.exchange.data(), kExchangeWidth);
    e.exchangePosition = last == 0 ? 2 : std::min(last + 1, 30);
    // The column goes as far right as the window allows, which scrolls long text: with 12
    // characters and a window of 8, position 13 and column 8 show the exchange from position 6.
    e.exchangeColumn = std::min(e.exchangePosition, exchangeWidth(c.tarn));
  }
  return kGo;
}

EntryResult cursorRight(EntryContext& c) {
  auto& e = c.tarn.entry;
  if (c.field == EntryField::kCall) {
    e.callCursor = std::min(e.callCursor + 1, 10);
  } else if (e.exchangePosition < 30) {
    ++e.exchangePosition;
    // Once the column has reached the window's edge only the position grows, and the text scrolls
    // left by one.
    if (e.exchangeColumn < exchangeWidth(c.tarn)) ++e.exchangeColumn;
  }
  return kGo;
}

EntryResult cursorLeft(EntryContext& c) {
  auto& e = c.tarn.entry;
  if (c.field == EntryField::kCall) {
    e.callCursor = std::max(e.callCursor - 1, 1);
  } else if (e.exchangePosition > 1) {
    --e.exchangePosition;
    // With the column already at 1 only the position falls, so the window scrolls back by one
    // character.
    if (e.exchangeColumn > 1) --e.exchangeColumn;
  }
  return kGo;
}

EntryResult backspace(EntryContext& c) {
  auto& e = c.tarn.entry;
  if (c.field == EntryField::kCall) {
    if (e.callCursor > 1) {
      // Deletes the character left of the cursor, so the cursor must still have its old value
      // here; it steps back afterwards.
      deleteAt(c.qso.call.data(), kCallWidth, e.callCursor - 1);
      --e.callCursor;
    }
  } else if (e.exchangePosition > 1) {
    deleteAt(c.qso.exchange.data(), kExchangeWidth, e.exchangePosition - 1);
    --e.exchangePosition;
    if (e.exchangeColumn > 1) --e.exchangeColumn;
  }
  return kGo;
}

EntryResult deleteUnder(EntryContext& c) {
  auto& e = c.tarn.entry;
  if (c.field == EntryField::kCall) deleteAt(c.qso.call.data(), kCallWidth, e.callCursor);
  else deleteAt(c.qso.exchange.data(), kExchangeWidth, e.exchangePosition);
  return kGo;
}

// Overwrites in place and steps right, so unlike deleteUnder it leaves the following characters
// where they are.
EntryResult blankUnder(EntryContext& c) {  // "d", call field only
  auto& e = c.tarn.entry;
  c.qso.call[e.callCursor - 1] = ' ';
  e.callCursor = std::min(e.callCursor + 1, 10);
  return kGo;
}

EntryResult blankToEnd(EntryContext& c) {
  auto& e = c.tarn.entry;
  if (c.field == EntryField::kCall)
    std::fill(c.qso.call.begin() + (e.callCursor - 1), c.qso.call.end(), ' ');
  else
    std::fill(c.qso.exchange.begin() + (e.exchangePosition - 1), c.qso.exchange.end(), ' ');
  return kGo;
}

EntryResult blankField(EntryContext& c) {
  auto& e = c.tarn.entry;
  if (c.field == EntryField::kCall) {
    c.qso.call.fill(' ');
    e.callCursor = 1;
  } else {
    c.qso.exchange.fill(' ');
    e.exchangePosition = e.exchangeColumn = 1;
  }
  return kGo;
}

// Clears what was typed in both fields whichever one is being edited, so both cursors go back to
// the start. Time, band, mode, report and serial stay.
EntryResult clearQso(EntryContext& c) {
  auto& e = c.tarn.entry;
  c.qso.call.fill(' ');
  c.qso.exchange.fill(' ');
  c.qso.memoNo = 0;
  e.callCursor = e.exchangePosition = e.exchangeColumn = 1;
  return kGo;
}

EntryResult lastCallCopy(EntryContext& c) {
  if (c.shift) return kGo;  // SHIFT CTRL L sends "QRL?": the keyer's row, not bound here
  // Replaces the whole call; the cursor stays where it was.
  c.qso.call = c.tarn.logging.lastCall;
  return kGo;
}

EntryResult toggleInsert(EntryContext& c) {
  c.tarn.entry.insertMode = !c.tarn.entry.insertMode;
  // The field loop redraws only the entry line, so a command that changes an indicator has to draw
  // the indicators itself.
  drawIndicators(c.tarn, c.qso);
  return kGo;
}

EntryResult toggleJMode(EntryContext& c) {
  c.tarn.entry.jMode = !c.tarn.entry.jMode;
  drawIndicators(c.tarn, c.qso);
  return kGo;
}

EntryResult toggleCq(EntryContext& c) {
  auto& e = c.tarn.entry;
  // In edit mode only the logged QSO's own flag turns over. Outside it cqIndicator is the master
  // and the QSO's flag is set from it, so the two agree even if they differed before.
  if (c.tarn.logging.editMode) {
    c.qso.cqFlag = c.qso.cqFlag ? 0 : 1;
  } else {
    e.cqIndicator = !e.cqIndicator;
    c.qso.cqFlag = e.cqIndicator ? 1 : 0;
  }
  drawIndicators(c.tarn, c.qso);
  return kGo;
}

// After CTRL O / CTRL P the manual time follows the QSO.
void manualFollows(Tarn& t, const QsoRecord& q) {
  if (!t.logging.manualTime) return;
  t.logging.manualMonth = q.month;
  t.logging.manualDay = q.day;
  t.logging.manualTimeValue = q.time;
  drawIndicators(t, q);
}

EntryResult stampNow(EntryContext& c) {
  stampTime(c.tarn, c.qso);
  // The time comes from stampTime again, so the mark that it was set by hand is withdrawn; the
  // stepping commands and both time inputs set that mark.
  c.tarn.entry.timeByHand = false;
  return kGo;
}
// The year of the QSO being stepped: the clock's, or the year before for a date still to come.
int steppedYear(EntryContext& c) { return qsoYear(c.qso.month, c.qso.day, c.tarn.clock->localNow()); }

EntryResult later(EntryContext& c) {
  minuteLater(c.qso, steppedYear(c));
  manualFollows(c.tarn, c.qso);
  c.tarn.entry.timeByHand = true;
  return kGo;
}
EntryResult earlier(EntryContext& c) {
  minuteEarlier(c.qso, steppedYear(c));
  manualFollows(c.tarn, c.qso);
  c.tarn.entry.timeByHand = true;
  return kGo;
}

std::string fourDigits(int v) {
  char b[8];
  // The clamp keeps the text at four characters, the width its users count on: 95 gives "0095", a
  // negative value "0000".
  std::snprintf(b, sizeof b, "%04d", std::clamp(v, 0, 9999));
  return b;
}

EntryResult timeDialog(EntryContext& c) {  // "v"
  Tarn& t = c.tarn;
  if (!openWindow(*t.screen, t.windows, 1, 22, 7, 24, "Time", frameColour(t), frameColour(t))) return kGo;
  setTextAttribute(*t.screen, kNormal);
  clearWindow(*t.screen);  // the entry line's time under the window does not show through
  std::string result;
  bool escaped = false;
  lineInput(t.wait, 2, 1, 4, InputGroups{false, true, false}, fourDigits(c.qso.time), result,
            escaped);
  closeWindow(*t.screen, t.windows);
  if (escaped) return kGo;
  // Trims trailing blanks. For an input of blanks only, find_last_not_of returns npos, npos + 1
  // wraps to 0 and the text becomes empty, which the next test turns away.
  std::string digits = result.substr(0, result.find_last_not_of(' ') + 1);
  // Only one to four digits get past this, so std::stoi below can neither throw nor exceed 9999.
  if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
    return kGo;
  int v = std::stoi(digits);
  if (v / 100 > 24 || v % 100 > 60) return kGo;
  c.qso.time = static_cast<std::int16_t>(v);
  t.logging.manualTimeValue = v;
  t.entry.timeByHand = true;
  return kGo;
}

EntryResult timeInPlace(EntryContext& c) {  // CTRL V
  askTimeInPlace(c.tarn, c.qso);
  return kGo;
}

// Brings the columns that depend on the band into line, so the new band must already be in the
// QSO. Points use the mode as well: a caller that changes the mode too must do so first or work
// the points out again.
void afterBandChange(Tarn& t, QsoRecord& q) {
  q.points = static_cast<std::uint8_t>(qsoPoints(t, bandOf(q), modeOf(q)));
  // Only separate counts per band give the QSO another number here; under the other serial
  // settings it keeps the one it has. The size test guards the table, as a band may have an index
  // beyond it.
  if (t.settings.serial == SerialMode::kBand && q.band < kBandTableSize)
    q.serial = static_cast<std::int16_t>(t.logging.serials.band[q.band]);
  if (q.band < kBandTableSize) q.power = t.logging.bandPower[q.band];
  // Changing the band of a logged QSO must not move the band the operator is working on.
  if (!t.logging.editMode) t.logging.currentBand = bandOf(q);
}

// A band key: a QSO that reaches 1.9 MHz goes to CW there, as the mode key keeps 1.9 MHz on CW.
EntryResult bandKey(EntryContext& c, bool up) {
  setBand(c.qso, nextBand(bandOf(c.qso), up, c.tarn.settings.warc, c.tarn.logging.bandEnabled));
  const bool toCw = bandOf(c.qso) == Band::k1_9 && modeOf(c.qso) != Mode::kCw;
  // Has to come before afterBandChange, which works out the points from band and mode together.
  if (toCw) setMode(c.qso, Mode::kCw);
  afterBandChange(c.tarn, c.qso);
  if (toCw) c.tarn.parts.sending->drawKeyLabels();
  return kGo;
}
EntryResult bandUp(EntryContext& c) { return bandKey(c, true); }
EntryResult bandDown(EntryContext& c) { return bandKey(c, false); }

EntryResult modeChange(EntryContext& c) {
  setMode(c.qso, nextMode(modeOf(c.qso), bandOf(c.qso)));
  c.qso.points = static_cast<std::uint8_t>(qsoPoints(c.tarn, bandOf(c.qso), modeOf(c.qso)));
  c.tarn.parts.sending->drawKeyLabels();
  return kGo;
}

EntryResult readability(EntryContext& c) {
  c.qso.rst = static_cast<std::uint8_t>(nextReadability(c.qso.rst));
  return kGo;
}
EntryResult strength(EntryContext& c) {
  c.qso.rst = static_cast<std::uint8_t>(nextStrength(c.qso.rst));
  return kGo;
}

EntryResult powerStep(EntryContext& c) {
  int count = powerCount(c.tarn.settings.oldPower);
  c.qso.power = static_cast<std::uint8_t>((c.qso.power + 1) % count);
  // The chosen power is remembered for the band, and afterBandChange gives it back when the
  // operator returns to that band.
  if (c.qso.band < kBandTableSize) c.tarn.logging.bandPower[c.qso.band] = c.qso.power;
  return kGo;
}

EntryResult pointsDown(EntryContext& c) {
  // Runs round within 0..99: 0 goes to 99 and 1 to 0. A stored value above 99 is first cut to 100
  // and so also lands on 99.
  c.qso.points = static_cast<std::uint8_t>(c.qso.points == 0 ? 99 : std::min<int>(c.qso.points, 100) - 1);
  return kGo;
}
EntryResult pointsUp(EntryContext& c) {
  c.qso.points = static_cast<std::uint8_t>(c.qso.points >= 99 ? 0 : c.qso.points + 1);
  return kGo;
}

void serialStep(EntryContext& c, int delta) {
  // Reckoned as int and held to 1..32767, so the result fits the 16-bit serial: stepping down from
  // 1 stays at 1, up from 32767 stays there.
  int v = std::max(1, c.qso.serial + delta);
  c.qso.serial = static_cast<std::int16_t>(std::min(v, 32767));
  // On the live line the counter follows the number set by hand. A logged QSO's number changed in
  // edit mode leaves the counter alone.
  if (!c.tarn.logging.editMode && serialsOn(c.tarn)) serialCounter(c.tarn, bandOf(c.qso)) = c.qso.serial;
}
EntryResult serialDown(EntryContext& c) { serialStep(c, -1); return kGo; }
EntryResult serialUp(EntryContext& c) { serialStep(c, +1); return kGo; }

EntryResult escape(EntryContext& c) {
  Tarn& t = c.tarn;
  // Sending comes first: while there is something to stop, ESC only stops it, and a further ESC is
  // needed to leave the QSO or open the menu.
  if (t.parts.sending->stopSending()) return kGo;
  if (t.logging.editMode) {
    // The field result alone cannot tell giving up from finishing, so edit mode reads this flag
    // after the entry cycle and drops the change when it is set.
    t.entry.escEnded = true;
    return R::kEndField;
  }
  mainMenu(t, c.qso);
  return kGo;
}

EntryResult commaMenu(EntryContext& c) {
  if (!c.tarn.logging.editMode) mainMenu(c.tarn, c.qso);
  return kGo;
}

EntryResult backupNow(EntryContext& c) {
  if (!c.tarn.logging.editMode) backupCommand(c.tarn);
  return kGo;
}
EntryResult backupFolderNow(EntryContext& c) {
  backupFolderCopyNow(c.tarn);
  return kGo;
}
EntryResult exitNow(EntryContext& c) {
  exitCommand(c.tarn);
  return kGo;
}

// Flag and log (SHIFT RETURN): "#" in front of the exchange, the field ends with the done flag.
EntryResult flagAndLog(Tarn& t, QsoRecord& q) {
  // The exchange moves right by one and its 30th character is lost. The "#" now stands in the
  // first word, so exchangeIsValid accepts the exchange without asking the rules.
  insertAt(q.exchange.data(), kExchangeWidth, 1);
  q.exchange[0] = '#';
  (void)t;
  return R::kEndFieldDone;
}

void placeCursor(Tarn& t, EntryField f) {
  EntryLayout l = entryLayout(serialsOn(t));
  // The exchange uses the window column, not the position, because the window may be scrolled.
  int x = f == EntryField::kCall ? l.call + t.entry.callCursor - 1 : l.exchange + t.entry.exchangeColumn - 1;
  TextScreen& s = *t.screen;
  setConsoleWindow(s, 1, 1, kScreenColumns, kScreenRows);
  gotoXY(s, x, entryScreenRow(t));
  showCursor(s);
}

}  // namespace

// The order of the list counts: the first work that returns a result ends the round, and the works
// after it are not run at this moment.
std::optional<EntryResult> runPendingWork(EntryContext& c, PendingMoment moment) {
  for (const PendingWork& work : c.tarn.parts.pendingWork) {
    if (std::optional<EntryResult> r = work.run(c, moment)) return r;
  }
  return std::nullopt;
}

// Carries a band or mode change of the rig into the QSO whose field is waiting. It only changes
// data and sets the moved flags; drawMovedEntryLine puts the result on the screen. With no field
// waiting the move is dropped.
void followRigMove(Tarn& t, const RigMove& move) {
  if (t.entry.waitingQso == nullptr) return;
  QsoRecord& q = *t.entry.waitingQso;
  if (move.band) {
    setBand(q, *move.band);
    afterBandChange(t, q);
  }
  if (move.mode) setMode(q, *move.mode);
  if (!move.band && !move.mode) return;
  // Worked out again although afterBandChange did it, because that ran before the new mode was
  // set, and a move of the mode alone never reaches it.
  q.points = static_cast<std::uint8_t>(qsoPoints(t, bandOf(q), modeOf(q)));
  t.entry.lineMoved = true;
  if (move.mode) t.entry.labelsMoved = true;
}

void drawMovedEntryLine(Tarn& t) {
  EntryState& e = t.entry;
  if (e.labelsMoved) t.parts.sending->drawKeyLabels();
  if (e.lineMoved && e.waitingQso != nullptr) {
    drawEntryLine(t, *e.waitingQso, entryScreenRow(t), false);
    // Puts the cursor back in the call field, the one in which the rig is served.
    placeCursor(t, EntryField::kCall);
  }
  // Cleared even when nothing was drawn, so that an old move does not cause a redraw in a later
  // wait.
  e.lineMoved = e.labelsMoved = false;
}

namespace {

// The field's QSO is the one the wait follows (EntryState::waitingQso) for as long as this lives.
class FieldWaits {
 public:
  // Keeps the pointer it replaces, so waits can nest: the destructor gives the outer field its QSO
  // back on every way out. Copying is deleted because a second object would restore the pointer a
  // second time.
  FieldWaits(EntryState& e, QsoRecord& q) : e_(e), was_(e.waitingQso) { e.waitingQso = &q; }
  ~FieldWaits() { e_.waitingQso = was_; }
  FieldWaits(const FieldWaits&) = delete;
  FieldWaits& operator=(const FieldWaits&) = delete;

 private:
  EntryState& e_;
  QsoRecord* was_;
};

// The entry line's wait for a key, through the one wait: the sources of the entry line's fields are
// served between its polls (the remote commands, the rig in the call field, the paddle's characters,
// which are taken before the keyboard's); given tells whether the key came from a source.
KeyCode waitEntryKey(Tarn& t, EntryField field, bool& given) {
  return waitKey(t.wait, field == EntryField::kCall ? kCallField : kExchangeField, &given);
}

// Edits one field until something ends it. True means the operator finished the QSO (RETURN or a
// command with the done result); false means only the field ended, by space, ESC or pending work,
// and escEnded tells ESC in edit mode from the rest.
bool editField(Tarn& t, QsoRecord& q, EntryField field) {
  t.entry.escEnded = false;
  Sending* sending = t.parts.sending;
  bool freeExchange = t.commandLine.freeExchange || t.commandLine.multiplierCheckOff ||
                      t.parts.rules->freeExchange();
  while (true) {
    drawEntryLine(t, q, entryScreenRow(t), t.logging.editMode);
    placeCursor(t, field);
    t.entry.lineMoved = false;  // drawn as it is now
    // Made anew on each pass, so neither the key nor the shift state of the last one carries over.
    EntryContext c{t, q, field, 0, false};
    std::optional<EntryResult> early;
    bool given = false;
    {
      // The QSO the wait's sources and overlays follow while this field waits (not while a command
      // runs: edit mode's own waits follow the QSOs it edits).
      const FieldWaits waits(t.entry, q);
      // Work that returns a result takes the place of a key: no key is awaited in this pass, and a
      // kContinue result just starts the next one.
      early = runPendingWork(c, PendingMoment::kEntryKeyWait);
      if (!early) c.key = waitEntryKey(t, field, given);
    }
    EntryResult r = kGo;
    if (early) {
      r = *early;
    } else {
      // A key from a remote source or the paddle must not be read as shifted because the operator
      // happens to hold SHIFT.
      c.shift = !given && shiftHeld(*t.keyboard);
      std::uint8_t ch = characterOf(c.key);
      // Space and RETURN are tested before the command table, so binding a command to either has
      // no effect here.
      if (ch == ' ') r = R::kEndField;
      else if (ch == '\r') r = c.shift ? flagAndLog(t, q) : R::kEndFieldDone;
      else if (const EntryCommand* row = findEntryCommand(t.entryCommands, c.key)) {
        const EntryAction& act = field == EntryField::kCall ? row->call : row->exchange;
        // Taken before the action runs, as it edits the QSO in place; the comparison below needs
        // the old state.
        const auto exchange = q.exchange;
        const int position = t.entry.exchangePosition;
        // A row without an action for this field still uses up the key, which is therefore not
        // typed as a character.
        if (act) r = act(c);
        // Once a command has edited the copied exchange or moved into it, it is the operator's own.
        if (q.exchange != exchange || t.entry.exchangePosition != position) t.entry.exchangeCopied = false;
      } else if (field == EntryField::kCall) {
        if (isCallCharacter(static_cast<char>(ch))) {
          if (sending) sending->callCharacterTyped();
          typeCallCharacter(t.entry, q, static_cast<char>(ch));
        }
      } else {
        typeExchangeCharacter(t.entry, q, ch, exchangeWidth(t), freeExchange);
      }
    }
    // The call going out is the entry line's: a logged QSO's call changed in edit mode never reaches it.
    if (field == EntryField::kCall && sending && !t.logging.editMode) sending->callChanged(q);
    // The top of the loop redraws the line after a kContinue. Any other result leaves the loop, so
    // the final state is drawn here.
    if (r == kGo) continue;
    drawEntryLine(t, q, entryScreenRow(t), t.logging.editMode);
    bool done = r == R::kEndFieldDone;
    // The notice only informs: the field still ends as done after the operator presses a key. A
    // field ended by space is not checked.
    if (done && !exchangeIsValid(t, q)) invalidExchangeNotice(t);
    return done;
  }
}

}  // namespace

const EntryAction sameInBothFields = SameMarker{};

void invalidExchangeNotice(Tarn& t) {
  TextScreen& s = *t.screen;
  saveRow(s, 24);
  // The rule takes the frame colour value itself as its cell attribute, as the notice always has.
  for (int x = 2; x <= 29; ++x) putCell(s, x, 24, frameColour(t), 0x95);
  writeAt(s, 2, 24, kAttrYellow, "Invalid number");
  waitAnyKey(t.wait);
  restoreRow(s, 24);
}

// Keeps one row per key. A later binding replaces the earlier one whole, name and both actions, so
// the order in which commands are added decides which stands.
void addEntryCommand(EntryCommands& commands, EntryCommand row) {
  // Resolved once on adding, so the field loop can call either action without knowing about the
  // tag.
  if (row.exchange && row.exchange.target<SameMarker>()) row.exchange = row.call;
  for (EntryCommand& r : commands.rows)
    if (r.key == row.key) {
      r = std::move(row);
      return;
    }
  commands.rows.push_back(std::move(row));
}

const EntryCommand* findEntryCommand(const EntryCommands& commands, KeyCode key) {
  for (const EntryCommand& r : commands.rows)
    if (r.key == key) return &r;
  return nullptr;
}

void addCoreEntryCommands(EntryCommands& t) {
  const EntryAction& same = sameInBothFields;
  // An empty action: the key is taken but does nothing in the exchange field, as for "last call"
  // and the serial steps.
  const EntryAction none;
  struct Row { KeyCode key; std::string_view name; EntryAction call, exchange; };
  const Row rows[] = {
      {key::esc, "stop sending, leave edit mode or main menu", escape, same},
      {key::comma, "main menu", commaMenu, same},
      {key::ctrlA, "cursor to the start", cursorHome, same},
      {key::a, "cursor to the start", cursorHome, same},
      {key::ctrlE, "cursor after the end", cursorEnd, same},
      {key::e, "cursor after the end", cursorEnd, same},
      {key::ctrlF, "cursor right", cursorRight, same},
      {key::right, "cursor right", cursorRight, same},
      {key::ctrlB, "cursor left", cursorLeft, same},
      {key::l, "cursor left", cursorLeft, same},
      {key::left, "cursor left", cursorLeft, same},
      {key::ctrlH, "delete left", backspace, same},
      {key::bs, "delete left", backspace, same},
      {key::ctrlD, "delete under the cursor", deleteUnder, same},
      {key::del, "delete under the cursor", deleteUnder, same},
      {key::d, "blank under the cursor", blankUnder, none},
      {key::ctrlC, "blank to the end", blankToEnd, same},
      {key::c, "blank to the end", blankToEnd, same},
      {key::ctrlW, "blank the field", blankField, same},
      {key::w, "blank the field", blankField, same},
      {key::ctrlK, "clear the QSO", clearQso, same},
      {key::k, "clear the QSO", clearQso, same},
      {key::ctrlL, "last call", lastCallCopy, none},
      {key::ins, "insert mode", toggleInsert, same},
      {key::ctrlJ, "J mode", toggleJMode, same},
      {key::t, "time stamp now", stampNow, same},
      {key::ctrlO, "one minute earlier", earlier, same},
      {key::ctrlP, "one minute later", later, same},
      {key::v, "time dialog", timeDialog, same},
      {key::ctrlV, "time in place", timeInPlace, same},
      {key::b, "band up", bandUp, same},
      {key::ctrlF2, "band up", bandUp, same},
      {key::ctrlF1, "band down", bandDown, same},
      {key::m, "mode", modeChange, same},
      {key::r, "readability", readability, same},
      {key::s, "strength", strength, same},
      {key::p, "power", powerStep, same},
      {key::ctrlF3, "serial down", serialDown, none},
      {key::ctrlF4, "serial up", serialUp, none},
      {key::ctrlF5, "points down", pointsDown, same},
      {key::ctrlF6, "points up", pointsUp, same},
      {key::q, "CQ indicator", toggleCq, same},
      {key::grphB, "backup", backupNow, same},
      {key::grphW, "copy to the backup folder", backupFolderNow, same},
      {key::grphX, "exit", exitNow, same},
  };
  for (const Row& r : rows) addEntryCommand(t, EntryCommand{r.key, r.name, r.call, r.exchange});
}

bool isCallCharacter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '/' || ch == '?' || ch == '.' ||
         ch == '#' || ch == '*';
}

void typeCallCharacter(EntryState& e, QsoRecord& q, char ch) {
  char* call = q.call.data();
  e.callCursor = std::clamp(e.callCursor, 1, 10);
  // J mode supplies the prefix letter: typing A at the start puts "JA" there and the cursor on 3.
  // A 7 is exempt and goes in by itself through the ordinary path.
  if (e.insertMode && e.jMode && e.callCursor == 1 && ch != '7') {
    // Eight characters move up by two to make room; the last two of the ten are lost.
    std::copy_backward(call, call + 8, call + 10);
    call[0] = 'J';
    call[1] = ch;
    e.callCursor = 3;
    return;
  }
  // On the last place there is nothing to push right, so the character there is simply replaced,
  // and further typing keeps replacing it.
  if (e.insertMode && e.callCursor < 10) insertAt(call, kCallWidth, e.callCursor);
  call[e.callCursor - 1] = ch;
  e.callCursor = std::min(e.callCursor + 1, 10);
}

// Digits, "/", H, L, M and P are accepted in every contest; other capitals and the bytes 0xA6 to
// 0xDF only with a free exchange. A refused character returns false and changes nothing.
bool typeExchangeCharacter(EntryState& e, QsoRecord& q, std::uint8_t ch, int width, bool freeExchange) {
  bool always = (ch >= '0' && ch <= '9') || ch == '/' || ch == 'H' || ch == 'L' || ch == 'M' || ch == 'P';
  bool free = (ch >= 'A' && ch <= 'Z') || (ch >= 0xA6 && ch <= 0xDF);
  if (!always && !(free && freeExchange)) return false;
  // The first accepted character over a copied exchange replaces all of it. This comes after the
  // refusal above, so a wrong key does not wipe the copy.
  if (e.exchangeCopied) {
    q.exchange.fill(' ');
    e.exchangePosition = e.exchangeColumn = 1;
    e.exchangeCopied = false;
  }
  e.exchangePosition = std::clamp(e.exchangePosition, 1, 30);
  if (e.insertMode && e.exchangePosition < 30) insertAt(q.exchange.data(), kExchangeWidth, e.exchangePosition);
  q.exchange[e.exchangePosition - 1] = static_cast<char>(ch);
  if (e.exchangePosition < 30) {  // at 30 both stay, so the window keeps showing the last positions
    if (e.exchangeColumn < width) ++e.exchangeColumn;
    ++e.exchangePosition;
  }
  return true;
}

namespace {
int monthDays(int year, int month) {
  static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The clamp keeps the table index valid for a month outside 1..12: month 0 counts as January.
  return month == 2 && leap ? 29 : kMonthDays[std::clamp(month, 1, 12) - 1];
}
}  // namespace

int qsoYear(int month, int day, const LocalDateTime& today) {
  // With today 3 January 2025, a QSO of 31 December counts as 2024; one of 3 January or earlier in
  // the year as 2025.
  const bool afterToday = month > today.month || (month == today.month && day > today.day);
  return afterToday ? today.year - 1 : today.year;
}

// Time is held as hhmm, so minutes and hours carry by hand: 1259 becomes 1300. From 2359 the date
// moves on too, and the year decides February: 28 February goes to the 29th in 2024 but to 1 March
// in 2023.
void minuteLater(QsoRecord& q, int year) {
  int h = q.time / 100, m = q.time % 100 + 1;
  if (m >= 60) {
    m = 0;
    ++h;
  }
  if (h >= 24) {
    h = 0;
    int day = q.day + 1, month = q.month;
    if (day > monthDays(year, month)) {
      day = 1;
      month = month >= 12 ? 1 : month + 1;
    }
    q.day = static_cast<std::uint8_t>(day);
    q.month = static_cast<std::uint8_t>(month);
  }
  q.time = static_cast<std::int16_t>(h * 100 + m);
}

void minuteEarlier(QsoRecord& q, int year) {
  int h = q.time / 100, m = q.time % 100 - 1;
  if (m < 0) {
    m = 59;
    --h;
  }
  if (h < 0) {
    h = 23;
    int day = q.day - 1, month = q.month;
    if (day < 1) {
      // The month goes back before its length is looked up, since the new day is that month's
      // last: 0000 on 1 March 2024 becomes 2359 on 29 February.
      month = month <= 1 ? 12 : month - 1;
      day = monthDays(year, month);
    }
    q.day = static_cast<std::uint8_t>(day);
    q.month = static_cast<std::uint8_t>(month);
  }
  q.time = static_cast<std::int16_t>(h * 100 + m);
}

Band nextBand(Band band, bool up, bool warc, const std::array<bool, kBandTableSize>& enabled) {
  if (warc) {
    // Band indexes in stepping order: 13, 14 and 15 lie at the end of the numbering but are
    // visited between 2, 3, 4 and 5. This ring ignores the enabled table.
    static constexpr int kRing[] = {0, 1, 2, 13, 3, 14, 4, 15, 5, 6, 7, 8, 9, 10, 11, 12};
    constexpr int n = 16;
    int at = 0;
    for (int i = 0; i < n; ++i)
      if (kRing[i] == bandIndex(band)) at = i;
    // Stepping down adds n - 1 instead of subtracting 1, which keeps the remainder from going
    // negative: from place 0 it reaches place 15, band index 12.
    return static_cast<Band>(kRing[(at + (up ? 1 : n - 1)) % n]);
  }
  int b = bandInTable(band) ? bandIndex(band) : 0;
  // As many steps as there are bands, so the search ends on the starting band itself: if that is
  // the only one enabled, it is returned.
  for (int step = 0; step < kBandTableSize; ++step) {
    b = (b + (up ? 1 : kBandTableSize - 1)) % kBandTableSize;
    if (enabled[static_cast<std::size_t>(b)]) return static_cast<Band>(b);
  }
  return band;  // no band enabled: stay
}

Mode nextMode(Mode mode, Band band) {
  Mode next = Mode::kSsb;
  switch (mode) {
    case Mode::kSsb: next = Mode::kCw; break;
    case Mode::kCw:
      // On these four bands the key alternates between CW and SSB. On 50 it runs SSB, CW, FM, AM
      // and round again; the other bands, 1.9 apart, leave AM out.
      next = (band == Band::k3_5 || band == Band::k7 || band == Band::k14 || band == Band::k21) ? Mode::kSsb
                                                                                                : Mode::kFm;
      break;
    case Mode::kFm: next = band == Band::k50 ? Mode::kAm : Mode::kSsb; break;
    default: next = Mode::kSsb; break;
  }
  return band == Band::k1_9 ? Mode::kCw : next;
}

int nextReadability(int rst) {
  int r = rst / 10, s = rst % 10;
  // Only the tens digit steps, 1 to 5 and round: 49 becomes 59, 59 becomes 19.
  return (r >= 5 ? 1 : r + 1) * 10 + s;
}

int nextStrength(int rst) {
  int r = rst / 10, s = rst % 10;
  // Only the units digit steps, 1 to 9 and round: 58 becomes 59, 59 becomes 51.
  return r * 10 + (s >= 9 ? 1 : s + 1);
}

std::string serialText(int serial) {
  char b[16];
  // The trailing blank makes up to three digits as wide as four: 7 gives "007 " and 1000 gives
  // "1000", so the time column need not move.
  if (serial >= 0 && serial <= 999) std::snprintf(b, sizeof b, "%03d ", serial);
  else std::snprintf(b, sizeof b, "%d", serial);
  return b;
}

bool exchangeIsValid(Tarn& t, const QsoRecord& q) {
  // The "#" test takes the first word as the rules do: from position 1 to the first blank, so an
  // exchange that starts with a blank (" #12") has an empty first word and is checked like any other.
  std::string_view ex(q.exchange.data(), kExchangeWidth);
  // Without a blank, find returns npos and substr takes the whole field. "#12" passes here; in "12
  // #" the mark is in the second word, so the rules decide.
  if (ex.substr(0, ex.find(' ')).find('#') != std::string_view::npos) return true;
  return t.parts.rules->exchangeValid(q);
}

DupeFinding checkNewQsoDuplicate(Tarn& t, const QsoRecord& q) {
  DupeFinding found = t.parts.rules->checkDuplicate(q);
  // The station is asked only when the own rules found nothing, so a finding of theirs is passed
  // on unchanged. One from the station carries no value in its second member.
  if (!found.duplicate && t.parts.station && t.parts.station->workedAt(q)) found = {true, std::nullopt};
  return found;
}

void drawEntryLine(Tarn& t, const QsoRecord& q, int row, bool reverse) {
  TextScreen& s = *t.screen;
  int start = t.entry.exchangePosition - t.entry.exchangeColumn + 1;  // first position in the window
  std::uint8_t a = reverse ? kReverse : kNormal;
  bool serials = serialsOn(t);
  EntryLayout l = entryLayout(serials);
  if (serials) {
    // The serial in cyan; a short one ("-5") is padded so nothing of the last one stays before the time.
    std::string text = serialText(q.serial);
    const auto room = static_cast<std::size_t>(l.time - l.serial);
    if (text.size() < room) text.resize(room, ' ');
    writeAt(s, l.serial, row, static_cast<std::uint8_t>(kAttrCyan | (reverse ? kAttrReverse : 0)), text);
  }
  writeAt(s, l.time, row, a, fourDigits(q.time) + " ");
  writeAt(s, l.call, row, a, std::string_view(q.call.data(), kCallWidth));
  writeAt(s, l.report, row, a, reportText(q.rst, modeOf(q)));
  start = std::clamp(start, 1, static_cast<int>(kExchangeWidth));
  std::string window(q.exchange.data() + start - 1, q.exchange.data() + kExchangeWidth);
  // Cuts or pads the rest of the exchange to exactly the window width, so characters from the
  // previous drawing are overwritten.
  window.resize(static_cast<std::size_t>(l.exchangeWidth), ' ');
  writeAt(s, l.exchange, row, a, window);
  writeAt(s, l.exchange + l.exchangeWidth, row, a, std::string(static_cast<std::size_t>(l.band - l.exchange - l.exchangeWidth), ' '));
  writeAt(s, l.band, row, a, bandLabel4(q.band) + " ");
  writeAt(s, l.mode, row, a, modeLabel(q.mode));
  writeAt(s, l.power, row, a, std::string(1, powerLetter(q.power, t.settings.oldPower)));
  char pts[4];
  // The cap at 99 keeps the text to two characters, which with the terminating zero fits the
  // buffer and the column.
  std::snprintf(pts, sizeof pts, "%-2d", std::min<int>(q.points, 99));
  writeAt(s, l.points, row, a, pts);
  // Must follow the points, because the mark takes their second column: 1 point with a new
  // multiplier shows as "1*".
  if (q.newMulti) putCell(s, l.points + 1, row, frameColourToAttribute(4), '*');
}

void drawIndicators(Tarn& t, const QsoRecord& q) {
  TextScreen& s = *t.screen;
  // Blanks of the same width are written when a mode is off, which erases the earlier mark.
  writeAt(s, 76, 3, kNormal, t.entry.insertMode ? "INS" : "   ");
  writeAt(s, 1, 1, kNormal, t.entry.jMode ? "J" : " ");
  writeAt(s, 11, 1, q.cqFlag ? kAttrRed : kNormal, q.cqFlag ? "CQ" : "  ");  // red, as with the operator's
  if (t.logging.manualTime) {  // the manual date in the log window's top line: month name, day
    static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int month = t.logging.manualMonth;
    writeAt(s, 2, 2, kNormal, std::string(month >= 1 && month <= 12 ? kMonths[month - 1] : "???") + " ");
    char day[8];
    std::snprintf(day, sizeof day, "%-2d", std::clamp(t.logging.manualDay, 0, 99));
    writeAt(s, 6, 2, kNormal, day);
  }
}

bool editCall(Tarn& t, QsoRecord& qso) { return editField(t, qso, EntryField::kCall); }
bool editExchange(Tarn& t, QsoRecord& qso) { return editField(t, qso, EntryField::kExchange); }

// Asks for the time right on the entry line, over its time column. An input that is empty, has a
// non-digit or exceeds 2400 leaves the QSO and the by-hand mark as they were.
void askTimeInPlace(Tarn& t, QsoRecord& q) {
  TextScreen& s = *t.screen;
  setConsoleWindow(s, 1, 1, kScreenColumns, kScreenRows);
  EntryLayout l = entryLayout(serialsOn(t));
  char initial[8];
  std::snprintf(initial, sizeof initial, "%04d", std::clamp<int>(q.time, 0, 9999));
  std::string result;
  timeInput(t.wait, result, static_cast<std::uint8_t>(l.time),
            static_cast<std::uint8_t>(t.logging.entryRow + 2), 4, 4, initial, t.logging.editMode);
  std::string digits = result.substr(0, result.find_last_not_of(' ') + 1);
  std::size_t lead = digits.find_first_not_of(' ');
  // Trailing blanks went above; leading ones are dropped here, so " 930" is read as 930, while a
  // blank between digits still fails the test below.
  digits = lead == std::string::npos ? "" : digits.substr(lead);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return;
  int v = std::stoi(digits);
  if (v < 0 || v > 2400) return;
  q.time = static_cast<std::int16_t>(v);
  t.logging.manualTimeValue = v;
  t.entry.timeByHand = true;
}

}  // namespace tarn
