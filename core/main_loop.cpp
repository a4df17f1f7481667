#include "core/main_loop.h"

#include <algorithm>
#include <cstdio>

#include "core/entry_line.h"
#include "core/qso_fields.h"
#include "core/clock.h"
#include "screen/line_input.h"
#include "screen/menu.h"
#include "core/main_menu.h"

namespace tarn {

void prepareQso(Tarn& t) {
  QsoRecord& q = t.logging.currentQso;
  EntryState& e = t.entry;
  t.logging.currentBand = bandOf(q);
  e.callCursor = e.exchangePosition = e.exchangeColumn = 1;
  e.timeByHand = false;
  e.exchangeCopied = false;
  q.points = static_cast<std::uint8_t>(qsoPoints(t, bandOf(q), modeOf(q)));
  q.call.fill(' ');
  q.exchange.fill(' ');
  q.memoNo = 0;
  q.rst = 59;
  q.newMulti = 0;
  q.serial = static_cast<std::int16_t>(serialsOn(t) ? serialCounter(t, bandOf(q)) : 0);
  stampTime(t, q);
  q.cqFlag = e.cqIndicator ? 1 : 0;
  drawIndicators(t, q);
}

namespace {

bool callEmpty(const QsoRecord& q) { return q.call[0] == ' '; }
bool exchangeEmpty(const QsoRecord& q) {
  return std::all_of(q.exchange.begin(), q.exchange.end(), [](char c) { return c == ' '; });
}

void bothNotices(Tarn& t) { invalidNumberNotice(t.wait); }

}  // namespace

void entryCycle(Tarn& t, QsoRecord& q) {
  bool done = false;
  while (true) {
    if (done && exchangeIsValid(t, q) && !callEmpty(q)) break;
    drawEntryLine(t, q, t.logging.entryRow + 2, t.logging.editMode);
    if (t.logging.manualTime && t.commandLine.askTimeEachQso) askTimeInPlace(t, q);
    done = editCall(t, q);
    if (done && !exchangeIsValid(t, q)) bothNotices(t);
    while (!callEmpty(q) && !(t.logging.editMode && t.entry.escEnded)) {
      const DupeFinding found = t.logging.editMode ? t.parts.rules->checkDuplicateInEdit(q, t.logging.editedRecord)
                                                   : checkNewQsoDuplicate(t, q);
      if (!found.duplicate) break;
      t.parts.display->reportDuplicate(q, found);
      // A refused QSO leaves nothing behind, its memo number included, for the next one typed.
      q.call.fill(' ');
      q.exchange.fill(' ');
      q.memoNo = 0;
      t.entry.callCursor = t.entry.exchangePosition = t.entry.exchangeColumn = 1;
      done = editCall(t, q);
    }
    // The completed call gives the QSO its time, unless the operator set the time by hand.
    if (!t.logging.editMode && exchangeEmpty(q) && !t.entry.timeByHand) stampTime(t, q);
    if (!t.logging.editMode && exchangeEmpty(q) && !serialsOn(t)) {
      std::optional<std::string> ex = t.parts.rules->exchangeWorkedElsewhere(q);
      if (!ex && t.parts.station) ex = t.parts.station->exchangeElsewhere(q);
      if (ex) {
        setField(q.exchange, *ex);
        t.entry.exchangePosition = t.entry.exchangeColumn = 1;
        t.entry.exchangeCopied = true;
      }
    }
    if (t.logging.editMode && t.entry.escEnded) break;
    if (!done) {
      while (true) {
        done = editExchange(t, q);
        if (done && !exchangeIsValid(t, q)) {
          bothNotices(t);
          continue;
        }
        break;
      }
    }
  }
  t.logging.done = done;
}

void bookQso(Tarn& t) {
  QsoRecord& q = t.logging.currentQso;
  TextScreen& s = *t.screen;
  t.logging.lastCall = q.call;
  if (serialsOn(t)) ++serialCounter(t, bandOf(q));
  const Booking booking = t.parts.rules->book(q);
  // The record, and the logged records whose points it settled anew, reach the disk (one fdatasync)
  // before anything else is drawn or read.
  appendQso(t.log, q, booking.settled);
  t.parts.display->showMultiplierInfo(booking.info);
  t.logging.multiplierInfoShown = true;
  // The logged QSO is drawn as the log window draws it, so it looks the same once the window is redrawn.
  t.entry.exchangePosition = t.entry.exchangeColumn = 1;
  t.parts.display->drawQsoLine(q, t.logging.entryRow, false);
  scrollUp(s, 2, 3, 40, t.logging.entryRow + 2);
  t.parts.display->drawStatus();
  for (Panel* panel : t.parts.panels) panel->qsoLogged(q);
  t.logging.done = false;
  ++t.logging.qsoCounter;
  tellBackupOutcome(t);
  if (t.settings.save > 0 && t.logging.qsoCounter % t.settings.save == 0) backupFolderCopy(t);
}

int runMainLoop(Tarn& t) {
  while (true) {
    if (t.logging.currentQso.call[0] == '@') {
      closeLog(t.log);
      return 0;
    }
    prepareQso(t);
    entryCycle(t, t.logging.currentQso);
    bookQso(t);
  }
}

}  // namespace tarn
