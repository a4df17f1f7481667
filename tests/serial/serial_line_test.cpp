// The receive ring, the received lines and the remote commands, fed byte by byte as the reader
// thread feeds them.
#include "serial/serial_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/qso_record.h"
#include "device/fake_terminal.h"
#include "screen/text_screen.h"

namespace tarn {
namespace {

void receive(SerialLine& line, const std::string& bytes) {
  receiveBytes(line.ring, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Every command waiting, answered in order with the given figures.
std::vector<std::string> replies(SerialLine& line, const BandFigures& f = {}) {
  std::vector<std::string> out;
  while (const std::optional<std::string> command = takeRemoteCommand(line))
    out.push_back(remoteReply(*command, f, line.lineEnd));
  return out;
}

TEST(ReceivedLines, CommandLinesAreAnsweredInOrderAndOtherLinesDropped) {
  struct Case {
    const char* name;
    std::string received;
    bool crLf;
    std::vector<std::string> answers;
  };
  const BandFigures f{kBand7, 2, 3, 1};
  const std::vector<Case> cases = {
      {"lower-case ?nm", "\\00?nm\r", false, {"$$$NM\r\r"}},
      {"?NM with CRLF", "\\00?NM\r", true, {"$$$NM\r\r\n"}},
      {"?SC", "\\ab?SC\r", false, {"$$$SC 7   MHz 2 3 1\r"}},
      {"?SC with CRLF", "\\ab?sc\r\n", true, {"$$$SC 7   MHz 2 3 1\r\n"}},
      {"without a backslash", "?NM\r00?NM\r", false, {}},
      {"backslash later in the line", "x\\00?NM\r", false, {}},
      {"not yet ended by CR", "\\00?NM", false, {}},
      {"two back to back, oldest first", "\\00?SC\r\\00?NM\r", false, {"$$$SC 7   MHz 2 3 1\r", "$$$NM\r\r"}},
      {"LF ignored, CR ends", "\\0\n0?NM\n\r", false, {"$$$NM\r\r"}},
      {"unknown command", "\\00?XX\r\\00!TX\r", false, {"", ""}},
      {"only three characters select", "\\00?NMXYZ\r", false, {"$$$NM\r\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SerialLine line;
    serialStart(line, c.crLf);
    receive(line, c.received);
    assembleLines(line);
    EXPECT_EQ(remoteCommandPending(line), !c.answers.empty());
    EXPECT_EQ(replies(line, f), c.answers);
    EXPECT_FALSE(remoteCommandPending(line));
  }
}

TEST(ReceivedLines, ALineSplitAcrossReadsIsOneLine) {
  SerialLine line;
  serialStart(line, false);
  receive(line, "\\00?");
  assembleLines(line);
  EXPECT_FALSE(remoteCommandPending(line));
  receive(line, "NM\r");
  assembleLines(line);
  EXPECT_EQ(replies(line), std::vector<std::string>{"$$$NM\r\r"});
}

TEST(ReceivedLines, LongLinesAndTheBufferAreCutAt128) {
  SerialLine line;
  serialStart(line, false);
  receive(line, "\\00?NM" + std::string(500, 'x') + "\r");
  assembleLines(line);
  EXPECT_EQ(line.remoteCommandBuffer.size(), 128u);
  // Ten more command lines: the buffer holds what fits, cut at 128.
  for (int i = 0; i < 10; ++i) receive(line, "\\00?NM\r");
  assembleLines(line);
  EXPECT_EQ(line.remoteCommandBuffer.size(), 128u);
  EXPECT_EQ(replies(line), std::vector<std::string>{"$$$NM\r\r"});
}

TEST(ReceivedLines, TheHistoryGoesRoundItsEighteenLines) {
  SerialLine line;
  serialStart(line, false);
  for (int i = 0; i < 20; ++i) {
    receive(line, "\\00?NM\r");
    assembleLines(line);
    ASSERT_EQ(replies(line).size(), 1u);
  }
  EXPECT_EQ(line.currentLine, 20 % 18 + 1);
}

TEST(ReceivedLines, AnOverrunDropsTheLineItCutAndKeepsTheNextWhole) {
  SerialLine line;
  serialStart(line, false);
  // A command whose middle is overwritten before the idle task gets to it, then a whole one.
  receive(line, "\\00?NM" + std::string(kReceiveRingSize, 'x') + "\r\\00?SC\r");
  assembleLines(line);
  EXPECT_EQ(replies(line), std::vector<std::string>{"$$$SC 1.9 MHz 0 0 0\r"});
}

TEST(ReceiveRing, KeepsTheLastBytesAndCountsWhatWasLost) {
  SerialLine line;
  serialStart(line, false);
  std::string all;
  for (int i = 0; i < 3 * static_cast<int>(kReceiveRingSize) + 17; ++i) all.push_back(static_cast<char>('a' + i % 26));
  // In pieces and in one piece larger than the ring: the same bytes are kept.
  for (bool pieces : {true, false}) {
    SCOPED_TRACE(pieces ? "in pieces" : "at once");
    serialStart(line, false);
    if (pieces) {
      for (std::size_t at = 0; at < all.size(); at += 1000) receive(line, all.substr(at, 1000));
    } else {
      receive(line, all);
    }
    std::uint64_t pos = 0;
    std::string got;
    EXPECT_EQ(takeReceived(line.ring, pos, got), all.size() - kReceiveRingSize);
    EXPECT_EQ(got, all.substr(all.size() - kReceiveRingSize));
    EXPECT_EQ(pos, all.size());
    got.clear();
    EXPECT_EQ(takeReceived(line.ring, pos, got), 0u);
    EXPECT_TRUE(got.empty());
  }
}

TEST(RemoteCommands, TheCommandTextEndsAtTheNextBackslash) {
  SerialLine line;
  line.remoteCommandBuffer = "\\00?NM\\xy?SC";
  EXPECT_EQ(takeRemoteCommand(line), "?NM");
  EXPECT_EQ(line.remoteCommandBuffer, "\\xy?SC");
  EXPECT_EQ(takeRemoteCommand(line), "?SC");
  EXPECT_EQ(takeRemoteCommand(line), std::nullopt);
  // Shorter than the backslash and two characters: an empty command that does nothing.
  line.remoteCommandBuffer = "\\0";
  EXPECT_EQ(takeRemoteCommand(line), "");
  EXPECT_TRUE(line.remoteCommandBuffer.empty());
}

TEST(RemoteCommands, ScoreQueryNamesEveryBand) {
  const char* labels[] = {"1.9 ", "3.5 ", "7   ", "14  ", "21  ", "28  ", "50  ", "144 ",
                          "430 ", "1200", "2400", "5600", "10G ", "10  ", "18  ", "24  "};
  for (int band = 0; band < 16; ++band) {
    EXPECT_EQ(remoteReply("?SC", BandFigures{band, 12, 34, 5}, "\r"),
              std::string("$$$SC ") + labels[band] + "MHz 12 34 5\r");
  }
}

TEST(RemoteCommands, TextMessageIsTheSecondWordCutTo30) {
  EXPECT_EQ(remoteMessage("!TM hello,world"), "HELLO");
  EXPECT_EQ(remoteMessage("!tm,, qrv"), "QRV");
  EXPECT_EQ(remoteMessage("!TM"), "");
  EXPECT_EQ(remoteMessage("!TM " + std::string(40, 'a')), std::string(30, 'A'));
  EXPECT_EQ(remoteMessage("?NM hello"), std::nullopt);
  // A kanji keeps its second byte (0x82 0x61 is not touched by the upper-casing).
  EXPECT_EQ(remoteMessage("!TM \x82\x61z"), "\x82\x61Z");
}

TEST(RemoteCommands, TextMessageWithEscapeSequencesShowsPlaceholders) {
  TextScreen screen;
  showRemoteMessage(screen, 0xA1, "\x1b[2J\x1b]0;x\x07\x9b" "1m");
  const std::string row = screenLine(screen, 24);
  EXPECT_EQ(row.find('\x1b'), std::string::npos);
  EXPECT_NE(row.find("\u241b[2J\u241b]0;x\u2407"), std::string::npos) << row;
  // The rule covers columns 2..31; column 32 and on are untouched.
  EXPECT_EQ(cellAt(screen, 31, 24)->code, 0x95);
  EXPECT_EQ(cellAt(screen, 32, 24)->code, 0x20);
}

TEST(SerialSpeeds, CodesRatesAndTheSwitch) {
  EXPECT_EQ(baudRate(0), 110);
  EXPECT_EQ(baudRate(4), 1200);
  EXPECT_EQ(baudRate(9), 38400);
  EXPECT_EQ(baudCodeOf(19200), 8);
  EXPECT_EQ(baudCodeOf(300), 2);
  EXPECT_EQ(baudCodeOf(1234), -1);
  // The bounded wait grows with the bytes and shrinks with the speed.
  EXPECT_GT(sendTimeoutMs(130, 0), sendTimeoutMs(130, 9));
  EXPECT_GE(sendTimeoutMs(1, 9), 1000);
}

}  // namespace
}  // namespace tarn
