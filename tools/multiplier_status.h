// The multiplier status window: for the band of the QSO on the entry line, which multipliers have
// been worked. Read only: it shows the multiplier tables and changes nothing.
//
// Views, by the list mode and the contest variant:
//   NON-AJA list      every entry (code and name), a page of 3 columns of 20 at a time
//   open list         every entry by its name, paged the same way
//   variant grid      contest variants 2 and 3 on bands 1.9 .. 1200 MHz: subprefectures 101..114 and
//                     prefectures 02..50
//   prefecture grid   prefectures 01..47 with a cursor; RETURN opens the prefecture's list
// Worked entries are magenta (and reversed with -R); open ones white, cyan in the prefecture grid.
//
// The grid cursor (column 1..7, row 1..7, the prefecture under it) is the one state kept between
// openings: it starts on prefecture 1.
//
// A prefecture's list window has the size its prefecture has always had (wide for Tokyo's wards,
// narrow for a prefecture of few cities). Every entry of a list can be reached: a list longer than a
// page goes on over further pages with a key between them (ESC closes at once), and an entry column
// that would lie past the window's inner edge is not used, its entries going to the next page. Each
// entry is cut at the next entry column and at the window's edge, never in the middle of a character.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "rules/multiplier_list.h"
#include "base/contest_variant.h"
#include "screen/keyboard.h"
#include "screen/wait.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {

struct GridCursor {
  int column = 1;      // 1..7
  int row = 1;         // 1..7
  int prefecture = 1;  // 1..47: (row - 1) * 7 + column
  friend bool operator==(const GridCursor&, const GridCursor&) = default;
};

struct MultiplierStatusState {
  GridCursor cursor;
};

// What the window shows besides the tables: the band of the QSO, the contest variant and the -R
// switch (worked entries in reverse video).
struct MultiplierView {
  Band band = Band::k1_9;
  ContestVariant contestVariant = ContestVariant::kNormal;
  bool reverseHighlight = false;
};

// The band in a window title: "7MHz", "1200MHz", "10GHz&up"; the WARC bands "10MHz", "18MHz", "24MHz".
std::string bandTitle(Band band);

// The grid cursor after an arrow key (other keys leave it).
GridCursor moveGridCursor(GridCursor cursor, KeyCode key);

// One entry of a list window, as shown.
struct ListEntry {
  std::string text;     // Shift-JIS: code right-aligned in 6, a blank and the name; or the name alone
  bool worked = false;  // on the band shown
};
// The entries of a prefecture bucket (NON-AJA: bucket 1 holds them all), in file order.
std::vector<ListEntry> bucketEntries(const MultiplierList& list, int bucket, Band band);
// The open list's entries 1..multiplier count, in table order.
std::vector<ListEntry> openListEntries(const MultiplierList& list, Band band);

// The geometry of a list window.
struct ListLayout {
  int x1 = 11, y1 = 2, x2 = 70, y2 = 23;   // the window, absolute, frame included
  std::array<int, 3> columns{1, 20, 39};   // window columns of the entry columns
  int rows = 20;                           // entries per column
  bool keyBeforeClosing = false;           // one more key after the last page (Hokkaido, Aichi, Osaka)
};
// The list window of the NON-AJA and the open list ("Multipliers").
ListLayout multiplierListLayout();
// The list window of prefecture 1..47.
ListLayout prefectureListLayout(int prefecture);
// The entry columns of a layout that lie inside its window, and how many entries a page holds.
int usableColumns(const ListLayout& layout);
int entriesPerPage(const ListLayout& layout);

// Draws the page of entries starting at `first` into the console window (the inside of the list
// window), filled column by column.
void drawListPage(TextScreen& screen, const std::vector<ListEntry>& entries, std::size_t first,
                  const ListLayout& layout, bool reverseHighlight);
// The two grids, drawn into the console window (the inside of the grid window) for the band.
void drawVariantGrid(TextScreen& screen, const MultiplierList& list, Band band, bool reverseHighlight);
void drawPrefectureGrid(TextScreen& screen, const MultiplierList& list, Band band, bool reverseHighlight);

// The multiplier status window for the view's band: picks the view, runs its keys, closes every
// window it opened. From edit mode reverse video is on again afterwards.
void showMultiplierStatus(Wait& wait,
                          MultiplierStatusState& state, const MultiplierList& list, const MultiplierView& view,
                          bool editMode);

}  // namespace tarn
