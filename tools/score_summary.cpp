#include "tools/score_summary.h"

#include <cstdio>

#include "tools/tool_window.h"

namespace tarn {

namespace {

constexpr std::uint16_t kCyan = 3, kWhite = 7, kYellow = 14;

std::string rightAligned(long long value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", width, value);
  return buf;
}

void put(TextScreen& s, int x, int y, std::uint16_t colour, std::string_view text) {
  gotoXY(s, x, y);
  setTextColour(s, colour);
  writeString(s, text);
}

// A label in cyan, then its value in white, from (x, y).
void labelled(TextScreen& s, int x, int y, std::string_view label, std::string_view value) {
  put(s, x, y, kCyan, label);
  setTextColour(s, kWhite);
  writeString(s, value);
}

}  // namespace

std::string ratioText(double numerator, double divisor, int decimals, int width) {
  if (divisor == 0) return " -";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, numerator / divisor);
  return buf;
}

void drawScoreSummary(TextScreen& s, const Statistics& stats, const MultiplierList& list, const ScoreSheet& claimed) {
  put(s, 2, 2, kYellow, "MHz     QSO   SSB    CW  Mult      MHz     QSO   SSB    CW  Mult");
  for (int band = 0; band < kBandTableSize; ++band) {
    const auto b = static_cast<std::size_t>(band);
    const int x = band <= 6 ? 2 : 37;
    const int y = 3 + (band <= 6 ? band : band - 7);
    put(s, x, y, kCyan, bandLabel4(band));
    setTextColour(s, kWhite);
    writeString(s, rightAligned(stats.qsoCount[b], 6) + rightAligned(stats.qsoCount[b] - stats.cwCount[b], 6) +
                       rightAligned(stats.cwCount[b], 6) + rightAligned(list.bandMultCount[b], 6));
  }
  long long qsos = 0, cw = 0;
  for (int band = 0; band < kBandTableSize; ++band) {
    qsos += stats.qsoCount[static_cast<std::size_t>(band)];
    cw += stats.cwCount[static_cast<std::size_t>(band)];
  }
  const long long mults = totalMultipliers(list);
  const long long points = totalPoints(stats);
  labelled(s, 2, 11, "Total QSO (SSB/CW) : ",
           rightAligned(qsos, 8) + " (" + rightAligned(qsos - cw, 4) + "/" + rightAligned(cw, 4) + ")");
  labelled(s, 2, 12, "Total Mult         : ", rightAligned(mults, 8));
  labelled(s, 2, 13, "Total Score        : ", rightAligned(mults * points, 8));
  labelled(s, 36, 13, "Claimed, no # : ", rightAligned(totalScore(claimed), 8));
  const auto q = static_cast<double>(qsos), m = static_cast<double>(mults);
  labelled(s, 2, 15, "CW % ", ratioText(static_cast<double>(cw) * 100, q, 1, 3));
  labelled(s, 15, 15, "QSO/Mult : ", ratioText(q, m, 2, 3));
  labelled(s, 15, 16, "Pts/Mult : ", ratioText(static_cast<double>(points), m, 2, 3));
  labelled(s, 32, 15, "Mult/QSO : ", ratioText(m, q, 3, 1));
}

void showScoreSummary(Wait& wait, const Statistics& stats,
                      const MultiplierList& list, const ScoreSheet& claimed, bool editMode) {
  TextScreen& screen = *wait.page;
  WindowStack& windows = wait.windows;
  ToolWindow window(screen, windows, 7, 3, 74, 20, "Info", kToolFrameColour, kToolFrameColour, editMode);
  if (!window.open()) return;
  drawScoreSummary(screen, stats, list, claimed);
  waitKey(wait);
}

}  // namespace tarn
