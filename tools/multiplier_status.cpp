#include "tools/multiplier_status.h"

#include <cstdio>
#include <string_view>

#include "base/sjis.h"
#include "tools/tool_window.h"

namespace tarn {

namespace {

constexpr std::uint16_t kCyan = 3, kMagenta = 5, kWhite = 7;
constexpr int kGridColumns = 7, kGridRows = 7, kGridPrefectures = 47;
// An entry column is used when the code, its blank and one double-byte character of the name fit.
constexpr int kMinimumEntryCells = 9;

std::uint16_t workedColour(bool reverseHighlight) {
  return static_cast<std::uint16_t>(kMagenta | (reverseHighlight ? kTextReverse : 0));
}

std::string twoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

int innerWidth(const ListLayout& l) { return l.x2 - l.x1 - 1; }

// Runs a list window: a page, a key; ESC closes at once, another key shows the next page.
void runListWindow(Wait& wait, const std::vector<ListEntry>& entries,
                   const ListLayout& layout, std::string_view title, bool reverseHighlight, bool editMode) {
  TextScreen& s = *wait.page;
  WindowStack& windows = wait.windows;
  ToolWindow window(s, windows, layout.x1, layout.y1, layout.x2, layout.y2, title, kToolFrameColour,
                    kToolFrameColour, editMode);
  if (!window.open()) return;
  const bool doubleByte = doubleByteMode(s);
  setDoubleByteMode(s, true);
  const auto perPage = static_cast<std::size_t>(entriesPerPage(layout));
  for (std::size_t first = 0;; first += perPage) {
    drawListPage(s, entries, first, layout, reverseHighlight);
    if (waitAnyKey(wait)) break;
    if (first + perPage >= entries.size()) {
      if (layout.keyBeforeClosing) waitKey(wait);
      break;
    }
    clearWindow(s);
  }
  setDoubleByteMode(s, doubleByte);
}

void runVariantGrid(Wait& wait, const MultiplierList& list,
                    const MultiplierView& view, bool editMode) {
  TextScreen& s = *wait.page;
  WindowStack& windows = wait.windows;
  ToolWindow window(s, windows, 3, 3, 31, 12, bandTitle(view.band), kToolFrameColour, kToolFrameColour, editMode);
  if (!window.open()) return;
  drawVariantGrid(s, list, view.band, view.reverseHighlight);
  waitKey(wait);
}

void runPrefectureGrid(Wait& wait, MultiplierStatusState& state,
                       const MultiplierList& list, const MultiplierView& view, bool editMode) {
  TextScreen& s = *wait.page;
  WindowStack& windows = wait.windows;
  ToolWindow window(s, windows, 3, 3, 25, 14, bandTitle(view.band), kToolFrameColour, kToolFrameColour, editMode);
  if (!window.open()) return;
  drawPrefectureGrid(s, list, view.band, view.reverseHighlight);
  for (;;) {
    GridCursor& c = state.cursor;
    gotoXY(s, 3 * c.column - 2, c.row);
    showCursor(s);
    const KeyCode key = waitKey(wait);
    if (characterOf(key) == 0x1B) break;
    if (key == key::enter) {
      runListWindow(wait, bucketEntries(list, c.prefecture, view.band),
                    prefectureListLayout(c.prefecture), prefectureEnglishName(c.prefecture), view.reverseHighlight,
                    false);
      continue;
    }
    c = moveGridCursor(c, key);
  }
}

}  // namespace

std::string bandTitle(Band band) {
  if (band == Band::k10G) return "10GHz&up";
  return std::string(bandLabel(band)) + "MHz";
}

GridCursor moveGridCursor(GridCursor c, KeyCode key) {
  switch (key) {
    case key::up:
      if (c.row > 1) --c.row, c.prefecture -= kGridColumns;
      break;
    case key::down:
      if (c.row < kGridRows && c.prefecture < kGridPrefectures - kGridColumns + 1)
        ++c.row, c.prefecture += kGridColumns;
      break;
    case key::left:
      if (c.column > 1) {
        --c.column, --c.prefecture;
      } else if (c.row > 1) {
        c.column = kGridColumns, --c.row, --c.prefecture;
      }
      break;
    case key::right:
      if (c.column < kGridColumns && c.prefecture < kGridPrefectures) {
        ++c.column, ++c.prefecture;
      } else if (c.column == kGridColumns && c.row < kGridRows) {
        c.column = 1, ++c.row, ++c.prefecture;
      }
      break;
    default:
      break;
  }
  return c;
}

std::vector<ListEntry> bucketEntries(const MultiplierList& list, int bucket, Band band) {
  std::vector<ListEntry> out;
  if (bucket < 1 || bucket > kPrefectureCount) return out;
  for (const BucketNode& node : list.buckets[static_cast<std::size_t>(bucket)]) {
    char code[16];
    std::snprintf(code, sizeof code, "%6.6s ", node.code.c_str());
    out.push_back({code + std::string(multiplierName(list, node.index)), multiplierWorked(list, band, node.index)});
  }
  return out;
}

std::vector<ListEntry> openListEntries(const MultiplierList& list, Band band) {
  std::vector<ListEntry> out;
  for (int i = 1; i <= list.multiplierCount && i < kMultiplierTableSize; ++i)
    out.push_back({std::string(multiplierName(list, i)), multiplierWorked(list, band, i)});
  return out;
}

ListLayout multiplierListLayout() { return ListLayout{}; }

ListLayout prefectureListLayout(int prefecture) {
  // The window of each prefecture 1..47, by the letter of its size class.
  static constexpr std::string_view kClass = "AFEFEDEEEABBAEFEFEECEDFFCFBFFFEFEFDFFEFBFFEEFEF";
  const char c = prefecture >= 1 && prefecture <= kGridPrefectures ? kClass[static_cast<std::size_t>(prefecture - 1)]
                                                                   : 'F';
  ListLayout l;
  switch (c) {
    case 'A': l.keyBeforeClosing = prefecture == 1; break;              // Hokkaido, Tokyo, Saitama
    case 'B': l = {9, 2, 74, 23, {1, 25, 49}, 20, false}; break;        // Kanagawa, Chiba, Hyogo, Fukuoka
    case 'C': l = {9, 2, 78, 24, {1, 25, 49}, 21, true}; break;         // Aichi, Osaka
    case 'D': l = {30, 2, 70, 23, {1, 25, 49}, 20, false}; break;       // Miyagi, Kyoto, Hiroshima
    case 'E': l = {30, 2, 70, 23, {1, 20, 39}, 20, false}; break;
    default: l = {50, 2, 70, 23, {1, 20, 39}, 20, false}; break;
  }
  return l;
}

int usableColumns(const ListLayout& layout) {
  int n = 0;
  for (int x : layout.columns)
    if (innerWidth(layout) - x + 1 >= kMinimumEntryCells) ++n;
  return n;
}

int entriesPerPage(const ListLayout& layout) { return usableColumns(layout) * layout.rows; }

void drawListPage(TextScreen& s, const std::vector<ListEntry>& entries, std::size_t first, const ListLayout& layout,
                  bool reverseHighlight) {
  const int columns = usableColumns(layout);
  for (int column = 0; column < columns; ++column) {
    const int x = layout.columns[static_cast<std::size_t>(column)];
    const int cells = column + 1 < columns ? layout.columns[static_cast<std::size_t>(column + 1)] - x
                                           : innerWidth(layout) - x + 1;
    for (int row = 1; row <= layout.rows; ++row) {
      const std::size_t i = first + static_cast<std::size_t>(column * layout.rows + row - 1);
      if (i >= entries.size()) return;
      const ListEntry& e = entries[i];
      writeInWindow(s, x, row, e.worked ? workedColour(reverseHighlight) : kWhite,
                    truncateText(e.text, static_cast<std::size_t>(cells)));
    }
  }
}

void drawVariantGrid(TextScreen& s, const MultiplierList& list, Band band, bool reverseHighlight) {
  auto worked = [&](int index) {
    return bandIndex(band) < kVariantBands &&
           list.variantWorked[static_cast<std::size_t>(bandIndex(band))][static_cast<std::size_t>(index)] != 0;
  };
  for (int n = 101; n <= 114; ++n) {
    const int i = n - 101;
    writeInWindow(s, 1 + 4 * (i % 7), 1 + i / 7, worked(n - 50) ? workedColour(reverseHighlight) : kWhite,
                  std::to_string(n));
  }
  for (int n = 2; n <= 50; ++n) {
    const int i = n - 2;
    writeInWindow(s, 1 + 3 * (i % 9), 3 + i / 9, worked(n) ? workedColour(reverseHighlight) : kWhite, twoDigits(n));
  }
}

void drawPrefectureGrid(TextScreen& s, const MultiplierList& list, Band band, bool reverseHighlight) {
  gotoXY(s, 1, 1);
  for (int n = 1; n <= kGridPrefectures; ++n) {
    const bool worked = bandInTable(band) &&
                        list.prefWorked[static_cast<std::size_t>(bandIndex(band))][static_cast<std::size_t>(n)] != 0;
    setTextColour(s, worked ? kMagenta : kCyan);
    setReverse(s, worked && reverseHighlight);
    writeString(s, twoDigits(n) + " ");
  }
  setTextAttribute(s, kWhite);
  gotoXY(s, 1, 9);
  writeString(s, "CR to select,");
  gotoXY(s, 1, 10);
  writeString(s, "ESC to exit");
}

void showMultiplierStatus(Wait& wait, MultiplierStatusState& state,
                          const MultiplierList& list, const MultiplierView& view, bool editMode) {
  TextScreen& s = *wait.page;
  setReverse(s, false);
  if (list.nonAja) {
    runListWindow(wait, bucketEntries(list, 1, view.band), multiplierListLayout(), "Multipliers",
                  view.reverseHighlight, editMode);
  } else if (list.openList) {
    runListWindow(wait, openListEntries(list, view.band), multiplierListLayout(), "Multipliers",
                  view.reverseHighlight, editMode);
  } else if (usesPrefectureNumbers(view.contestVariant, view.band)) {
    runVariantGrid(wait, list, view, editMode);
  } else {
    runPrefectureGrid(wait, state, list, view, editMode);
  }
}

}  // namespace tarn
