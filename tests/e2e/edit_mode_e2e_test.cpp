// Edit mode in a real terminal: five QSOs logged, the third's exchange corrected, the second deleted,
// one inserted before the first, edit mode left and the logger ended; the log holds exactly the QSOs
// the operator left and TXTLOG lists them in that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/qso_record.h"
#include "tests/e2e/tmux_harness.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::TmuxSession;

using e2e::kTarn;

std::vector<std::pair<std::string, std::string>> callsAndExchanges(const fs::path& log) {
  std::ifstream in(log, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    const QsoRecord q = decodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
    std::string call(q.call.data(), q.call.size()), ex(q.exchange.data(), q.exchange.size());
    out.emplace_back(call.substr(0, call.find(' ')), ex.substr(0, ex.find_last_not_of(' ') + 1));
  }
  return out;
}

TEST(EditModeSession, CorrectDeleteInsertThenExitLeavesExactlyTheseQsos) {
  const std::string dir = e2e::makeScratchDir("tarn_e2e_edit");
  const fs::path log = fs::path(dir) / "EDIT.bin";
  e2e::writeExampleStation(dir, "100104", e2e::StationList::kOpen);
  using Qsos = std::vector<std::pair<std::string, std::string>>;
  auto waitForLog = [&](const Qsos& expected) {
    for (int i = 0; i < 150 && callsAndExchanges(log) != expected; ++i) std::this_thread::sleep_for(20ms);
    return callsAndExchanges(log) == expected;
  };
  {
    e2e::TmuxOptions o;
    o.workingDir = dir;
    TmuxSession s(kTarn, {"EDIT"}, o);
    ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
    s.sendKey("Enter");  // the title box
    ASSERT_TRUE(s.waitForText("INS")) << s.lastCapture();
    Qsos logged;
    for (int i = 1; i <= 5; ++i) {
      const std::string call = "JA" + std::to_string(i) + "EDT";
      const std::string exchange = "10010" + std::to_string(i);
      s.typeText("ja" + std::to_string(i) + "edt");  // with the program's CAPS on, plain letters are upper case
      s.sendKey("Space");
      s.typeText(exchange);
      s.sendKey("Enter");
      logged.emplace_back(call, exchange);
      ASSERT_TRUE(waitForLog(logged)) << s.lastCapture();
    }
    ASSERT_TRUE(s.waitForText("JA5EDT")) << s.lastCapture();

    // The third QSO's exchange: ↑ enters edit mode on the last QSO, two more go up to the third; RETURN,
    // SPACE to the exchange, blank it, type.
    s.sendKeys({"Up", "Up", "Up", "Enter", "Space", "C-w"});
    s.typeText("100110");
    s.sendKey("Enter");
    logged[2].second = "100110";
    ASSERT_TRUE(waitForLog(logged)) << s.lastCapture();
    ASSERT_TRUE(s.waitForText("100110")) << s.lastCapture();

    // The second: one up, DEL, confirmed with any key; the cursor is then on the first.
    s.sendKeys({"Up", "DC"});
    ASSERT_TRUE(s.waitForText("Hit ESC to cancel")) << s.lastCapture();
    s.sendKey("Enter");
    logged.erase(logged.begin() + 1);
    ASSERT_TRUE(waitForLog(logged)) << s.lastCapture();

    // INS before the first.
    s.sendKey("IC");
    s.typeText("jr0new");
    s.sendKey("Space");
    s.typeText("100113");
    s.sendKey("Enter");
    logged.insert(logged.begin(), {"JR0NEW", "100113"});
    ASSERT_TRUE(waitForLog(logged)) << s.lastCapture();
    ASSERT_TRUE(s.waitForText("JR0NEW")) << s.lastCapture();

    const std::string inEditMode = s.capture();
    s.sendEscape();
    ASSERT_TRUE(s.waitForChange(inEditMode)) << s.lastCapture();
    s.sendKey("M-x");
    ASSERT_TRUE(s.waitForText("Hit ESC to cancel")) << s.lastCapture();
    s.sendKey("Enter");
    auto code = s.waitForExit();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
    EXPECT_EQ(callsAndExchanges(log), logged);
    EXPECT_EQ(fs::file_size(log), logged.size() * kRecordSize);
  }

  const std::string cmd = "cd '" + dir + "' && printf '100104\\n' | timeout -s KILL 15 '" TARN_BIN_DIR
                          "/TXTLOG' EDIT > txtlog.out 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(fs::path(dir) / "EDIT.TXT");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.find("EDT") != std::string::npos || line.find("JR0NEW") != std::string::npos) lines.push_back(line);
  const std::vector<std::string> order = {"JR0NEW", "JA1EDT", "JA3EDT", "JA4EDT", "JA5EDT"};
  ASSERT_EQ(lines.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_NE(lines[i].find(order[i]), std::string::npos) << lines[i];
  EXPECT_NE(lines[2].find("100110"), std::string::npos) << "the corrected exchange: " << lines[2];
  fs::remove_all(dir);
}

// The log window part (columns 1..41) of the screen row that shows `call`; empty when none does.
std::string logWindowLine(const std::string& screen, const std::string& call) {
  std::size_t start = 0;
  while (start < screen.size()) {
    const std::size_t end = std::min(screen.find('\n', start), screen.size());
    const std::string line = screen.substr(start, end - start);
    const std::size_t frame = line.find("\u2502", 1);   // the frame line after the log window
    const std::string left = line.substr(0, frame);
    if (left.find(call) != std::string::npos) return left;
    start = end + 1;
  }
  return {};
}

// Two QSOs of one multiplier on the band: the first carries its "*". Changing the first's exchange in
// edit mode moves the mark to the second, which the window, drawn from the file, shows at once; the
// file holds both marks while the logger still runs.
TEST(EditModeSession, MarkMovesToTheNextQsoOnScreenAndOnDisk) {
  const std::string dir = e2e::makeScratchDir("tarn_e2e_edit_mark");
  const fs::path log = fs::path(dir) / "MARK.bin";
  e2e::writeExampleStation(dir, "100104", e2e::StationList::kOpen);
  auto marks = [&log] {
    std::ifstream in(log, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<int> out;
    for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize)
      out.push_back(decodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data() + at)).newMulti);
    return out;
  };
  e2e::TmuxOptions o;
  o.workingDir = dir;
  TmuxSession s(kTarn, {"MARK"}, o);
  ASSERT_TRUE(s.waitForText("Version ACAG 4.1")) << s.lastCapture();
  s.sendKey("Enter");
  ASSERT_TRUE(s.waitForText("INS")) << s.lastCapture();
  for (const char* call : {"ja1aaa", "ja2bbb"}) {
    s.typeText(call);
    s.sendKey("Space");
    s.typeText("100110");
    s.sendKey("Enter");
  }
  ASSERT_TRUE(s.waitForText("JA2BBB")) << s.lastCapture();
  for (int i = 0; i < 150 && marks() != std::vector<int>{1, 0}; ++i) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(marks(), (std::vector<int>{1, 0}));
  EXPECT_EQ(logWindowLine(s.capture(), "JA2BBB").find('*'), std::string::npos) << s.lastCapture();

  s.sendKeys({"Up", "Up", "Enter", "Space", "C-w"});
  s.typeText("120113");   // another multiplier (the cut key 12011, where 100110 gives 10011)
  s.sendKey("Enter");
  bool shown = false;
  for (int i = 0; i < 150 && !shown; ++i) {
    shown = logWindowLine(s.capture(), "JA2BBB").find('*') != std::string::npos;
    if (!shown) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(shown) << s.lastCapture();
  EXPECT_NE(logWindowLine(s.lastCapture(), "JA1AAA").find("120113"), std::string::npos) << s.lastCapture();
  EXPECT_EQ(marks(), (std::vector<int>{1, 1})) << "both marks on disk before the exit's rewrite";

  s.sendEscape();
  s.sendKey("M-x");
  ASSERT_TRUE(s.waitForText("Hit ESC to cancel")) << s.lastCapture();
  s.sendKey("Enter");
  auto code = s.waitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(marks(), (std::vector<int>{1, 1}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarn
