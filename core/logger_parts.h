// Where a feature plugs into the logger.
//
// The logging core (entry line, main loop, start-up) asks the features through these interfaces and
// lists, never through a slot another module chains:
//
//   ContestRules    the contest's rules: exchange validity, duplicate check, worked elsewhere, points,
//                   booking of a completed QSO, replay of the loaded log; each answers with what it found
//   LoggerDisplay   what the logger shows besides the entry line: fixed screen, status, log window, the
//                   line of a QSO just logged, title line, the DUPE report and the "Multipliers Info"
//                   line from the rules' answers
//   Sending         what sending does for the entry line (CW, voice): stop, a call typed or changed,
//                   the CW settings of the main menu, the function-key labels (what f1..f8 send)
//                   and the speed shown in the status header
//   OperatorTools   what the operator tools offer the main menu (the memo, the multiplier status)
//   Panel           a window that stays open beside the entry line and follows each QSO (check call,
//                   super check partial: the operator tools add theirs to LoggerParts::panels)
//   PendingWork     work a feature leaves pending for the entry line (the TAB repeat check), run at
//                   named moments: before each key wait of a field, before a tool window opens, on
//                   entering edit mode
//   Lifecycle       ordered steps: load data files, start devices, stop devices
//   EntryCommands   (core/entry_line.h) the entry line's key table: a feature adds its keys with
//                   addEntryCommand, nothing else
//
// app/program.cpp (wireProgram) builds every feature and fills Tarn::parts, the lifecycle lists and the
// key table in one place, in one written order. A part not plugged in has the behaviour written beside
// it (core/null_parts.h).
// Edit mode, the serial line and the operator tools plug in the same way: keys into EntryCommands, a
// Panel for a window that follows the QSOs, steps in Lifecycle::startDevices / stopDevices for a
// device. What is served and drawn while the operator thinks (the serial line, the rig, the paddle,
// the indicators) is registered with the one wait (screen/wait.h, Tarn::wait).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/qso_record.h"
#include "base/score_sheet.h"
#include "rules/multiplier_info.h"
#include "screen/keyboard.h"

