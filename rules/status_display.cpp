#include "rules/status_display.h"

#include <algorithm>

#include "rules/multiplier_list.h"
#include "rules/qso_line.h"
#include "rules/statistics.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {

namespace {

constexpr std::uint8_t kAttrHeading = 0xA1;
constexpr char kLine = static_cast<char>(kAttrLineChar);

std::string lineChars(int n) { return std::string(static_cast<std::size_t>(n), kLine); }

std::string rightAligned(std::int64_t value, std::size_t width) {
  std::string t = std::to_string(value);
  return std::string(t.size() < width ? width - t.size() : 0, ' ') + t;
}

std::string zeroPadded(int value, std::size_t width) {
  std::string t = std::to_string(value);
  return std::string(t.size() < width ? width - t.size() : 0, '0') + t;
}

}  // namespace

std::string logWindowTitles(bool serials) {
  if (serials)
    return "ser" + lineChars(1) + "time" + lineChars(3) + "call" + lineChars(6) + "rcvd" + lineChars(3) +
           "MHz" + lineChars(2) + "mode" + lineChars(1);
  return "time" + lineChars(3) + "call" + lineChars(7) + "rcvd" + lineChars(6) + "MHz" + lineChars(2) + "mode" +
         lineChars(1);
}

void drawQsoLine(TextScreen& screen, const QsoRecord& q, int row, bool highlighted, bool serials, bool oldPower) {
  const EntryLayout layout = entryLayout(serials);
  const int y = row + 2;
  const bool flagged = !highlighted && q.exchange[0] == '#';
  const std::uint8_t bits = static_cast<std::uint8_t>((highlighted ? kAttrReverse : 0) | (flagged ? kAttrBlink : 0));
  const std::uint8_t text = kAttrQsoLine | bits;
  const std::uint8_t item = kAttrQsoItem | bits;
  if (serials) {
    const bool threeDigits = q.serial >= 0 && q.serial <= 999;
    writeAt(screen, layout.serial, y, item, threeDigits ? zeroPadded(q.serial, 3) + " " : std::to_string(q.serial));
  }
  writeAt(screen, layout.time, y, text, zeroPadded(q.time, 4) + " ");
  writeAt(screen, layout.call, y, text, std::string(q.call.data(), q.call.size()) + " ");
  writeAt(screen, layout.report, y, item, reportText(q.rst, modeOf(q)));
  const auto width = static_cast<std::size_t>(std::clamp(layout.exchangeWidth, 0, static_cast<int>(kExchangeWidth)));
  writeAt(screen, layout.exchange, y, text, std::string(q.exchange.data(), width) + " ");
  writeAt(screen, layout.band, y, text, std::string(bandLabel(q.band)) + "    ");
  writeAt(screen, layout.mode, y, text, modeLabel(q.mode));
  putCell(screen, layout.power, y, item, static_cast<std::uint8_t>(powerLetter(q.power, oldPower)));
  const int points = std::min<int>(q.points, 99);
  if (points <= 9)
    writeAt(screen, layout.points, y, kAttrPointsOne | bits, std::to_string(points) + " ");
  else
    writeAt(screen, layout.points, y, kAttrPointsTwo | bits, std::to_string(points));
  if (q.newMulti) putCell(screen, 40, y, kAttrNewMulti, '*');
}

void drawTitleLine(TextScreen& screen) {
  writeAt(screen, 24, 1, kAttrTitle, "Tarn  Version ACAG 4.1b  contest logger");
}

std::string rateField(double rate, int over) {
  if (!(rate >= 0.0) || rate > 1e9) rate = 0.0;
  // Shown at most as 9999.9, so the field keeps its 6 characters: the rates that come of QSOs logged
  // within the same second (36000 and 360000 an hour) would run into the next field and the frame.
  const auto tenths = std::min(static_cast<long long>(rate * 10.0), 99999LL);
  const std::string text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  return std::string(text.size() < 6 ? 6 - text.size() : 0, ' ') + text + " /hr (" + std::to_string(over) + ")";
}

