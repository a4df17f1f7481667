// Contest rules and a display for tests that answer and draw only what the test gives them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/entry_line.h"
#include "core/logger_parts.h"
#include "core/qso_fields.h"
#include "core/tarn.h"

namespace tarn {

// Without an answer of the test: as without rules (valid, no duplicate, the first point table).
struct ScriptedRules final : ContestRules {
  explicit ScriptedRules(Tarn& t) : tarn(t) {}
  Tarn& tarn;
  std::function<bool(const QsoRecord&)> valid, duplicate;
  std::function<std::optional<std::string>(const QsoRecord&)> elsewhere;
  bool exchangeValid(const QsoRecord& q) override { return valid ? valid(q) : true; }
  bool freeExchange() override { return false; }
  DupeFinding checkDuplicate(const QsoRecord& q) override { return {duplicate ? duplicate(q) : false, std::nullopt}; }
  DupeFinding checkDuplicateInEdit(const QsoRecord& q, std::optional<std::size_t>) override {
    return checkDuplicate(q);
  }
  std::optional<std::string> exchangeWorkedElsewhere(const QsoRecord& q) override {
    return elsewhere ? elsewhere(q) : std::nullopt;
  }
  int points(Band band, Mode mode) override { return tablePoints(tarn.settings, band, mode); }
  Booking book(QsoRecord& q) override { return Booking{q.newMulti != 0, q.points, {}, {}}; }
  MultiplierInfo multiplierInfo(const QsoRecord&) override { return {}; }
  std::vector<std::size_t> replayLog() override { return {}; }
  std::optional<std::vector<std::size_t>> rebookChanged(std::size_t, const QsoRecord&) override { return std::nullopt; }
  void qsoDeleted(std::size_t) override {}
  void qsoInserted(std::size_t, const QsoRecord&) override {}
};

// A logged QSO's line is its entry line, as without a display.
struct ScriptedDisplay final : LoggerDisplay {
  explicit ScriptedDisplay(Tarn& t) : tarn(t) {}
  Tarn& tarn;
  std::function<void()> fixedScreen, status, logWindow, titleLine;
  std::function<void(const QsoRecord&)> report;
  void drawFixedScreen() override { if (fixedScreen) fixedScreen(); }
  void drawStatus() override { if (status) status(); }
  void drawLogWindow() override { if (logWindow) logWindow(); }
  void drawQsoLine(const QsoRecord& q, int row, bool) override { drawEntryLine(tarn, q, row + 2); }
  void drawTitleLine() override { if (titleLine) titleLine(); }
  void reportDuplicate(const QsoRecord& q, const DupeFinding&) override { if (report) report(q); }
  void showMultiplierInfo(const MultiplierInfo&) override {}
};

}  // namespace tarn
