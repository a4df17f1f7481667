// The RS-232C line as the logger uses it: the receive ring, the received command lines, the remote
// commands and the idle task's work on them.
//
// The device's reader thread puts every byte the line delivers into the ReceiveRing (receiveBytes,
// under the ring's lock); everything else here runs on the main thread. Positions count the bytes
// received since the line was started, so a byte's place in the ring is position % kReceiveRingSize and
// a reader that fell more than the ring's size behind knows how many bytes it lost instead of reading
// overwritten ones:
//   rxWritePos  bytes received so far (only the reader thread advances it)
//   rxShowPos   bytes the terminal window has shown (it moves only while the window is open)
//   rxLinePos   bytes the idle task has taken into lines
//
// Lines: at CR, a history line that begins with a backslash is a command line: it joins
// remoteCommandBuffer (cut to 128 bytes) and the next of the 18 history lines is begun; any other line
// is dropped. LF is ignored; lines are cut at 128 bytes. Bytes lost to an overrun drop the line they
// fell in, up to its CR, so a command is never run from the two ends of different lines.
//
// A command: a backslash, two bytes that are not examined, and the command text up to the next
// backslash or the end of the buffer. Only its first three bytes, upper-cased, select it: "?NM" is
// answered "$$$NM" CR + lineEnd, "?SC" with the band's label and its QSOs, points and multipliers,
// "!TM" shows its second word on row 24; anything else does nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct TextScreen;

inline constexpr std::size_t kReceiveRingSize = 10241;
inline constexpr std::size_t kSerialLineCapacity = 128;
inline constexpr int kLineHistorySize = 18;

// The bytes received, shared by the reader thread (writer) and the main thread (readers).
struct ReceiveRing {
  mutable std::mutex lock;
  std::array<std::uint8_t, kReceiveRingSize> bytes{};
  std::uint64_t rxWritePos = 0;
  std::uint8_t lastByte = 0;   // the last byte received (the activity indicator)
};

// The reader thread: the bytes join the ring, overwriting the oldest once it is full.
void receiveBytes(ReceiveRing& ring, const std::uint8_t* data, std::size_t count);
// rxWritePos and the last byte, read together.
std::uint64_t receivedCount(const ReceiveRing& ring, std::uint8_t* lastByte = nullptr);
// The bytes from pos up to rxWritePos appended to out, pos moved to rxWritePos. The result is the
// number of bytes lost before them (more than the ring holds arrived since pos), 0 normally.
std::uint64_t takeReceived(const ReceiveRing& ring, std::uint64_t& pos, std::string& out);

// What a send gives back (the device waits a bounded time for the line).
enum class SendResult : std::uint8_t { kSent, kTimedOut, kLineGone };

// The line's sending side, as the device opens it (device/serial_tty.h; a pty in tests).
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Writes the bytes, waiting at most timeoutMs for the line to take them.
  virtual SendResult send(std::string_view bytes, int timeoutMs) = 0;
  // Whether the line would take bytes now (room in its output), without waiting.
  virtual bool takesBytes() = 0;
  // The error that took the line away (an unplugged adapter), 0 while it is there.
  virtual int lineLost() const = 0;
};

// The terminal window's contents as they were when it closed last.
struct SavedTerminalScreen {
  std::vector<std::uint8_t> area;   // saveArea of the window's inside
  int cursorX = 1, cursorY = 1;
  std::uint16_t textColour = 7;
};

struct SerialLine {
  ReceiveRing ring;
  std::uint64_t rxShowPos = 0;
  std::uint64_t rxLinePos = 0;
  std::uint64_t rxIndicatorPos = 0;      // what the activity indicator has shown
  std::array<std::string, kLineHistorySize> lineHistory{};
  int currentLine = 1;                   // 1..18
  bool droppingLine = false;             // an overrun cut the line being assembled: dropped up to CR
  std::string remoteCommandBuffer;
  std::string lineEnd = "\r";
  std::optional<SavedTerminalScreen> savedTerminal;
  SerialPort* port = nullptr;            // null without an open line
  int baudCode = 4;                      // 0..9: 110 .. 38400
  bool sendFailureShown = false;         // a failed send was told; cleared by the next good one
  // A send timed out: the line is stuck, and what is sent is dropped at once (counted) until the
  // line takes bytes again.
  bool stuck = false;
  std::uint64_t sendsDropped = 0;
  std::optional<std::string> remoteMessageDue;  // a "!TM" message taken, not yet drawn on row 24
};

// Speed code 0..9 to bit/s: 110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400.
int baudRate(int code);
// -RS's speed in bit/s (300 .. 9600) as a speed code; -1 for another value.
int baudCodeOf(int rate);

// The ring's positions, the history and the command buffer emptied; lineEnd from RETCODE.
void serialStart(SerialLine& line, bool crLf);

// While the operator thinks, first of the serial line's work: every byte received since the last call
// taken into the history lines.
void assembleLines(SerialLine& line);
// The activity indicator: the last byte received at row 1, column 1, when anything arrived since
// the last call. True when it drew.
bool drawActivityIndicator(SerialLine& line, TextScreen& screen);

bool remoteCommandPending(const SerialLine& line);
// The first command's text (after the backslash and the two unexamined bytes, up to the next
// backslash), taken off the buffer; nullopt when the buffer is empty.
std::optional<std::string> takeRemoteCommand(SerialLine& line);

// The current band's figures for "?SC".
struct BandFigures {
  int band = 0;
  long qsos = 0;
  long points = 0;
  long multipliers = 0;
};

// The reply to a command text ("" when it has none): "?NM" and "?SC" end with lineEnd.
std::string remoteReply(std::string_view commandText, const BandFigures& figures, std::string_view lineEnd);
// What "!TM" shows: the second word (blanks and commas separate words), cut to 30 bytes; nullopt for
// another command.
std::optional<std::string> remoteMessage(std::string_view commandText);
// "!TM" on row 24: a frame line of 30 cells from column 2, the message over it.
void showRemoteMessage(TextScreen& screen, std::uint8_t frameColour, std::string_view message);
// The message of the last "!TM" taken, drawn on row 24 once (it stays until the row is drawn again).
// True when it drew.
bool drawRemoteMessage(SerialLine& line, TextScreen& screen, std::uint8_t frameColour);

// The bounded wait of a send: twice the time the bytes take on the line, and a second.
int sendTimeoutMs(std::size_t bytes, int baudCode);

// What became of bytes handed to the line.
struct LineSend {
  SendResult result = SendResult::kSent;
  bool tell = false;  // the first failure since the last good send: the operator is told
};
// Sends the bytes with the bounded wait. Once a send has timed out the line is known stuck: while it
// takes no bytes, what follows is dropped at once (sendsDropped counts it) and nothing waits on it.
LineSend sendOnLine(SerialLine& line, std::string_view bytes);
// The notice of a send that did not get through.
std::string sendFailureText(SendResult result);

}  // namespace tarn
