#include "cw/message_editor.h"

#include <gtest/gtest.h>

#include "device/scripted_keys.h"
#include "screen/wait.h"

namespace tarn {
namespace {

// Row y from column x as ASCII (single-byte cells only).
std::string rowText(const TextScreen& s, int x, int y, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>(cellAt(s, x + i, y)->code & 0xFF);
  return out;
}

struct EditorFixture : ::testing::Test {
  TextScreen screen;
  Wait wait{&screen, &keyboard};
  ScriptedKeys keys;
  Keyboard keyboard;
  MessageBank bank;
  void SetUp() override {
    keyboard.input = &keys;
    screen.sleepMs = [](std::uint32_t) {};
  }
  void type(std::string_view text) {
    for (char c : text) keys.push(characterKey(c));
  }
};

TEST_F(EditorFixture, LabelLineShowsTheBankOrTheVoiceLabels) {
  setMessage(bank, 1, 1, "CQ TEST $M");
  setMessage(bank, 1, 8, "QRZ");
  setMessage(bank, 2, 1, "TU");
  setVoiceLabel(bank, 2, 3, "THANKS you");
  drawLabels(screen, bank, false);
  EXPECT_EQ(rowText(screen, 1, 25, 80),
            "CQ TEST                                                 QRZ      Multi  Partial ");
  EXPECT_EQ(cellAt(screen, 1, 25)->attribute, kLabelAttribute);
  EXPECT_EQ(cellAt(screen, 8, 25)->attribute, kLabelSeparatorAttribute);
  EXPECT_EQ(cellAt(screen, 7, 25)->attribute, kLabelAttribute);
  toggleBank(bank, false);
  drawLabels(screen, bank, false);
  EXPECT_EQ(rowText(screen, 1, 25, 16), "TU              ");
  toggleBank(bank, true);
  drawLabels(screen, bank, true);
  EXPECT_EQ(rowText(screen, 17, 25, 8), "THANKS  ");
}

TEST_F(EditorFixture, EditMessageStoresReturnAndKeepsOldTextOnEsc) {
  setMessage(bank, 1, 3, "TU");
  keys.push(key::right);
  keys.push(key::right);  // the cursor after the text
  type(" QRZ");
  keys.push(key::enter);
  editMessage(wait, bank, 3);
  EXPECT_EQ(messageText(bank, 1, 3), "TU QRZ");
  EXPECT_EQ(wait.windows.top, nullptr);

  type("XX");
  keys.push(key::esc);
  editMessage(wait, bank, 3);
  EXPECT_EQ(messageText(bank, 1, 3), "TU QRZ");

  toggleBank(bank, false);  // bank B is edited now
  type("B");
  keys.push(key::enter);
  editMessage(wait, bank, 8);
  EXPECT_EQ(messageText(bank, 2, 8), "B");
  EXPECT_EQ(messageText(bank, 1, 8), "");
}

// Past 100 characters the editor goes on taking characters (up to 255); RETURN stores the first 100.
TEST_F(EditorFixture, EditorTakesLongTextAndStoresTheFirstHundred) {
  std::string typed;
  for (int i = 0; i < 120; ++i) typed += static_cast<char>('A' + i % 26);
  type(typed);
  keys.push(key::enter);
  editMessage(wait, bank, 1);
  EXPECT_EQ(messageText(bank, 1, 1), typed.substr(0, 100));
  // Characters typed past 100 are kept while editing: deleting ten of them from the end and adding
  // one leaves the first 100 as typed.
  setMessage(bank, 1, 2, "");
  type(typed);
  for (int i = 0; i < 10; ++i) keys.push(key::bs);
  type("Z");
  keys.push(key::enter);
  editMessage(wait, bank, 2);
  EXPECT_EQ(messageText(bank, 1, 2), typed.substr(0, 100));
}

// A keyboard that looks at the screen when the editor first asks for a key, then gives ESC.
struct PeekingKeys : KeyInput {
  std::function<void()> peek;
  std::optional<KeyEvent> nextKey(int) override {
    if (peek) peek(), peek = nullptr;
    KeyEvent e;
    e.code = key::esc;
    return e;
  }
  bool reportsModifiers() const override { return true; }
};

TEST_F(EditorFixture, EditWindowTitleNamesMessageAndBankAndShowsTheText) {
  toggleBank(bank, false);
  setMessage(bank, 2, 5, "QRL?");
  PeekingKeys peeking;
  std::string frame, field;
  peeking.peek = [&] { frame = rowText(screen, 3, 4, 76), field = rowText(screen, 4, 5, 10); };
  keyboard.input = &peeking;
  editMessage(wait, bank, 5);
  EXPECT_NE(frame.find("Message #5b"), std::string::npos) << frame;
  EXPECT_EQ(field, "QRL?      ");
  EXPECT_EQ(rowText(screen, 3, 4, 76), std::string(76, ' '));  // the window is gone without a trace
}

TEST_F(EditorFixture, SetMessageListWrapsAndEditsTheLineUnderTheBar) {
  setMessage(bank, 1, 8, "OLD");
  int edits = 0;
  keys.push(key::up);  // 1 -> 8 (wraps)
  keys.push(key::enter);
  type("NEW");
  keys.push(key::enter);  // editor: stored
  keys.push(key::down);   // 8 -> 1 (wraps)
  keys.push(key::enter);
  type("ONE");
  keys.push(key::enter);
  keys.push(key::esc);    // leaves the list
  chooseAndEditMessage(wait, bank, [&] { ++edits; });
  EXPECT_EQ(messageText(bank, 1, 8), "NEWOLD");
  EXPECT_EQ(messageText(bank, 1, 1), "ONE");
  EXPECT_EQ(edits, 2);
  EXPECT_EQ(wait.windows.top, nullptr);
  EXPECT_EQ(keys.remaining(), 0u);
}

}  // namespace
}  // namespace tarn
