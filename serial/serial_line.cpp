#include "serial/serial_line.h"

#include <algorithm>

#include "base/qso_record.h"
#include "base/sjis.h"
#include "screen/text_screen.h"

namespace tarn {

namespace {

constexpr int kRates[10] = {110, 150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400};

// a..z to A..Z, leaving the second byte of a Shift-JIS character as it is (a kanji stays itself).
std::string upperCaseSjis(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(out[i]);
    if (isLeadByte(b)) ++i;
    else if (b >= 'a' && b <= 'z') out[i] = static_cast<char>(b - 'a' + 'A');
  }
  return out;
}

void appendCut(std::string& to, std::string_view text) {
  if (to.size() >= kSerialLineCapacity) return;
  to.append(text.substr(0, kSerialLineCapacity - to.size()));
}

}  // namespace

void receiveBytes(ReceiveRing& ring, const std::uint8_t* data, std::size_t count) {
  if (count == 0) return;
  std::lock_guard<std::mutex> hold(ring.lock);
  // More than the ring holds: only the last kReceiveRingSize bytes can be kept.
  std::size_t skip = count > kReceiveRingSize ? count - kReceiveRingSize : 0;
  std::size_t at = static_cast<std::size_t>((ring.rxWritePos + skip) % kReceiveRingSize);
  for (std::size_t i = skip; i < count; ++i) {
    ring.bytes[at] = data[i];
    if (++at == kReceiveRingSize) at = 0;
  }
  ring.rxWritePos += count;
  ring.lastByte = data[count - 1];
}

std::uint64_t receivedCount(const ReceiveRing& ring, std::uint8_t* lastByte) {
  std::lock_guard<std::mutex> hold(ring.lock);
  if (lastByte) *lastByte = ring.lastByte;
  return ring.rxWritePos;
}

std::uint64_t takeReceived(const ReceiveRing& ring, std::uint64_t& pos, std::string& out) {
  std::lock_guard<std::mutex> hold(ring.lock);
  const std::uint64_t end = ring.rxWritePos;
  if (pos > end) pos = end;  // a position from before the line was started again
  std::uint64_t lost = 0;
  if (end - pos > kReceiveRingSize) {
    lost = end - pos - kReceiveRingSize;
    pos = end - kReceiveRingSize;
  }
  out.reserve(out.size() + static_cast<std::size_t>(end - pos));
  std::size_t at = static_cast<std::size_t>(pos % kReceiveRingSize);
  for (std::uint64_t n = pos; n < end; ++n) {
    out.push_back(static_cast<char>(ring.bytes[at]));
    if (++at == kReceiveRingSize) at = 0;
  }
  pos = end;
  return lost;
}

int baudRate(int code) { return code >= 0 && code <= 9 ? kRates[code] : kRates[4]; }

int baudCodeOf(int rate) {
  for (int i = 0; i < 10; ++i)
    if (kRates[i] == rate) return i;
  return -1;
}

void serialStart(SerialLine& line, bool crLf) {
  {
    std::lock_guard<std::mutex> hold(line.ring.lock);
    line.ring.bytes.fill(0x20);
    line.ring.rxWritePos = 0;
    line.ring.lastByte = 0;
  }
  line.rxShowPos = line.rxLinePos = line.rxIndicatorPos = 0;
  line.currentLine = 1;
  for (std::string& l : line.lineHistory) l.clear();
  line.droppingLine = false;
  line.remoteCommandBuffer.clear();
  line.lineEnd = crLf ? "\r\n" : "\r";
}

void assembleLines(SerialLine& line) {
  std::string bytes;
  if (takeReceived(line.ring, line.rxLinePos, bytes) > 0) {
    line.lineHistory[line.currentLine - 1].clear();
    line.droppingLine = true;
  }
  for (char b : bytes) {
    std::string& current = line.lineHistory[line.currentLine - 1];
    if (b == '\r') {
      if (!line.droppingLine && !current.empty() && current[0] == '\\') {
        appendCut(line.remoteCommandBuffer, current);
        line.currentLine = line.currentLine % kLineHistorySize + 1;
      }
      line.droppingLine = false;
      line.lineHistory[line.currentLine - 1].clear();
    } else if (b != '\n' && !line.droppingLine) {
      if (current.size() < kSerialLineCapacity) current.push_back(b);
    }
  }
}

