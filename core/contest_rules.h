// The contest rules of the multiplier list and the logger's status screen, as the logging core asks
// for them (core/logger_parts.h).
//
// ListRules answers the entry line and the main loop from the multiplier list, the duplicate index and
// the statistics held in Tarn: exchange validity, the duplicate check, the exchange of a station worked
// on another band, points, the booking of a completed QSO (multiplier, rate, count QSO), the
// "Multipliers Info" of a QSO and the replay of the loaded log. StatusScreen draws the fixed screen,
// the status table, the log window, the title line, the DUPE report and the "Multipliers Info" line. addCheckCommands binds f9, f10, SHIFT f10, "@"
// and SHIFT "@".
#pragma once

#include <string>

#include "core/logger_parts.h"
#include "rules/check_windows.h"
#include "rules/dupe_check.h"
#include "rules/exchange_rules.h"

namespace tarn {

struct Tarn;
struct EntryCommands;

class ListRules final : public ContestRules {
 public:
  explicit ListRules(Tarn& t) : t_(t) {}
  bool exchangeValid(const QsoRecord& q) override;
  bool freeExchange() override;
  DupeFinding checkDuplicate(const QsoRecord& q) override;
  DupeFinding checkDuplicateInEdit(const QsoRecord& q, std::optional<std::size_t> editedRecord) override;
  std::optional<std::string> exchangeWorkedElsewhere(const QsoRecord& q) override;
  int points(Band band, Mode mode) override;
  Booking book(QsoRecord& q) override;
  MultiplierInfo multiplierInfo(const QsoRecord& q) override;
  std::vector<std::size_t> replayLog() override;
  std::optional<std::vector<std::size_t>> rebookChanged(std::size_t k, const QsoRecord& was) override;
  void qsoDeleted(std::size_t k) override;
  void qsoInserted(std::size_t k, const QsoRecord& q) override;

 private:
  Tarn& t_;
};

class StatusScreen final : public LoggerDisplay {
 public:
  explicit StatusScreen(Tarn& t) : t_(t) {}
  void drawFixedScreen() override;
  void drawStatus() override;
  void drawLogWindow() override;
  void drawQsoLine(const QsoRecord& q, int row, bool highlighted) override;
  void drawTitleLine() override;
  void reportDuplicate(const QsoRecord& q, const DupeFinding& found) override;
  void showMultiplierInfo(const MultiplierInfo& info) override;

 private:
  Tarn& t_;
};

// The entry-line keys of the checks: f9 (Needed), f10 and SHIFT f10 (partial check), "@" and SHIFT "@"
// (pattern check).
void addCheckCommands(EntryCommands& commands);
// The switches -NC, -NP, -FD and -6D as the command line left them.
RuleSwitches ruleSwitchesOf(const Tarn& t);
// The multiplier list file as the host read it: its bytes, or why it could not be read ("" for a
// missing file).
struct ListFile {
  bool read = false;
  std::string bytes;
  std::string problem;
};
// Start-up: loads the multiplier list (none with UNDEFMULTI) and shows what was read; a list that
// could not be read ends the program with exit code 1 after its message and the stop steps, the
// message kept for the plain terminal (ProgramEnd::message).
void loadMultiplierListAtStart(Tarn& t, const ListFile& file);
// What the check windows draw on and read, from the logger's state.
CheckView checkView(Tarn& t);
// The multipliers the status table, Needed and the multiplier status windows show: the station's with
// the station network, else the position's.
MultiplierList& shownMultipliers(Tarn& t);
// Seconds since midnight of the clock (the rate ring's time).
int secondsOfDay(Tarn& t);

}  // namespace tarn