namespace tarn {

struct EntryContext;
struct Statistics;
struct MultiplierList;
struct RateHistory;
enum class EntryResult : std::uint8_t;

// Where the rig moved: a band and a mode to take (none: keep the QSO's).
struct RigMove {
  std::optional<Band> band;
  std::optional<Mode> mode;
};
enum class EntryField : std::uint8_t;

// What a duplicate check found. Positions are positions in the log's nodes.
struct DupeFinding {
  bool duplicate = false;
  std::optional<std::size_t> previous;   // the QSO the DUPE report shows: the duplicate
};

// What booking a QSO settled.
struct Booking {
  bool newMultiplier = false;          // the QSO is the first of its multiplier on its band (newMulti)
  int points = 0;                      // its final points
  std::vector<std::size_t> settled;    // the logged QSOs whose points it settled anew (the COUNTHIGH
                                       // partner), in log order
  MultiplierInfo info;                 // what the "Multipliers Info" line says about it
};

// The contest's rules as the entry line and the main loop ask them. They show nothing: what they find
// is theirs to answer, the display's to show.
class ContestRules {
 public:
  virtual ~ContestRules() = default;
  // Exchange validity (an exchange whose first word holds "#" always passes; the entry line tests that).
  virtual bool exchangeValid(const QsoRecord& q) = 0;
  // Letters and katakana are accepted in the exchange field.
  virtual bool freeExchange() = 0;
  // Duplicate check of the call.
  virtual DupeFinding checkDuplicate(const QsoRecord& q) = 0;
  // The duplicate check of a QSO edited in edit mode: the record at `editedRecord` (none: a QSO being
  // inserted) is never a duplicate of itself; with MODE only the same mode is a duplicate.
  virtual DupeFinding checkDuplicateInEdit(const QsoRecord& q, std::optional<std::size_t> editedRecord) = 0;
  // The exchange of an earlier QSO of the same call on another band; nullopt when none.
  virtual std::optional<std::string> exchangeWorkedElsewhere(const QsoRecord& q) = 0;
  // Points of a band and mode before the QSO is counted.
  virtual int points(Band band, Mode mode) = 0;
  // Books a completed QSO, which becomes the next node of the log, before it is written: multiplier
  // (newMulti), rate, statistics and final points, in that order.
  virtual Booking book(QsoRecord& q) = 0;
  // The "Multipliers Info" line of a logged QSO as the tables now stand.
  virtual MultiplierInfo multiplierInfo(const QsoRecord& q) = 0;
  // Multiplier tables and statistics rebuilt from the whole log (start-up, backup, exit, edit mode);
  // the nodes whose points or multiplier mark the replay changed, in log order.
  virtual std::vector<std::size_t> replayLog() = 0;
  // Node k of the log was changed in place from `was`: the multiplier tables, the duplicate index, the
  // statistics and the points become what replayLog gives, booking again only what the change can
  // touch; the other nodes whose points or multiplier mark changed, in log order. nullopt, with
  // nothing done, when the rules cannot: the caller replays the log.
  virtual std::optional<std::vector<std::size_t>> rebookChanged(std::size_t k, const QsoRecord& was) = 0;
  // Node k of the log was deleted, or a QSO inserted as node k, in edit mode: the QSO rates become those
  // of the log as it now is (before the replay that follows).
  virtual void qsoDeleted(std::size_t k) = 0;
  virtual void qsoInserted(std::size_t k, const QsoRecord& q) = 0;
};

// What the logger shows besides the entry line. Empty: nothing but the entry line is drawn.
class LoggerDisplay {
 public:
  virtual ~LoggerDisplay() = default;
  // Clears the screen and draws frames, titles, the function-key labels (Sending) and the status.
  virtual void drawFixedScreen() = 0;
  // The status table.
  virtual void drawStatus() = 0;
  // The last 20 QSOs of the log.
  virtual void drawLogWindow() = 0;
  // One logged QSO as a line of the log window, at window row `row` (screen row row + 2).
  virtual void drawQsoLine(const QsoRecord& q, int row, bool highlighted) = 0;
  // The title line at the top of the screen (start-up draws it before the log-name prompt).
  virtual void drawTitleLine() = 0;
  // The DUPE report of a duplicate the rules found for q, until a key is pressed.
  virtual void reportDuplicate(const QsoRecord& q, const DupeFinding& found) = 0;
  // The "Multipliers Info" line.
  virtual void showMultiplierInfo(const MultiplierInfo& info) = 0;
};

// What sending does for the entry line. Empty: nothing is sent, nothing to stop.
class Sending {
 public:
  virtual ~Sending() = default;
  // ESC: stops a voice message or the sending; true when it did (the main menu then does not open).
  virtual bool stopSending() = 0;
  // A character typed into the call field (the CQ loop that stops on typing).
  virtual void callCharacterTyped() = 0;
  // The call changed (the call inside a message being sent).
  virtual void callChanged(const QsoRecord& q) = 0;
  // The CW settings entry of the main menu.
  virtual void settingsMenu() = 0;
  // The function-key label line (what f1..f8 send; it changes with the mode and the bank).
  virtual void drawKeyLabels() = 0;
  // The speed and side tone the status header shows; false: the configured ones.
  virtual bool shownSpeed(bool& sideTone, int& wpm) = 0;
};

// What the operator tools offer the main menu.
class OperatorTools {
 public:
  virtual ~OperatorTools() = default;
  // The multiplier status window for the band of the QSO on the entry line.
  virtual void multiplierStatus() = 0;
  // The memo editor for the QSO (its memoNo changes when a changed memo is written).
  virtual void memo(QsoRecord& qso) = 0;
  // The station window, offered by the main menu only with the station network.
  virtual bool stationWindowOffered() const { return false; }
  virtual void stationWindow() {}
};

// A window open beside the entry line that follows the log. What it draws while the operator thinks
// is an overlay of the wait (app/program.cpp), drawn for the QSO whose field waits
// (EntryState::waitingQso).
class Panel {
 public:
  virtual ~Panel() = default;
  // After a QSO was logged.
  virtual void qsoLogged(const QsoRecord& q) = 0;
  // Edit mode begins: a panel over the log window steps aside until edit mode ends (edit mode shows
  // the log window drawn from the file).
  virtual void editModeEntered() {}
  // Edit mode ended (the log window shows the last QSOs again): the panel is drawn for the QSO on the
  // entry line.
  virtual void editModeLeft(const QsoRecord& /*current*/) {}
};

// The moments at which the entry line runs the work a feature left pending for it.
enum class PendingMoment : std::uint8_t {
  kEntryKeyWait,      // before each key wait of a field
  kBeforeToolWindow,  // a tool window is about to open from the call field
  kEditModeEntered,   // edit mode is entered
};

// Work a feature left pending for the entry line (the TAB repeat check), run at each moment; a result
// says how the field goes on (at kBeforeToolWindow: once the window has closed), nullopt for nothing.
struct PendingWork {
  std::string_view name;
  std::function<std::optional<EntryResult>(EntryContext& c, PendingMoment moment)> run;
};

// The QSOs of the station's other positions as the duplicate check counts them (the station network).
// Empty: the position logs alone.
class StationQsos {
 public:
  virtual ~StationQsos() = default;
  // The position that already worked q's station on q's band (and mode, with MODE): a duplicate for
  // the whole station. Empty when no other position has it.
  virtual std::optional<std::string> workedAt(const QsoRecord& q) = 0;
  // The exchange another position received from q's station, on any band: offered as the own log's
  // "worked elsewhere" is, when the own log has none. Empty when no other position worked it.
  virtual std::optional<std::string> exchangeElsewhere(const QsoRecord& q) = 0;
  // The station's figures (every position's QSOs) the status table, the score, Needed and the
  // multiplier status windows show; null: the position's own.
  virtual const Statistics* statistics() const { return nullptr; }
  virtual MultiplierList* multipliers() { return nullptr; }
  // The "Multipliers Info" line of an own QSO as the station has it, from the position's own line:
  // marked worked on the bands another position worked its multiplier, not new where another
  // position has it on the QSO's band.
  virtual MultiplierInfo multiplierInfo(const QsoRecord& /*q*/, const MultiplierInfo& own) { return own; }
  // The station's QSO rates (the status table's, with the network on); null: the position's own.
  virtual const RateHistory* rates() const { return nullptr; }
  // The score the station's submitted logs claim (the Info window's); nullopt: the position's own.
  virtual std::optional<ScoreSheet> claimedScore() { return std::nullopt; }
  // The other positions' QSOs by position name, each position's in the order of its file, as the
  // partial checks list them and edit mode shows them (read-only); null: the position logs alone.
  virtual const std::map<std::string, std::vector<QsoRecord>>* otherPositions() const { return nullptr; }
};

// One step of start-up or exit.
struct LifecycleStep {
  std::string_view name;
  std::function<void()> run;
};

// The start-up and exit steps of the features, each list run in its order.
struct Lifecycle {
  // After the configuration file and the command line: the data files and the settings taken
  // from them (the keyer's settings, the multiplier list, the message banks).
  std::vector<LifecycleStep> loadDataFiles;
  // After the title box, before the first QSO.
  std::vector<LifecycleStep> startDevices;
  // Every way out that passes through the program (exit, missing configuration file, cancelled
  // log name, log in use, unreadable multiplier list).
  std::vector<LifecycleStep> stopDevices;
};

void runSteps(const std::vector<LifecycleStep>& steps);

// The features plugged into one logger.
// rules, display, sending and tools are never empty: a Tarn starts with those of core/null_parts.h.
struct LoggerParts {
  ContestRules* rules = nullptr;      // none: every exchange valid, nothing a duplicate, points from
                                      // the first point table, nothing booked
  LoggerDisplay* display = nullptr;   // none: only the entry line is drawn
  Sending* sending = nullptr;         // none: nothing to stop, every key from the keyboard
  OperatorTools* tools = nullptr;     // none: the main menu's tool entries do nothing
  std::vector<Panel*> panels;         // told of each QSO and of edit mode, in this order
  StationQsos* station = nullptr;     // none: no other position's QSO is a duplicate
  std::vector<PendingWork> pendingWork;  // run in this order at each moment; the first result stands
  Lifecycle lifecycle;
};

}  // namespace tarn