bool drawActivityIndicator(SerialLine& line, TextScreen& screen) {
  std::uint8_t last = 0;
  const std::uint64_t count = receivedCount(line.ring, &last);
  if (count == line.rxIndicatorPos) return false;
  line.rxIndicatorPos = count;
  const TextCell* cell = cellAt(screen, 1, 1);
  putCell(screen, 1, 1, cell ? cell->attribute : kAttrWhite, last);
  return true;
}

bool remoteCommandPending(const SerialLine& line) { return !line.remoteCommandBuffer.empty(); }

std::optional<std::string> takeRemoteCommand(SerialLine& line) {
  std::string& buffer = line.remoteCommandBuffer;
  if (buffer.empty()) return std::nullopt;
  const std::size_t from = std::min<std::size_t>(3, buffer.size());
  const std::size_t next = buffer.find('\\', from);
  std::string text = buffer.substr(from, next == std::string::npos ? std::string::npos : next - from);
  buffer.erase(0, next == std::string::npos ? buffer.size() : next);
  return text;
}

std::string remoteReply(std::string_view commandText, const BandFigures& f, std::string_view lineEnd) {
  const std::string command = upperCaseSjis(commandText.substr(0, 3));
  if (command == "?NM") return "$$$NM\r" + std::string(lineEnd);
  if (command == "?SC") {
    return "$$$SC " + bandLabel4(f.band) + "MHz " + std::to_string(f.qsos) + " " + std::to_string(f.points) +
           " " + std::to_string(f.multipliers) + std::string(lineEnd);
  }
  return {};
}

std::optional<std::string> remoteMessage(std::string_view commandText) {
  const std::string text = upperCaseSjis(commandText);
  if (text.compare(0, 3, "!TM") != 0) return std::nullopt;
  auto separator = [](char c) { return c == ' ' || c == ','; };
  std::size_t i = 0;
  int word = 0;
  while (i < text.size()) {
    while (i < text.size() && separator(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !separator(text[i])) ++i;
    if (i > start && ++word == 2) return text.substr(start, std::min<std::size_t>(i - start, 30));
  }
  return std::string();
}

void showRemoteMessage(TextScreen& screen, std::uint8_t frameColour, std::string_view message) {
  // The rule takes the frame colour value itself as its cell attribute, as the logger's notices do.
  for (int x = 2; x <= 31; ++x) putCell(screen, x, 24, frameColour, 0x95);
  writeText(screen, 2, 24, 6, message.substr(0, 30));
}

bool drawRemoteMessage(SerialLine& line, TextScreen& screen, std::uint8_t frameColour) {
  if (!line.remoteMessageDue) return false;
  showRemoteMessage(screen, frameColour, *line.remoteMessageDue);
  line.remoteMessageDue.reset();
  return true;
}

int sendTimeoutMs(std::size_t bytes, int baudCode) {
  // Ten bit times a byte.
  const long long lineMs = static_cast<long long>(bytes) * 10 * 1000 / baudRate(baudCode);
  return static_cast<int>(std::min<long long>(2 * lineMs + 1000, 60000));
}

LineSend sendOnLine(SerialLine& line, std::string_view bytes) {
  if (!line.port) return {SendResult::kLineGone, false};
  if (line.stuck && !line.port->takesBytes()) {
    ++line.sendsDropped;
    return {SendResult::kTimedOut, false};
  }
  const SendResult r = line.port->send(bytes, sendTimeoutMs(bytes.size(), line.baudCode));
  if (r == SendResult::kSent) {
    line.stuck = false;
    line.sendFailureShown = false;
    return {r, false};
  }
  if (r == SendResult::kTimedOut) line.stuck = true;
  const bool tell = !line.sendFailureShown;
  line.sendFailureShown = true;
  return {r, tell};
}

std::string sendFailureText(SendResult result) {
  switch (result) {
    case SendResult::kSent: return {};
    case SendResult::kTimedOut:
      // Each sentence on its own line, short enough for the notice's inside (68 columns).
      return "The serial line took nothing in time: the reply was not sent whole.\r\n"
             "Until it takes bytes again, what is sent to it is dropped.";
    case SendResult::kLineGone: return "The serial line is not open; nothing was sent.";
  }
  return {};
}

}  // namespace tarn