void drawStatusHeader(TextScreen& screen, bool sideTone, int wpm, bool insertMode, const RateHistory& rates) {
  writeAt(screen, 44, 3, kAttrQsoLine, sideTone ? "ST" : "  ");
  writeAt(screen, 48, 3, kAttrQsoLine, std::to_string(wpm) + " wpm ");
  writeAt(screen, 76, 3, kAttrQsoLine, insertMode ? "INS" : "   ");
  writeAt(screen, 44, 4, kAttrQsoLine, "Rate");
  writeAt(screen, 48, 4, kAttrQsoLine, rateField(rates.rate10, 10));
  writeAt(screen, 63, 4, kAttrQsoLine, rateField(rates.rate100, 100));
}

void drawCapsIndicator(TextScreen& screen, bool caps, bool hostCapsLockSuspected) {
  writeAt(screen, kCapsIndicatorColumn, 3, kAttrQsoLine, caps ? "CAPS" : "    ");
  if (hostCapsLockSuspected) writeAt(screen, 44, 5, kAttrRed, std::string(kHostCapsWarning));
  else writeAt(screen, 44, 5, kAttrQsoLine, std::string(kHostCapsWarning.size(), ' '));
}

void drawBandTable(TextScreen& screen, const Statistics& stats, const MultiplierList& list) {
  static const char* const kLabels[7] = {"1.9                144", "3.5                430",
                                         "  7               1200", " 14               2400",
                                         " 21               5600", " 28              10G&u",
                                         " 50                   "};
  writeAt(screen, 45, 6, kAttrHeading, "MHz   QSO Mult     MHz   QSO Mult");
  for (int i = 0; i < 7; ++i) writeAt(screen, 45, 7 + i, kAttrQsoLine, kLabels[i]);
  for (int band = 0; band < kBandTableSize; ++band) {
    const bool left = band <= 6;
    const int y = 7 + (left ? band : band - 7);
    writeAt(screen, left ? 50 : 69, y, kAttrQsoLine, rightAligned(stats.qsoCount[band], 4));
    writeAt(screen, left ? 55 : 74, y, kAttrQsoLine, rightAligned(list.bandMultCount[band], 4));
  }
  writeAt(screen, 44, 15, kAttrHeading, "Total QSOs    :");
  writeAt(screen, 44, 16, kAttrHeading, "Total Mult    :");
  writeAt(screen, 44, 17, kAttrHeading, "Total Score   :");
  writeAt(screen, 63, 15, kAttrQsoLine, rightAligned(totalQsos(stats), 9));
  writeAt(screen, 63, 16, kAttrQsoLine, rightAligned(totalMultipliers(list), 9));
  writeAt(screen, 63, 17, kAttrQsoLine, rightAligned(totalScore(stats, list), 9));
}

void drawLogWindowHeader(TextScreen& screen, std::uint8_t frameColour, bool serials) {
  setConsoleWindow(screen, 1, 2, 41, 24);
  drawFrame(screen, "", kSquareFrameSet, frameColour, frameColour);
  writeAt(screen, 2, 2, frameColourToAttribute(frameColour), logWindowTitles(serials));
}

void drawFixedScreen(TextScreen& screen, std::uint8_t frameColour, bool serials) {
  clearPage(screen);
  drawTitleLine(screen);
  setConsoleWindow(screen, 42, 19, 80, 24);
  drawFrame(screen, "Multipliers Info", kSquareFrameSet, frameColour, frameColour);
  setConsoleWindow(screen, 42, 2, 80, 18);
  drawFrame(screen, "DATA Window", kSquareFrameSet, frameColour, frameColour);
  drawLogWindowHeader(screen, frameColour, serials);
}

void drawLogWindow(TextScreen& screen, const LogNodes& nodes, bool serials, bool oldPower) {
  setConsoleWindow(screen, 2, 3, 40, 22);
  clearWindow(screen);
  const std::size_t n = nodes.size();
  const std::size_t shown = std::min<std::size_t>(n, 20);
  for (std::size_t i = 0; i < shown; ++i) {
    const int row = static_cast<int>(21 - shown + i);
    drawQsoLine(screen, nodes[n - shown + i].qso, row, false, serials, oldPower);
  }
}

void drawStatus(TextScreen& screen, const StatusHeader& header, const RateHistory& rates, const Statistics& stats,
                const MultiplierList& list) {
  drawStatusHeader(screen, header.sideTone, header.wpm, header.insertMode, rates);
  drawBandTable(screen, stats, list);
}

}  // namespace tarn
