// Edit mode's cursor over the log window: the moving keys on logs of 5 and 45 QSOs; the order of the
// station's log.
#include <gtest/gtest.h>

#include "core/edit_mode.h"

#include <map>
#include <string>
#include <vector>

namespace tarn {
namespace {

struct Step {
  EditAction action;
  long record;   // the cursor's record after the key
  int row;       // its window row
  long top;      // the record on window row 1
};

void walk(long count, const std::vector<Step>& steps) {
  EditCursor c{count - 1, 20};  // edit mode starts on the last QSO, bottom row
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(moveEditCursor(c, steps[i].action, count));
    EXPECT_EQ(c.record, steps[i].record);
    EXPECT_EQ(c.row, steps[i].row);
    EXPECT_EQ(recordAtRow(c, 1), steps[i].top);
  }
}

TEST(EditCursor, FiveQsosMoveByOneAndNeverPage) {
  using A = EditAction;
  walk(5, {{A::kPrevious, 3, 19, -15}, {A::kPrevious, 2, 18, -15}, {A::kPrevious, 1, 17, -15},
           {A::kPrevious, 0, 16, -15}, {A::kPrevious, 0, 16, -15},   // the fifth does nothing
           {A::kNextPage, 0, 16, -15}, {A::kPreviousPage, 0, 16, -15}, {A::kFirstPage, 0, 16, -15},
           {A::kNext, 1, 17, -15}, {A::kNext, 2, 18, -15}, {A::kNext, 3, 19, -15}, {A::kNext, 4, 20, -15},
           {A::kNext, 4, 20, -15}});
}

TEST(EditCursor, FortyFiveQsosPageByTwentyAndStopAtTheEnds) {
  using A = EditAction;
  walk(45, {{A::kFirstPage, 0, 1, 0}, {A::kNextPage, 20, 1, 20}, {A::kNextPage, 25, 1, 25},
            {A::kPreviousPage, 5, 1, 5}, {A::kPreviousPage, 0, 1, 0},
            {A::kPrevious, 0, 1, 0},              // first QSO, top row: nothing
            {A::kNext, 1, 2, 0}});
  walk(45, {{A::kPreviousPage, 24, 20, 5}, {A::kPreviousPage, 19, 20, 0}, {A::kNextPage, 39, 20, 20},
            {A::kNextPage, 44, 20, 25}, {A::kNext, 44, 20, 25}});
  // At the top row the window scrolls by one.
  walk(45, {{A::kFirstPage, 0, 1, 0}, {A::kNextPage, 20, 1, 20}, {A::kPrevious, 19, 1, 19}});
}

TEST(EditCursor, EveryKeyOfTheTableIsBoundAndOthersAreIgnored) {
  const std::pair<KeyCode, EditAction> keys[] = {
      {key::up, EditAction::kPrevious},       {key::ctrlP, EditAction::kPrevious},
      {key::down, EditAction::kNext},         {key::ctrlN, EditAction::kNext},
      {key::rollDown, EditAction::kPreviousPage}, {key::rollUp, EditAction::kNextPage},
      {key::homeClr, EditAction::kFirstPage}, {key::enter, EditAction::kChange},
      {key::del, EditAction::kDelete},        {key::ctrlY, EditAction::kDelete},
      {key::ins, EditAction::kInsert},        {key::b, EditAction::kBandFromHere},
      {key::m, EditAction::kModeFromHere},    {key::esc, EditAction::kLeave},
      {key::grphX, EditAction::kExit},        {key::tab, EditAction::kStationLog},
  };
  for (const auto& [code, action] : keys) {
    const EditModeKey* row = findEditModeKey(code);
    ASSERT_NE(row, nullptr) << code;
    EXPECT_EQ(row->action, action) << code;
  }
  EXPECT_EQ(editModeKeys().size(), std::size(keys));
  for (KeyCode ignored : {key::f1, key::left, letterKey('B'), key::space}) EXPECT_EQ(findEditModeKey(ignored), nullptr);
}

QsoRecord at(int month, int day, int time) {
  QsoRecord q;
  q.month = static_cast<std::uint8_t>(month);
  q.day = static_cast<std::uint8_t>(day);
  q.time = static_cast<std::int16_t>(time);
  return q;
}

// The station's log: the earlier QSO first; at the same minute the own log's, then the positions in
// name order; a position's QSOs keep their file's order even where its times go back; January after
// December.
TEST(StationLines, TimeOrderOwnFirstEachPositionsOrderKept) {
  LogNodes own;
  for (const QsoRecord& q : {at(12, 31, 2359), at(1, 1, 5), at(1, 1, 3)}) storeNode(own.emplace_back(), q);
  const std::map<std::string, std::vector<QsoRecord>> others = {
      {"MULT", {at(12, 31, 2359), at(1, 1, 1), at(1, 1, 4)}},
      {"B2", {at(12, 31, 2300), at(1, 1, 5)}},
  };
  std::vector<std::string> order;
  for (const StationLine& line : stationLines(own, others))
    order.push_back((line.position ? *line.position : std::string("own")) + std::to_string(line.record));
  EXPECT_EQ(order, (std::vector<std::string>{"B20", "own0", "MULT0", "MULT1", "MULT2", "own1", "own2", "B21"}));
  EXPECT_TRUE(stationLines(LogNodes{}, {}).empty());
  // Without a January QSO, December stays after November.
  LogNodes autumn;
  for (const QsoRecord& q : {at(12, 1, 900)}) storeNode(autumn.emplace_back(), q);
  const std::map<std::string, std::vector<QsoRecord>> november = {{"MULT", {at(11, 30, 2300)}}};
  EXPECT_EQ(stationLines(autumn, november).front().position, &november.begin()->first);
}

}  // namespace
}  // namespace tarn
