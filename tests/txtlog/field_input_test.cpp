#include "txtlog/field_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn {
namespace {

FieldKey ch(char c) { return {FieldKeyKind::kChar, c}; }
const FieldKey kBs{FieldKeyKind::kBackspace, 0};
const FieldKey kLeft{FieldKeyKind::kLeft, 0};
const FieldKey kRight{FieldKeyKind::kRight, 0};
const FieldKey kDel{FieldKeyKind::kDelete, 0};
const FieldKey kRet{FieldKeyKind::kReturn, 0};
const FieldKey kEsc{FieldKeyKind::kEscape, 0};

struct FieldCase {
  const char* name;
  std::size_t maxLength;
  unsigned groups;
  std::vector<FieldKey> keys;
  const char* text;
  bool escaped;
};

class LineFieldKeys : public ::testing::TestWithParam<FieldCase> {};

TEST_P(LineFieldKeys, Edit) {
  const FieldCase& c = GetParam();
  LineField f = makeLineField(c.maxLength, c.groups);
  for (const FieldKey& k : c.keys) fieldKey(f, k);
  EXPECT_EQ(f.text, c.text);
  EXPECT_EQ(f.escaped, c.escaped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineFieldKeys,
    ::testing::Values(
        FieldCase{"Typed", 30, kFieldAll, {ch('l'), ch('o'), ch('g'), ch('1'), kRet}, "log1", false},
        FieldCase{"DisallowedDropped", 6, kFieldDigits, {ch('1'), ch('A'), ch('-'), ch('2'), kRet}, "12", false},
        FieldCase{"SymbolsAllowed", 30, kFieldAll, {ch('a'), ch('/'), ch('-'), ch('_'), ch('.'), ch('*')}, "a/-_.",
                  false},
        FieldCase{"FullFieldDropsAfterMaximum", 3, kFieldAll, {ch('1'), ch('2'), ch('3'), ch('4')}, "124", false},
        FieldCase{"Backspace", 30, kFieldAll, {ch('a'), ch('b'), kBs, ch('c')}, "ac", false},
        FieldCase{"InsertAfterLeft", 30, kFieldAll, {ch('a'), ch('c'), kLeft, ch('b')}, "abc", false},
        FieldCase{"DeleteAtCursor", 30, kFieldAll, {ch('a'), ch('b'), ch('c'), kLeft, kLeft, kDel}, "ac", false},
        FieldCase{"DeleteOnLastCharBlanks", 30, kFieldAll, {ch('a'), ch('b'), kLeft, kDel}, "a ", false},
        FieldCase{"RightStopsAtText", 30, kFieldAll, {ch('a'), kLeft, kRight, kRight, kRight, ch('b')}, "ab", false},
        FieldCase{"EscapeKeepsText", 30, kFieldAll, {ch('a'), kEsc}, "a", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineField, AnOfferedAnswerIsTakenByReturnAndReplacedByTyping) {
  struct Case {
    const char* name;
    std::vector<FieldKey> keys;
    const char* text;
  };
  const Case cases[] = {
      {"RETURN takes it", {kRet}, "2004"},
      {"a character typed first replaces it", {ch('1'), ch('0'), kRet}, "10"},
      {"a refused character leaves it offered", {ch('*'), ch('7'), kRet}, "7"},
      {"BS edits it", {kBs, ch('5'), kRet}, "2005"},
      {"after an edit characters insert", {kLeft, ch('9'), kRet}, "20094"},
  };
  for (const Case& c : cases) {
    LineField f = makeLineField(6, kFieldAll, "2004");
    for (const FieldKey& k : c.keys) fieldKey(f, k);
    EXPECT_EQ(f.text, c.text) << c.name;
    EXPECT_TRUE(f.done) << c.name;
  }
  LineField full = makeLineField(6, kFieldAll, "1001101");  // cut to the field
  EXPECT_EQ(full.text, "100110");
  EXPECT_EQ(full.cursor, 5u);
}

}  // namespace
}  // namespace tarn
