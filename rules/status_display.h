// The fixed logger screen: log window, status table with rates, "Multipliers Info" frame, title line.
//
// Screen map (columns 1..80, rows 1..25): title line at row 1 from column 24; log window frame at
// columns 1..41, rows 2..24 with the column titles in its top line, the latest 20 QSOs at rows 3..22
// (newest at 22) and the entry line at row 23; "DATA Window" frame at columns 42..80, rows 2..18 around
// the status header (rows 3, 4) and the band table (rows 6..17); "Multipliers Info" frame at columns
// 42..80, rows 19..24. Everything is written straight into the cells with its attribute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/qso_record.h"
#include "rules/log_nodes.h"

namespace tarn {

struct TextScreen;
struct Statistics;
struct RateHistory;
struct MultiplierList;

inline constexpr std::uint8_t kAttrQsoLine = 0xE1;    // white
inline constexpr std::uint8_t kAttrQsoItem = 0xA1;    // cyan: serial, report, power
inline constexpr std::uint8_t kAttrPointsOne = 0xC1;  // yellow: points 0..9
inline constexpr std::uint8_t kAttrPointsTwo = 0x41;  // red: points 10..99
inline constexpr std::uint8_t kAttrNewMulti = 0x81;   // green "*"
inline constexpr std::uint8_t kAttrTitle = 0xC1;
inline constexpr std::uint8_t kAttrLineChar = 0x95;   // the horizontal line character (a cell code)

// The column titles of the log window's top line (with the line characters, code 95h).
std::string logWindowTitles(bool serials);
// Draws one logged QSO on screen row row + 2.
void drawQsoLine(TextScreen& screen, const QsoRecord& q, int row, bool highlighted, bool serials, bool oldPower);
// The title line at row 1, column 24.
void drawTitleLine(TextScreen& screen);
// The header of the status table (rows 3 and 4): "ST", speed and " wpm", "INS", the two rates.
void drawStatusHeader(TextScreen& screen, bool sideTone, int wpm, bool insertMode, const RateHistory& rates);
// The program's own CAPS state at row 3, column 71: "CAPS" while it is on (plain letters are upper
// case, lower-case letters the commands), blanks when it is off; and on row 5, while the host
// keyboard's CAPS LOCK appears to be on (letters keep arriving in upper case), a warning in red.
inline constexpr int kCapsIndicatorColumn = 71;
inline constexpr std::string_view kHostCapsWarning = "Keyboard CAPS LOCK on: turn it off";
void drawCapsIndicator(TextScreen& screen, bool caps, bool hostCapsLockSuspected);
// The band table and the totals (rows 6..17).
void drawBandTable(TextScreen& screen, const Statistics& stats, const MultiplierList& list);
// A rate as the header shows it: "  12.3 /hr (10)".
std::string rateField(double rate, int over);

// What the status header shows besides the rates.
struct StatusHeader {
  bool sideTone = false;
  int wpm = 0;
  bool insertMode = true;
};

// Clears the page and draws the title line, the frames and the log window header.
void drawFixedScreen(TextScreen& screen, std::uint8_t frameColour, bool serials);
// The log window frame with its column titles.
void drawLogWindowHeader(TextScreen& screen, std::uint8_t frameColour, bool serials);
// The last 20 QSOs of the log, the newest directly above the entry line (entry row 21).
void drawLogWindow(TextScreen& screen, const LogNodes& nodes, bool serials, bool oldPower);
// Status header and band table.
void drawStatus(TextScreen& screen, const StatusHeader& header, const RateHistory& rates, const Statistics& stats,
                const MultiplierList& list);

}  // namespace tarn
