// The parts a logger has where no feature is plugged in: LoggerParts starts out pointing at these, so
// the logging core asks every part without checking first that there is one. Each does what its
// interface says of an empty part.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/logger_parts.h"

namespace tarn {

struct Settings;
struct Tarn;

// No contest rules: every exchange valid, nothing a duplicate, points from the first point table,
// nothing booked (the "Multipliers Info" line left as it is), nothing to replay.
class NoContestRules final : public ContestRules {
 public:
  explicit NoContestRules(const Settings& settings) : settings_(settings) {}
  bool exchangeValid(const QsoRecord&) override { return true; }
  bool freeExchange() override { return false; }
  DupeFinding checkDuplicate(const QsoRecord&) override { return {}; }
  DupeFinding checkDuplicateInEdit(const QsoRecord&, std::optional<std::size_t>) override { return {}; }
  std::optional<std::string> exchangeWorkedElsewhere(const QsoRecord&) override { return std::nullopt; }
  int points(Band band, Mode mode) override;
  Booking book(QsoRecord&) override { return {}; }
  MultiplierInfo multiplierInfo(const QsoRecord&) override { return {}; }
  std::vector<std::size_t> replayLog() override { return {}; }
  std::optional<std::vector<std::size_t>> rebookChanged(std::size_t, const QsoRecord&) override { return std::nullopt; }
  void qsoDeleted(std::size_t) override {}
  void qsoInserted(std::size_t, const QsoRecord&) override {}

 private:
  const Settings& settings_;
};

// No display: nothing but the entry line is drawn (a QSO of the log as its entry line).
class NoDisplay final : public LoggerDisplay {
 public:
  explicit NoDisplay(Tarn& t) : t_(t) {}
  void drawFixedScreen() override {}
  void drawStatus() override {}
  void drawLogWindow() override {}
  void drawQsoLine(const QsoRecord& q, int row, bool highlighted) override;
  void drawTitleLine() override {}
  void reportDuplicate(const QsoRecord&, const DupeFinding&) override {}
  void showMultiplierInfo(const MultiplierInfo&) override {}

 private:
  Tarn& t_;
};

// No sending: nothing is sent, nothing to stop, every key from the keyboard, no labels, the configured
// speed in the status header.
class NoSending final : public Sending {
 public:
  bool stopSending() override { return false; }
  void callCharacterTyped() override {}
  void callChanged(const QsoRecord&) override {}
  void settingsMenu() override {}
  void drawKeyLabels() override {}
  bool shownSpeed(bool&, int&) override { return false; }
};

// No operator tools: the main menu's tool entries do nothing.
class NoOperatorTools final : public OperatorTools {
 public:
  void multiplierStatus() override {}
  void memo(QsoRecord&) override {}
};

// One of each, for the parts of one logger.
struct NullParts {
  explicit NullParts(Tarn& t);
  NoContestRules rules;
  NoDisplay display;
  NoSending sending;
  NoOperatorTools tools;
  // Points every part of `parts` that these stand for here.
  void plugInto(LoggerParts& parts) {
    parts.rules = &rules;
    parts.display = &display;
    parts.sending = &sending;
    parts.tools = &tools;
  }
};

}  // namespace tarn
