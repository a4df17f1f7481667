#include "screen/line_input.h"

#include <gtest/gtest.h>

#include "device/fake_terminal.h"
#include "device/scripted_keys.h"

namespace tarn {
namespace {

// Fields inside a console window at (5, 6)-(80, 9), so window-relative and absolute positions differ.
struct LineInputTest : ::testing::Test {
  TextScreen s;
  ScriptedKeys keys;
  Keyboard keyboard;
  Wait wait{&s, &keyboard};
  void SetUp() override {
    keyboard.input = &keys;
    setConsoleWindow(s, 5, 6, 80, 9);
  }
  // The field's cells as text: absolute column 4 + x of row 5 + y.
  std::string field(int x, int y, int count) const { return textAt(s, 4 + x, 5 + y, count); }
  void type(std::string_view text) {
    for (char c : text) {
      const KeyCode k = c == '\r' ? key::enter : characterKey(c);
      ASSERT_NE(k, 0) << c;
      keys.push(k);
    }
  }
};

TEST_F(LineInputTest, TypingInsertsInFrontOfTheInitialTextAndTheLastCharacterFallsOff) {
  type("345\r");
  std::string result;
  bool escaped = true;
  lineInput(wait, 3, 2, 4, {}, "12", result, escaped);
  EXPECT_EQ(result, "3451");
  EXPECT_FALSE(escaped);
  EXPECT_EQ(field(3, 2, 5), "3451 ");
  EXPECT_EQ(attributeAt(s, 7, 7), kAttrWhite);
  EXPECT_EQ(whereX(s), 3 + 3);  // on the fourth cell
  EXPECT_EQ(whereY(s), 2);
}

TEST_F(LineInputTest, DelDeletesAtTheCursorAndBlanksTheLastCharacter) {
  keys.push({key::right, key::del});
  std::string result;
  bool escaped = false;
  keys.push(key::enter);
  lineInput(wait, 1, 1, 8, {}, "ABC", result, escaped);
  EXPECT_EQ(result, "AC");
  keys.push({key::right, key::del, key::del, key::enter});
  lineInput(wait, 1, 1, 8, {}, "ABC", result, escaped);
  EXPECT_EQ(result, "A ");  // the length stays 2
  EXPECT_EQ(field(1, 1, 8), "A       ");
}

TEST_F(LineInputTest, CursorKeysBackspaceAndTheEndOfTheText) {
  struct Case {
    std::vector<KeyCode> keys;
    const char* initial;
    const char* result;
    int cursor;  // column of the console cursor afterwards
  };
  const Case cases[] = {
      // -> stops on the last character; typing there inserts before it.
      {{key::right, key::right, key::right, key::right, characterKey('X')}, "AB", "AXB", 3},
      // BS deletes before the cursor; at the start it does nothing.
      {{key::bs, key::right, key::bs, key::bs}, "ABC", "BC", 1},
      // <- stops at the start.
      {{key::left, characterKey('Z')}, "AB", "ZAB", 2},
      // Typing at the end of a full field keeps the cursor on the last cell.
      {{key::right, key::right, key::right, characterKey('9'), characterKey('8')}, "1234", "1238", 4},
  };
  for (const Case& c : cases) {
    for (KeyCode k : c.keys) keys.push(k);
    keys.push(key::enter);
    std::string result;
    bool escaped = false;
    lineInput(wait, 1, 1, 4, {}, c.initial, result, escaped);
    EXPECT_EQ(result, c.result) << c.initial;
    EXPECT_EQ(whereX(s), c.cursor) << c.initial;
  }
}

TEST_F(LineInputTest, EscapeEndsAtOnceAndKeepsWhatWasTyped) {
  type("AB");
  keys.push({key::esc, characterKey('C')});
  std::string result;
  bool escaped = false;
  lineInput(wait, 1, 1, 8, {}, "", result, escaped);
  EXPECT_TRUE(escaped);
  EXPECT_EQ(result, "AB");
  EXPECT_EQ(waitKey(wait), characterKey('C'));  // the key after ESC is not read
}

TEST_F(LineInputTest, OnlyTheChosenGroupsCanBeTyped) {
  // Lower case, ":" "_" "-" and space are letters; "/" "." "$" "?" "~" "@" ">" symbols. Half-width
  // katakana, GRPH characters, "(" and "," belong to no group.
  keys.push({keyCode(0x1D, 0xB1), key::grphW, characterKey('('), key::comma});
  type("aZ:_- 09/.$?~@>\r");
  std::string result;
  bool escaped = false;
  lineInput(wait, 1, 1, 40, {true, true, true}, "", result, escaped);
  EXPECT_EQ(result, "aZ:_- 09/.$?~@>");

  type("A1/b2.\r");
  lineInput(wait, 1, 1, 40, {true, false, false}, "", result, escaped);
  EXPECT_EQ(result, "Ab");
  type("A1/b2.\r");
  lineInput(wait, 1, 1, 40, {false, true, false}, "", result, escaped);
  EXPECT_EQ(result, "12");
  type("A1/b2.\r");
  lineInput(wait, 1, 1, 40, {false, false, true}, "", result, escaped);
  EXPECT_EQ(result, "/.");
}

TEST_F(LineInputTest, ScrollFieldShowsTheEndOfALongText) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += static_cast<char>('A' + i % 26);
  keys.push({key::ctrlE, key::enter});
  std::string result;
  scrollInput(wait, result, 1, 1, 73, 255, text);
  EXPECT_EQ(result, text);
  // Characters 29..100 in cells 1..72, the cursor after the last one in cell 73.
  EXPECT_EQ(field(1, 1, 72), text.substr(28));
  EXPECT_EQ(field(73, 1, 1), " ");
  EXPECT_EQ(whereX(s), 73);
}

TEST_F(LineInputTest, ScrollFieldEditing) {
  struct Case {
    std::vector<KeyCode> keys;
    const char* initial;
    const char* result;
    const char* shown;  // the 6 visible cells afterwards
  };
  const Case cases[] = {
      // Typing scrolls the text left once the cursor reaches the last cell.
      {{characterKey('('), characterKey('1'), characterKey('2'), characterKey('3'), characterKey('4'),
        characterKey('5'), characterKey(')'), characterKey('X')},
       "", "(12345)X", "2345)X"},
      // CTRL A, then DEL and CTRL D delete at the cursor; CTRL F and -> move right.
      {{key::ctrlE, key::ctrlA, key::del, key::ctrlD, key::ctrlF, key::right, characterKey('-')}, "ABCDE",
       "CD-E", "CD-E  "},
      // BS deletes before the cursor; CTRL B and <- move left.
      {{key::ctrlE, key::bs, key::ctrlB, key::left, characterKey('$')}, "ABCDE", "AB$CD", "AB$CD "},
      // The text is cut at maxLen (8).
      {{key::ctrlE, characterKey('X'), characterKey('Y')}, "1234567", "1234567Y", "34567Y"},
      // CTRL E on an empty text does nothing.
      {{key::ctrlE, characterKey('Q')}, "", "Q", "Q     "},
  };
  for (const Case& c : cases) {
    for (KeyCode k : c.keys) keys.push(k);
    keys.push(key::enter);
    std::string result;
    scrollInput(wait, result, 2, 3, 6, 8, c.initial);
    EXPECT_EQ(result, c.result) << c.initial;
    EXPECT_EQ(field(2, 3, 6), c.shown) << c.initial;
  }
}

TEST_F(LineInputTest, ScrollFieldEscapeGivesTheInitialTextBack) {
  type("XYZ");
  keys.push(key::esc);
  std::string result = "junk";
  scrollInput(wait, result, 1, 1, 10, 20, "CQ TEST");
  EXPECT_EQ(result, "CQ TEST");
}

TEST_F(LineInputTest, TimeFieldAcceptsWithSpaceAndTypesOverTheDigits) {
  writeAt(s, 5, 6, 0x41, "####");
  keys.push(key::space);
  std::string result;
  timeInput(wait, result, 1, 1, 4, 4, "2130");
  EXPECT_EQ(result, "2130");
  EXPECT_EQ(field(1, 1, 4), "####");  // nothing is drawn before the first key

  type("0\r");
  timeInput(wait, result, 1, 1, 4, 4, "2130");
  EXPECT_EQ(result, "0213");
  EXPECT_EQ(field(1, 1, 4), "0213");
  EXPECT_EQ(attributeAt(s, 5, 6), kAttrWhite);
  EXPECT_EQ(whereX(s), 2);

  type("12345\r");
  timeInput(wait, result, 1, 1, 4, 4, "2130");
  EXPECT_EQ(result, "1235");
}

TEST_F(LineInputTest, TimeFieldKeys) {
  struct Case {
    std::vector<KeyCode> keys;
    const char* result;
  };
  const Case cases[] = {
      // -> may pass the end of the text; typing there appends until the field is full.
      {{key::right, key::right, key::right, characterKey('9')}, "21390"},
      {{key::right, key::right, key::right, key::right, characterKey('9')}, "21309"},
      // Control letters do nothing; "(" is not accepted; DEL and BS delete.
      {{key::ctrlA, key::ctrlE, characterKey('('), key::del}, "130"},
      {{key::right, key::bs, characterKey('5')}, "5130"},
      // ESC gives the initial text back.
      {{characterKey('7'), key::esc}, "2130"},
  };
  for (const Case& c : cases) {
    for (KeyCode k : c.keys) keys.push(k);
    if (c.keys.back() != key::esc) keys.push(key::enter);
    std::string result;
    timeInput(wait, result, 1, 1, 5, 5, "2130");
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(LineInputTest, TimeFieldOnAShortTextTypesInFrontOfTheCursor) {
  // The cursor only moves on while a character stands after it, so "1" then "2" gives "21".
  type("12\r");
  std::string result;
  timeInput(wait, result, 1, 1, 4, 4, "");
  EXPECT_EQ(result, "21");
  EXPECT_EQ(field(1, 1, 4), "21  ");
  EXPECT_EQ(whereX(s), 2);
}

TEST_F(LineInputTest, TimeFieldInReverseWhileEditing) {
  type("1\r");
  std::string result;
  timeInput(wait, result, 1, 1, 4, 4, "0000", true);
  EXPECT_EQ(result, "1000");
  EXPECT_EQ(attributeAt(s, 5, 6), 0xE5);
  EXPECT_EQ(attributeLine(s, 6).substr(4, 4), "WWWW");
}

}  // namespace
}  // namespace tarn
