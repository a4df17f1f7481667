#include "tools/memo_editor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "device/host_log_files.h"
#include "tool_bench.h"
#include "../wait_steps.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

std::string trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

struct MemoEditorTest : ::testing::Test {
  ToolBench b;
  fs::path dir = fs::temp_directory_path() / ("tarn_memo_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  HostLogFiles files;
  LogStore log;
  QsoRecord qso;
  std::vector<TextScreen> shown;
  MemoEditorTest() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    log.files = &files;
    nameLog(log, "test", dir.string());
    EXPECT_TRUE(openLog(log));
    openMemoFile(log);
    onEveryStep(b.wait, [this] { shown.push_back(b.screen); });
  }
  ~MemoEditorTest() override {
    closeLog(log);
    fs::remove_all(dir);
  }
  std::uintmax_t memoBytes() { return fs::file_size(dir / "TEST.mem"); }
  bool type(std::string_view bytes) {
    shown.clear();
    b.keys.pushBytes(bytes);
    return editMemo(b.wait, log, qso, false);
  }
};

TEST_F(MemoEditorTest, AChangedMemoIsANewRecordAnUnchangedOneWritesNothing) {
  ASSERT_TRUE(type("qsb 5w\r"));   // CAPS on: typed plainly, upper case
  EXPECT_EQ(qso.memoNo, 1);
  EXPECT_EQ(memoBytes(), kMemoRecordSize);
  EXPECT_EQ(readMemo(log, 1), "QSB 5W");

  EXPECT_FALSE(type("\r"));   // RETURN on the text as it stands
  EXPECT_EQ(trimmed(textAt(shown[0], 4, 9, 73)), "QSB 5W");   // the QSO's memo offered
  EXPECT_EQ(qso.memoNo, 1);
  EXPECT_EQ(memoBytes(), kMemoRecordSize);
  EXPECT_FALSE(type("x\x1b"));   // ESC writes nothing
  EXPECT_EQ(memoBytes(), kMemoRecordSize);

  ASSERT_TRUE(type("x\r"));   // changed: a new record, the old one stays
  EXPECT_EQ(qso.memoNo, 2);
  EXPECT_EQ(memoBytes(), 2 * kMemoRecordSize);
  EXPECT_EQ(readMemo(log, 1), "QSB 5W");
  EXPECT_EQ(readMemo(log, 2), "XQSB 5W");
  EXPECT_EQ(b.wait.windows.top, nullptr);
}

TEST_F(MemoEditorTest, AMemoNumberPastTheFileIsToldAndNothingIsWritten) {
  qso.memoNo = 3;
  EXPECT_FALSE(type("abc\r"));
  ASSERT_EQ(shown.size(), 1u);   // the message waits for one key
  EXPECT_EQ(trimmed(textAt(shown[0], 4, 9, 74)), "メモデータがおかしいです。メモを初期化してください。");
  EXPECT_EQ(qso.memoNo, 3);
  EXPECT_EQ(memoBytes(), 0u);
  EXPECT_EQ(b.wait.windows.top, nullptr);
}

TEST(ScratchSheet, LineLayout) {
  struct Case {
    std::string_view typed, line;
  } cases[] = {
      {"7025,JA1ABC 1005H", " 7025   JA1ABC      1005H    "},
      {" JA1ABC 1005H", "        JA1ABC      1005H    "},   // a leading separator: no frequency
      {"7025,, JA1ABC", " 7025   JA1ABC               "},    // a run of separators counts once
      {"14025.55 JA1ABCDEFGHIJK 100110HXX more", " 14025.5JA1ABCDEFGHI100110HXX"},
      {"", "                             "},
  };
  for (const Case& c : cases) EXPECT_EQ(scratchLine(c.typed), c.line) << c.typed;
}

TEST(ScratchSheet, NotedLinesCopiedAndTheEleventhPushesOutTheOldest) {
  ToolBench b;
  ScratchSheet sheet;
  QsoRecord qso;
  qso.call.fill(' ');
  qso.exchange.fill('9');
  // A new line through the window: RETURN on "New data", then the line, "," between its words.
  b.keys.pushBytes("\r7025,ja1abc 1005h\r");
  EXPECT_FALSE(showScratchSheet(b.wait, sheet, qso, false));
  EXPECT_EQ(sheet.slots[1], " 7025   JA1ABC      1005H    ");
  // Down to it and RETURN: call and exchange copied, the rest of the exchange kept.
  b.keys.push({key::down, key::enter});
  EXPECT_TRUE(showScratchSheet(b.wait, sheet, qso, false));
  EXPECT_EQ(std::string(qso.call.data(), 10), "JA1ABC    ");
  EXPECT_EQ(std::string(qso.exchange.data(), 12), "1005H    999");
  EXPECT_EQ(b.wait.windows.top, nullptr);

  for (int i = 2; i <= 11; ++i) noteScratchLine(sheet, scratchLine(std::to_string(i) + " JA" + std::to_string(i)));
  EXPECT_EQ(sheet.slots[0], "          New  data          ");   // slot 1 stays first
  EXPECT_EQ(sheet.slots[1], scratchLine("2 JA2"));                // the first one went
  EXPECT_EQ(sheet.slots[10], scratchLine("11 JA11"));
  // Up from "New data" wraps to the last line.
  b.keys.push({key::up, key::enter});
  EXPECT_TRUE(showScratchSheet(b.wait, sheet, qso, false));
  EXPECT_EQ(std::string(qso.call.data(), 10), "JA11      ");
  b.keys.push(key::esc);
  EXPECT_FALSE(showScratchSheet(b.wait, sheet, qso, false));
}

// The rig's frequency as a new line's frequency word: whole kHz as the rig shows them, nothing where
// they would not fit the word.
TEST(ScratchSheet, TheRigsFrequencyAsTheFrequencyWord) {
  struct Case {
    std::int64_t hz;
    const char* word;
  } cases[] = {
      {7'025'600, "7025"},        {14'250'000, "14250"},   {1'910'000, "1910"},     {145'000'000, "145000"},
      {5'760'100'000, "5760100"}, {10'368'000'000, ""},    {0, ""},                 {999, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(scratchFrequency(c.hz), c.word) << c.hz;
}

// A new line with the rig's frequency offered: typed after it, or typed over it.
TEST(ScratchSheet, ANewLineStartsWithTheRigsFrequency) {
  struct Case {
    const char* keys;
    const char* noted;
  } cases[] = {
      {"\rja1abc 1005h\r", " 7025   JA1ABC      1005H    "},
      {"\r\b\b\b\b\b7030 ja1abc\r", " 7030   JA1ABC               "},
  };
  for (const Case& c : cases) {
    ToolBench b;
    ScratchSheet sheet;
    QsoRecord qso;
    b.keys.pushBytes(c.keys);
    EXPECT_FALSE(showScratchSheet(b.wait, sheet, qso, false, scratchFrequency(7'025'600)));
    EXPECT_EQ(sheet.slots[1], c.noted) << c.keys;
    EXPECT_EQ(b.wait.windows.top, nullptr);
  }
}

}  // namespace
}  // namespace tarn
