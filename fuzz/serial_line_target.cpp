// Bytes from the serial line in any pieces, with overruns: the history lines and the command buffer
// keep their 128 bytes, every command is taken in a bounded number of steps, its reply ends the line,
// and what the terminal window and the "!TM" message draw is safe for the terminal.
#include "fuzz/fuzz_target.h"
#include "screen/glyph_map.h"
#include "screen/text_screen.h"
#include "serial/serial_line.h"
#include "serial/terminal_window.h"

namespace tarn::fuzz {
namespace {

void checkScreen(const TextScreen& screen) {
  RowGlyphs glyphs;
  for (int y = 1; y <= kScreenRows; ++y) {
    rowGlyphs(cellAt(screen, 1, y), glyphs);
    for (const Glyph& g : glyphs)
      expect(g.width == 0 || isSafeCodePoint(g.codePoint), "no glyph drawn is a control code");
  }
}

// The idle task: lines assembled, every command taken and answered, the window shown.
void idle(SerialLine& line, TextScreen& screen, bool crLf) {
  assembleLines(line);
  expect(line.currentLine >= 1 && line.currentLine <= kLineHistorySize, "the current line is one of 18");
  for (const std::string& l : line.lineHistory) expect(l.size() <= kSerialLineCapacity, "a line keeps 128 bytes");
  expect(line.remoteCommandBuffer.size() <= kSerialLineCapacity, "the command buffer keeps 128 bytes");
  for (std::size_t steps = 0; remoteCommandPending(line); ++steps) {
    expect(steps <= kSerialLineCapacity, "the commands are taken in a bounded number of steps");
    const auto command = takeRemoteCommand(line);
    if (!command) break;
    const std::string reply = remoteReply(*command, BandFigures{2, 123, 456, 78}, crLf ? "\r\n" : "\r");
    expect(reply.empty() || reply.ends_with(crLf ? "\r\n" : "\r"), "a reply ends the line");
    if (auto message = remoteMessage(*command)) {
      expect(message->size() <= 30, "a remote message keeps 30 bytes");
      showRemoteMessage(screen, 7, *message);
    }
  }
  showReceived(line, screen);
}

}  // namespace

// Each step is one control byte: low four bits 1..15 receive that many of the following bytes; 0 runs
// the idle task; 0xFF receives 11,000 copies of the next byte (more than the ring holds), twice at most.
void serialLineTarget(std::string_view input) {
  const bool crLf = !input.empty() && (static_cast<unsigned char>(input[0]) & 1);
  SerialLine line;
  serialStart(line, crLf);
  TextScreen screen;
  screen.sleepMs = [](std::uint32_t) {};
  setConsoleWindow(screen, 2, 3, 79, 22);
  std::size_t i = input.empty() ? 0 : 1;
  int bursts = 0;
  while (i < input.size()) {
    const auto control = static_cast<unsigned char>(input[i++]);
    if (control == 0xFF && bursts++ < 2) {
      const std::string burst(kReceiveRingSize + 759, i < input.size() ? input[i++] : '\\');
      receiveBytes(line.ring, reinterpret_cast<const std::uint8_t*>(burst.data()), burst.size());
      continue;
    }
    const std::size_t n = control & 0x0F;
    if (n == 0) {
      idle(line, screen, crLf);
      continue;
    }
    const std::string_view bytes = input.substr(i, n);
    i += bytes.size();
    receiveBytes(line.ring, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  idle(line, screen, crLf);
  checkScreen(screen);
  expect(line.rxLinePos == receivedCount(line.ring) && line.rxShowPos == receivedCount(line.ring),
         "the idle task and the window take every byte received");
}

}  // namespace tarn::fuzz
