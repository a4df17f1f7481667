#include "tools/qso_graph.h"

#include <algorithm>

#include "base/text_helpers.h"
#include "tools/tool_window.h"

namespace tarn {

namespace {

constexpr int kAxisColumn = 16, kTopRow = 4, kBaseRow = 21, kBarRows = kBaseRow - kTopRow + 1;
constexpr std::uint8_t kAxisAttribute = kAttrWhite, kHourAttribute = kAttrYellow;
constexpr std::uint8_t kVerticalLine = 0x96, kTick = 0x93, kFullBlock = 0x87, kEighthBlock = 0x80;

}  // namespace

HourCounts qsosPerHour(const LogNodes& log) {
  HourCounts counts{};
  for (const LogNode& node : log) {
    const int time = node.qso.time;
    if (time < 0 || time / 100 > 24) continue;
    ++counts[static_cast<std::size_t>(time / 100 % 24)];
  }
  return counts;
}

int graphScale(const HourCounts& counts) { return *std::max_element(counts.begin(), counts.end()) > 70 ? 1 : 2; }

void drawQsoGraph(TextScreen& s, const HourCounts& counts, int startHour) {
  const int scale = graphScale(counts);
  for (int y = kTopRow; y <= kBaseRow; ++y) putCell(s, kAxisColumn, y, kAxisAttribute, kVerticalLine);
  for (int k = 1; k <= 4; ++k) {
    const int row = 5 * k - 1;
    putCell(s, kAxisColumn, row, kAxisAttribute, kTick);
    const int label = (180 - 40 * k) / scale;
    writeAt(s, label < 100 ? 14 : 13, row, kAxisAttribute, intText(static_cast<std::int16_t>(label)));
  }
  const std::uint8_t barAttribute = scale == 1 ? kAttrRed : kAttrCyan;
  for (int k = 0; k < 24; ++k) {
    const int hour = ((startHour % 24 + 24) % 24 + k) % 24;
    const int x = 18 + 2 * k;
    const int eighths = counts[static_cast<std::size_t>(hour)] * scale;
    const int full = std::min(eighths / 8, kBarRows);
    for (int i = 0; i < full; ++i) putCell(s, x, kBaseRow - i, barAttribute, kFullBlock);
    if (eighths > kBarRows * 8) {
      putCell(s, x, kTopRow, barAttribute | kAttrReverse, '^');
    } else if (eighths % 8 != 0) {
      putCell(s, x, kBaseRow - full, barAttribute, static_cast<std::uint8_t>(kEighthBlock + eighths % 8 - 1));
    }
    if (hour < 10) {
      putCell(s, x, 22, kHourAttribute, static_cast<std::uint8_t>('0' + hour));
    } else {
      putCell(s, x, 22, kHourAttribute, static_cast<std::uint8_t>('0' + hour / 10));
      putCell(s, x, 23, kHourAttribute, static_cast<std::uint8_t>('0' + hour % 10));
    }
  }
}

void showQsoGraph(Wait& wait, const LogNodes& log, int startHour,
                  bool editMode) {
  TextScreen& screen = *wait.page;
  WindowStack& windows = wait.windows;
  ToolWindow window(screen, windows, 12, 2, 69, 25, "QSO Graph", kToolFrameColour, kToolFrameColour, editMode);
  if (!window.open()) return;
  drawQsoGraph(screen, qsosPerHour(log), startHour);
  waitKey(wait);
}

}  // namespace tarn
