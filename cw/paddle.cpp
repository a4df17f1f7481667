#include "cw/paddle.h"

#include <string>
#include <string_view>

namespace tarn {
namespace {

// The characters paddle capture types: the letters, the digits and "/" (the entry line's call
// characters); every other sign reads as unknown.
bool typedByCapture(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'; }

constexpr char kErrorSign = 0x08;  // six dots or more: delivered as Backspace
constexpr char kCtrlW = 0x17;      // ...-. (VE, understood): delivered as CTRL W
constexpr std::size_t kErrorDots = 6;

}  // namespace

void appendPaddleElement(KeyerState& k, ElementCode element) {
  auto& bank = k.buffer.banks[0];
  if (k.pttUsed && k.paddleWritePos == 1) {
    k.portValue &= static_cast<std::uint8_t>(~kKeyLine);
    raisePtt(k);
    bank[1] = kPttDelay;
    k.paddleWritePos = 2;
  }
  if (k.paddleWritePos + 2 > kBankPositions) k.paddleWritePos = 1;
  bank[k.paddleWritePos] = element;
  bank[k.paddleWritePos + 1] = kElementSpace;
  bank[k.paddleWritePos + 2] = kPaddleEnd;
  k.paddleWritePos = static_cast<std::uint16_t>(k.paddleWritePos + 2);
  k.charGapTicks = static_cast<std::int16_t>(keyerTiming(k).charGapTicks);
  k.sending = true;
  k.abortOnType = false;
  k.paddleReady = false;
}

bool onPaddleStream(const KeyerState& k) {
  const ElementCode atWrite = k.buffer.banks[0][k.paddleWritePos];
  return k.sending && k.activeBank == 0 && (atWrite == kPaddleEnd || atWrite == kPttHold);
}

void pollPaddle(KeyerState& k, PaddleContacts contacts) {
  if (contacts == PaddleContacts::none) return;
  const auto& bank = k.buffer.banks[0];
  const bool squeeze = contacts == PaddleContacts::both;
  const bool left = contacts == PaddleContacts::left;
  const bool right = contacts == PaddleContacts::right;
  const auto d = static_cast<std::uint16_t>(k.paddleWritePos - k.sendPos);
  // The keyer is on the paddle stream while it is idle or plays towards the paddle end code (or
  // holds PTT on it). A message loaded over the stream has replaced that code: the levers then
  // never write into the message, a single one breaks in.
  const ElementCode atWrite = bank[k.paddleWritePos];
  const bool onPaddleStream =
      k.activeBank == 0 && (!k.sending || atWrite == kPaddleEnd || atWrite == kPttHold);
  if (d == 0 && onPaddleStream) {
    if (squeeze) {
      // The opposite of the last element written; from a fresh start, a dot.
      const ElementCode last = k.paddleWritePos >= 3 ? bank[k.paddleWritePos - 2] : kEndOfMessage;
      appendPaddleElement(k, last == kDot ? kDash : last == kDash ? kDot : k.dotCode);
    } else if (left && k.paddleReady) {
      appendPaddleElement(k, k.dotCode);
    } else if (right && k.paddleReady) {
      appendPaddleElement(k, k.dashCode);
    }
    return;
  }
  if (d == 1 && onPaddleStream) {
    const ElementCode e = bank[k.sendPos - 1];
    if (squeeze) {
      if (e == kDot) appendPaddleElement(k, kDash);
      else if (e == kDash) appendPaddleElement(k, kDot);
    } else if (left) {
      if (e == k.dashCode) appendPaddleElement(k, k.dotCode);
    } else if (right) {
      if (e == k.dotCode) appendPaddleElement(k, k.dashCode);
    }
    return;
  }
  if ((left || right) && (d > 5 || !onPaddleStream)) {
    // Break-in: whatever plays is abandoned, and so is its call sign. The key goes up at once and
    // the lever's element follows one element space later, however short the touch was.
    auto& stream = k.buffer.banks[0];
    k.activeBank = 0;
    k.sendPos = 1;
    k.waitTicks = 1;
    k.callInsertPos = 0;
    k.stopAtElementEnd = false;
    k.spaceFirst = false;
    k.portValue &= static_cast<std::uint8_t>(~kKeyLine);
    k.toneOn = false;
    ++k.breakIns;
    stream[1] = kElementSpace;
    k.paddleWritePos = 2;
    appendPaddleElement(k, left ? k.dotCode : k.dashCode);
  }
}

void swapPaddle(KeyerState& k) { std::swap(k.dotCode, k.dashCode); }

void setPaddleReversed(KeyerState& k, bool reversed) {
  k.dotCode = reversed ? kDash : kDot;
  k.dashCode = reversed ? kDot : kDash;
}

bool togglePaddleCapture(KeyerState& k) {
  k.paddleCapture = !k.paddleCapture;
  k.captureBuffer[1] = kEndOfMessage;
  return k.paddleCapture;
}

char decodeCapture(const KeyerState& k) {
  int first = 1;
  while (first <= 16 && k.captureBuffer[first] == kPttDelay) ++first;
  if (first <= 16 && k.captureBuffer[first] == kElementSpace) return '&';
  std::string elements;
  for (int i = 1; i <= 16 && k.captureBuffer[i] != kEndOfMessage; ++i) {
    if (k.captureBuffer[i] == kDot) elements += '.';
    else if (k.captureBuffer[i] == kDash) elements += '-';
  }
  for (const MorseSign& s : morseSigns())
    if (s.elements == elements && typedByCapture(s.character)) return s.character;
  // Only the first six elements are looked at for the error sign, so any sign that begins with six
  // dots is one.
  if (elements.size() >= kErrorDots && elements.compare(0, kErrorDots, std::string(kErrorDots, '.')) == 0)
    return kErrorSign;
  if (elements == "...-.") return kCtrlW;
  return '?';
}

std::optional<char> takeCapturedKey(KeyerState& k) {
  if (!k.paddleCapture || !captureAvailable(k)) return std::nullopt;
  const char c = decodeCapture(k);
  k.captureBuffer[1] = kEndOfMessage;
  return c;
}

}  // namespace tarn
