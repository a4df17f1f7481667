#include "tools/operator_window.h"

#include <algorithm>

#include "tools/tool_window.h"

namespace tarn {

namespace {

constexpr int kVisibleRows = 22;
constexpr char kPowerLetters[] = "PLMH";

// Row r of the window (slot r + top), reversed for the cursor's row.
void drawRow(TextScreen& s, const OperatorTable& table, int top, int r, bool highlighted) {
  const int e = r + top;
  const OperatorEntry& op = table.entries[static_cast<std::size_t>(e)];
  std::string text = op.name;
  if (e == 1) text += "   ";
  else text += std::string("  ") + kPowerLetters[std::min<int>(op.powerClass, 3)];
  writeInWindow(s, 2, r, highlighted ? (kTextReverse | 7) : 7, text);
}

}  // namespace

bool showOperatorWindow(Wait& wait, const OperatorTable& table,
                        QsoRecord& qso, bool editMode) {
  TextScreen& s = *wait.page;
  WindowStack& windows = wait.windows;
  const int count = table.count;
  if (count == 0) return false;
  const bool doubleByte = doubleByteMode(s);
  setDoubleByteMode(s, true);
  const int bottom = count > kVisibleRows ? 24 : count + 2;
  int cur = 0;
  {
    ToolWindow window(s, windows, 40, 1, 66, bottom, "Operators", 4, 4, editMode);
    if (window.open()) {
      cur = std::clamp<int>(qso.operatorNo == 0 ? 1 : qso.operatorNo, 1, count);
      int top = cur > kVisibleRows ? cur - kVisibleRows : 0;
      const int rows = std::min(count, kVisibleRows);
      auto drawAll = [&] {
        for (int r = 1; r <= rows; ++r) drawRow(s, table, top, r, r + top == cur);
      };
      drawAll();
      while (true) {
        const KeyCode k = waitKey(wait);
        if (k == key::esc) {
          cur = 0;
        } else if (k == key::up && cur > 1) {
          if (cur - top == 1) {
            --cur;
            --top;
            drawAll();
          } else {
            drawRow(s, table, top, cur - top, false);
            --cur;
            drawRow(s, table, top, cur - top, true);
          }
        } else if (k == key::down && cur < count) {
          if (cur - top == kVisibleRows) {
            ++cur;
            ++top;
            drawAll();
          } else {
            drawRow(s, table, top, cur - top, false);
            ++cur;
            drawRow(s, table, top, cur - top, true);
          }
        }
        if (cur == 0 || characterOf(k) == '\r') break;
      }
      if (cur != 0) {
        qso.operatorNo = static_cast<std::uint8_t>(cur);
        qso.power = table.entries[static_cast<std::size_t>(cur)].powerClass;
      }
    }
  }
  setDoubleByteMode(s, doubleByte);
  if (cur != 0) showOperator(s, table, qso);
  return cur != 0;
}

void showOperator(TextScreen& s, const OperatorTable& table, const QsoRecord& qso) {
  writeAt(s, 2, 1, 0x07, std::string(21, ' '));
  if (qso.operatorNo >= 2 && qso.operatorNo < kOperatorSlots)
    writeText(s, 2, 1, 7, table.entries[qso.operatorNo].name);
  writeAt(s, 11, 1, kAttrRed, qso.cqFlag ? "CQ" : "  ");
}

}  // namespace tarn
