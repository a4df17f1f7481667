/*
 * Draws the logger's check displays on the text screen: the duplicate notice, the partial-check
 * list, the multiplier information and the "Needed" window. Each works from a QSO or result handed
 * in and changes no log; the other positions' QSOs are searched through the same view as the own
 * log. The duplicate, partial and needed displays block until a key is pressed and then put back
 * the row or close the window they used, while drawMultiplierInfo draws in place and returns at
 * once.
 */
#include "rules/check_windows.h"

#include <algorithm>

#include "config/settings.h"
#include "base/qso_record.h"
#include "rules/exchange_rules.h"
#include "rules/multiplier_info.h"
#include "rules/multiplier_list.h"
#include "rules/qso_line.h"
#include "rules/status_display.h"
#include "screen/keyboard.h"
#include "screen/wait.h"
#include "base/sjis.h"
#include "base/text_helpers.h"
#include "screen/text_screen.h"
#include "screen/windows.h"

namespace tarn {

namespace {

constexpr std::uint8_t kAttrDupeCall = 0x61;
constexpr std::uint8_t kAttrDupeCallEdit = 0x65;
constexpr std::uint8_t kAttrHighlight = 0xC1;
constexpr int kDupeBeepHz = 750;
// Also the length of the pause in reportDuplicate, so the notice stays up as long as the tone is
// asked to sound.
constexpr int kDupeBeepMs = 400;

// Pads with zeros on the left: 7 gives "0007" and 930 gives "0930". A number of more than four
// digits is kept whole.
std::string fourDigits(int v) {
  std::string t = std::to_string(v);
  return std::string(t.size() < 4 ? 4 - t.size() : 0, '0') + t;
}

bool serialsOn(const Settings& s) { return s.serial != SerialMode::kOff; }

// Shift-JIS text cut to n bytes (never in the middle of a character) and padded with blanks to n.
std::string fitted(std::string_view text, std::size_t n) {
  std::string out = truncateText(text, n);
  // Also fills the byte left free when the cut would have split a two-byte character, so whatever
  // follows starts at a fixed column.
  out.resize(n, ' ');
  return out;
}

// The first QSO of the station at `position` that makes q a duplicate: same key, same band, and with
// MODE the same mode.
const QsoRecord* firstWorkedAt(const CheckView& v, const QsoRecord& q, const std::string& position) {
  // No other positions, an unknown name and no match all give null. A result points into v.others
  // and holds only while those records stay in place.
  if (v.others == nullptr) return nullptr;
  const auto it = v.others->find(position);
  if (it == v.others->end()) return nullptr;
  const std::string key = dupeKey(q);
  for (const QsoRecord& r : it->second)
    if (r.band == q.band && (!v.settings.mode || r.mode == q.mode) && dupeKey(r) == key) return &r;
  return nullptr;
}

// What the partial-check window lists: the own log's matches, then each other position's, led by a
// line with its name.
struct PartialItem {
  const QsoRecord* qso = nullptr;     // null: the line naming `position`
  const std::string* position = nullptr;  // null: the own log
};

std::vector<PartialItem> partialItems(const CheckView& v, const QsoRecord& typed, PartialKind kind, bool allBands) {
  std::vector<PartialItem> items;
  for (std::size_t p : partialMatchesOf(v.nodes, kind, typed, allBands)) items.push_back({&v.nodes[p].qso, nullptr});
  // Compares addresses, not names: all QSOs of a position carry the address of the same map key
  // and arrive together, so the address changes exactly where a new position begins. Two own
  // matches and three from RUN2 give six items: two QSOs, the naming line, three QSOs.
  const std::string* named = nullptr;
  for (const PositionQso& o : otherPositionsQsos(v.others, [&](const QsoRecord& q) {
         return (allBands || q.band == typed.band) && partialMatches(kind, typed, q);
       })) {
    if (o.position != named) items.push_back({nullptr, o.position});
    named = o.position;
    items.push_back({o.qso, o.position});
  }
  return items;
}

// The line that names a position: its name inside a rule across the window.
void drawPositionLine(TextScreen& screen, int x, int y, std::uint8_t frameColour, const std::string& position) {
  constexpr int kWidth = 39;
  std::string text(2, static_cast<char>(kAttrLineChar));
  text += ' ' + position + ' ';
  // Both fills the rule and limits it: "RUN2" takes 8 columns with its lead and blanks, leaving 31
  // for the rule, and a name too long for the window is cut at 39.
  text.resize(kWidth, static_cast<char>(kAttrLineChar));
  writeAt(screen, x, y, frameColourToAttribute(frameColour), text);
}

}  // namespace

// Goes through the positions in name order and each one's QSOs in stored order, which partialItems
// relies on for its naming lines. The results point at the map's own keys and records, so the map
// must outlive them unchanged.
std::vector<PositionQso> otherPositionsQsos(const std::map<std::string, std::vector<QsoRecord>>* others,
                                            const std::function<bool(const QsoRecord&)>& take) {
  std::vector<PositionQso> out;
  if (others == nullptr) return out;
  for (const auto& [position, records] : *others)
    for (const QsoRecord& q : records)
      if (take(q)) out.push_back({&position, &q});
  return out;
}

// Shows the notice in place of the call, puts the call back in the dupe colour, then shows the
// earlier QSO on row 24 until a key is pressed. The earlier QSO comes from the own log if
// report.previous is a valid index, else from the position named in report.workedAt. If neither
// yields one, row 24 stays as it was, but the key is still awaited.
void reportDuplicate(const CheckView& v, const QsoRecord& qso, const DupeReport& report) {
  TextScreen& screen = *v.wait.page;
  const EntryLayout layout = entryLayout(serialsOn(v.settings));
  const int row = report.entryRow + 2;
  writeAt(screen, layout.call, row, kAttrQsoLine, "DUPE!!!!  ");
  if (report.beep) report.beep(kDupeBeepHz, kDupeBeepMs);
  pauseMs(screen, kDupeBeepMs);
  writeAt(screen, layout.call, row, report.editMode ? kAttrDupeCallEdit : kAttrDupeCall,
          std::string_view(qso.call.data(), qso.call.size()));
  // Must come before anything is written on row 24, as restoreRow brings back what was saved here.
  saveRow(screen, 24);
  const QsoRecord* found = nullptr;
  bool elsewhere = false;
  if (report.previous && *report.previous < v.nodes.size()) {
    found = &v.nodes[*report.previous].qso;
  } else if (!report.workedAt.empty()) {
    found = firstWorkedAt(v, qso, report.workedAt);
    elsewhere = true;
  }
  if (found) {
    const QsoRecord& earlier = *found;
    writeAt(screen, 2, 24, kAttrHighlight, std::string(39, ' '));
    writeAt(screen, 2, 24, kAttrHighlight, fourDigits(earlier.time));
    // Call and exchange as their non-blank characters joined ("1001 M" shows as 1001M).
    writeAt(screen, layout.call, 24, kAttrHighlight, joinedNonBlank({earlier.call.data(), earlier.call.size()}));
    writeAt(screen, layout.report, 24, kAttrHighlight, reportText(earlier.rst, modeOf(earlier)));
    writeAt(screen, layout.exchange, 24, kAttrHighlight,
            joinedNonBlank({earlier.exchange.data(), earlier.exchange.size()}));
    writeAt(screen, layout.band, 24, kAttrHighlight, bandLabel(earlier.band));
    writeAt(screen, layout.mode, 24, kAttrHighlight, modeLabel(earlier.mode));
    // Names the station only when the QSO was found in another position's log, to the right of the
    // mode.
    if (elsewhere) writeAt(screen, layout.mode + 4, 24, kAttrHighlight, report.workedAt);
  }
  waitKey(v.wait);
  restoreRow(screen, 24);
}

void showPartialCheck(const CheckView& v, const QsoRecord& qso, PartialKind kind, bool allBands) {
  TextScreen& screen = *v.wait.page;
  const std::uint8_t fc = v.frameColour;
  constexpr int kLeft = 41, kTop = 10, kPageLines = 12;
  // The items point into the own log and the other positions' records, so neither may change until
  // the window closes.
  const std::vector<PartialItem> items = partialItems(v, qso, kind, allBands);
  const int width = entryLayout(serialsOn(v.settings)).exchangeWidth;
  openWindow(screen, v.wait.windows, 40, 10, 80, 24, "Partial Check", fc, fc);
  clearWindow(screen);
  int row = 1;
  bool quit = false;
  for (const PartialItem& item : items) {
    // Tested before an item is drawn, so this prompt appears only when more is to come: 12 items
    // fill one page and end with the plain prompt below, a 13th brings this one.
    if (row > kPageLines) {
      writeAt(screen, kLeft, kTop + 13, kAttrQsoLine, "Hit any key, ESC to quit");
      if (waitAnyKey(v.wait)) {
        quit = true;
        break;
      }
      clearWindow(screen);
      row = 1;
      // A page that goes on with another position's QSOs says whose they are.
      if (item.qso != nullptr && item.position != nullptr)
        drawPositionLine(screen, kLeft, kTop + row++, fc, *item.position);
    }
    if (item.qso == nullptr) {
      drawPositionLine(screen, kLeft, kTop + row++, fc, *item.position);
      continue;
    }
    const QsoRecord& q = *item.qso;
    const PartialLine line = partialLine(q, width, v.settings.oldPower);
    writeAt(screen, kLeft, kTop + row, kAttrQsoLine, line.text);
    // The line is first written in one colour, then its report and power letter are written over
    // it in another. The columns in PartialLine count from 1, hence the - 1 both here and in the
    // index into the text.
    writeAt(screen, kLeft + line.reportColumn - 1, kTop + row, kAttrQsoItem, reportText(q.rst, modeOf(q)));
    putCell(screen, kLeft + line.powerColumn - 1, kTop + row, kAttrQsoItem,
            static_cast<std::uint8_t>(line.text[static_cast<std::size_t>(line.powerColumn - 1)]));
    ++row;
  }
  // Leaving by ESC has already taken a key, so no second one is awaited.
  if (!quit) {
    writeAt(screen, kLeft, kTop + 13, kAttrQsoLine, "Hit any key");
    waitKey(v.wait);
  }
  closeWindow(screen, v.wait.windows);
}

void drawMultiplierInfo(TextScreen& screen, std::uint8_t frameColour, bool serials, const MultiplierInfo& info) {
  // Returns before anything is cleared, so an unchecked exchange leaves the earlier information
  // standing.
  if (info.kind == MultiplierInfo::Kind::kNotChecked) return;
  constexpr int kX = 42, kY = 19;   // window column c is screen column kX + c, row r screen row kY + r
  static const std::string kNoMultiplier = sjis("マルチにはなりません");
  static const std::string kInvalid = sjis("このナンバーは無効です");
  constexpr std::uint16_t kWhite = 7, kGreen = 2, kYellow = 14;
  // Blanks columns 43 to 79 of screen rows 20, 22 and 23, since the texts below vary in length and
  // would leave remains of the last result.
  for (int r : {1, 3, 4}) writeAt(screen, kX + 1, kY + r, kAttrQsoLine, std::string(37, ' '));
  if (info.kind == MultiplierInfo::Kind::kMultiplier) {
    if (info.place.empty()) {
      // 23 bytes from column 44 end at 66, right before the band marks at 67. With a place the
      // same room is split into 8 bytes for the place and 15 for the entry.
      writeText(screen, kX + 2, kY + 3, kWhite, truncateText(info.entry, 23));
    } else {
      writeText(screen, kX + 2, kY + 3, kWhite, fitted(info.place, 8));
      if (!info.entry.empty()) writeText(screen, kX + 10, kY + 3, kWhite, truncateText(info.entry, 15));
    }
    // The marks in groups of three bands, white and green in turn.
    for (int b = 0; b < kBandTableSize; ++b)
      writeText(screen, kX + 25 + b, kY + 3, (b / 3) % 2 == 0 ? kWhite : kGreen,
                info.worked[static_cast<std::size_t>(b)] ? "*" : ".");
    if (info.newMultiplier) writeText(screen, kX + 2, kY + 4, kYellow, "New Multiplier !");
  } else {
    writeText(screen, kX + 2, kY + 3, kWhite,
              info.kind == MultiplierInfo::Kind::kNoMultiplier ? kNoMultiplier : kInvalid);
  }
  drawLogWindowHeader(screen, frameColour, serials);
}

namespace {

// Positions in these helpers count from 1, so position 3 is exchange[2]; 0 is not a valid
// position.
bool powerLetterAt(const QsoRecord& q, int pos) {
  const char c = q.exchange[static_cast<std::size_t>(pos - 1)];
  return c == 'H' || c == 'L' || c == 'M' || c == 'P';
}
bool blankAt(const QsoRecord& q, int pos) { return q.exchange[static_cast<std::size_t>(pos - 1)] == ' '; }
void putAt(QsoRecord& q, int pos, char c) { q.exchange[static_cast<std::size_t>(pos - 1)] = c; }

// Contest variants: a missing power letter is supplied before the look-up of the "Needed" window.
void supplyPowerLetter(QsoRecord& q) {
  if (q.band >= 10 && q.band <= 12) {
    if (!blankAt(q, 7)) return;
    if (blankAt(q, 5)) putAt(q, 5, 'P');
    else if (blankAt(q, 6) && !powerLetterAt(q, 5)) putAt(q, 6, 'P');
    else if (!powerLetterAt(q, 6)) putAt(q, 7, 'P');
  } else if (q.band <= 9) {
    // On these bands "12" becomes "12P" and "100" becomes "100P", while "12M" already ends in a
    // power letter and stays. A filled fourth position means there is nothing to supply.
    if (!blankAt(q, 4)) return;
    if (blankAt(q, 3)) putAt(q, 3, 'P');
    else if (!powerLetterAt(q, 3)) putAt(q, 4, 'P');
  }
}

}  // namespace

void showNeeded(const CheckView& v, const QsoRecord& qso) {
  if (!v.switches.multiplierCheck) return;
  static const std::string kInvalid = sjis(" このナンバーは無効です");
  static const std::string kWorked = sjis(" このバンドでは交信済みです");
  static const std::string kNew = sjis(" このバンドではニューマルチです");
  static const char* const kLabels[7] = {" 1.9           144", " 3.5           430", "   7          1200",
                                         "  14          2400", "  21          5600", "  28         10G&u",
                                         "  50              "};
  TextScreen& screen = *v.wait.page;
  const std::uint8_t fc = v.frameColour;
  const bool variant = isFieldDayVariant(v.switches.contestVariant);
  // A copy, because the power letter and the zeros added below serve the look-up only and must not
  // reach the caller's QSO.
  QsoRecord q = qso;
  if (variant && v.switches.cutEnabled) supplyPowerLetter(q);
  int idx = lookupMultiplier(v.multipliers, v.settings, v.switches, q);
  // Only an exchange the first look-up rejects is tried again with the cut zeros restored: with a
  // cut of 2, "10" is looked up as "1000". Trailing blanks go first, or the zeros would land
  // behind them.
  if (!variant && idx == kNotValid && v.settings.cut > 0) {
    std::string ex = trimRight({q.exchange.data(), q.exchange.size()});
    ex.append(static_cast<std::size_t>(v.settings.cut), '0');
    setField(q.exchange, ex);
    idx = lookupMultiplier(v.multipliers, v.settings, v.switches, q);
  }
  openWindow(screen, v.wait.windows, 35, 15, 68, 25, "Needed", fc, fc);
  clearWindow(screen);
  setTextColour(screen, 7);
  if (idx <= 0) {
    writeString(screen, kInvalid);
  } else {
    const bool variantTable = usesPrefectureNumbers(v.switches.contestVariant, q.band);
    // The remark on the current band and the marks in the list both ask through this, so they
    // always use the same table.
    auto worked = [&](int band) {
      if (variantTable) return variantNumberWorked(v.multipliers, static_cast<Band>(band), idx);
      return multiplierWorked(v.multipliers, static_cast<Band>(band), idx);
    };
    std::string text = " ";
    if (variantTable) {
      text += variantNumberName(idx);
    } else {
      const std::string_view pref = prefectureName(prefectureOf(v.settings, v.switches, q));
      const std::string_view name = multiplierName(v.multipliers, idx);
      text += pref;
      // Where the multiplier is the prefecture itself the two names are equal and only one is
      // shown.
      if (name != pref) text += name;
    }
    if (q.band < kBandTableSize) text += worked(q.band) ? kWorked : kNew;
    writeString(screen, text);
    newLine(screen);
    // Read from the cursor after the heading, so the band list starts below it however many rows
    // the text took.
    const int top = whereY(screen);
    // Which bands get a "Needed" mark: the variant bands 0..9, the variant's upper bands 10..12, or all.
    int first = 0, last = kBandTableSize - 1;
    if (variant && q.band >= 10 && q.band <= 12) first = 10;
    if (variantTable) last = 9;
    for (int i = 0; i < 7; ++i) {
      setTextColour(screen, 3);
      gotoXY(screen, 1, top + i);
      writeString(screen, kLabels[i]);
      setTextColour(screen, 7);
      // Each row holds two bands seven apart: row 0 has band 0 (1.9) and band 7 (144), row 3 has
      // band 3 (14) and band 10 (2400). Bands up to 6 are marked at column 6, the others at column
      // 20.
      for (int band : {i, i + 7}) {
        // The range tests come before worked(), so no band outside the table is looked up; in the
        // last row band 13 has no label.
        if (band > last || band < first || band >= kBandTableSize || worked(band)) continue;
        gotoXY(screen, band <= 6 ? 6 : 20, top + i);
        writeString(screen, "Needed");
      }
    }
  }
  waitKey(v.wait);
  closeWindow(screen, v.wait.windows);
}

}  // namespace tarn
