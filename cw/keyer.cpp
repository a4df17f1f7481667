#include "cw/keyer.h"

#include <algorithm>
#include <chrono>

#include "base/qso_record.h"
#include "base/text_helpers.h"

namespace tarn {
namespace {

// A bank of nothing but codes that take no time must not hang a tick: after this many codes the
// tick ends and the next one goes on from there.
constexpr int kMaxCodesPerTick = 64;

ElementCode* bankData(KeyerState& k, int bank) { return k.buffer.banks[bank].data(); }

std::uint32_t nextRandom(KeyerState& k) {
  std::uint32_t x = k.randomState ? k.randomState : 0x2545F491u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  k.randomState = x;
  return x;
}

void keyLine(KeyerState& k, bool on) {
  if (on) {
    k.portValue |= kKeyLine;
    k.toneOn = k.sideTone;
  } else {
    k.portValue &= static_cast<std::uint8_t>(~kKeyLine);
    k.toneOn = false;
  }
}

std::int32_t microsToTicks(std::int64_t micros, int tickMicros) {
  return static_cast<std::int32_t>(micros / tickMicros);
}

std::int32_t secondsAsTicks(double seconds, int tickMicros) {
  const double ticks = seconds * 1000000.0 / tickMicros;
  if (!(ticks > 0)) return 0;
  return ticks >= 2.0e9 ? 2000000000 : static_cast<std::int32_t>(ticks);
}

// The keyer stops: every line off, tone off (the positions are the caller's).
void becomeIdle(KeyerState& k) {
  k.sending = false;
  k.pauseRequested = false;
  k.stopAtElementEnd = false;
  k.spaceFirst = false;
  k.tuning = false;
  k.triggerPulseTicks = 0;
  k.portValue = 0;
  k.toneOn = false;
}

// The stop proper: idle, positions reset.
void stopAndReset(KeyerState& k) {
  becomeIdle(k);
  k.callInsertPos = 0;
  k.activeBank = 0;
  k.sendPos = 1;
  k.paddleWritePos = 1;
  k.paddleReady = true;
  k.waitTicks = 1;
}

// An element of what is being sent is keyed now (and has time to run).
bool elementKeyed(const KeyerState& k) {
  return k.sending && (k.portValue & kKeyLine) && k.waitTicks > 0 && !k.tuning;
}

// Sending stopped, then bank 0 empty with the keyer sending on the hold code at its start (Tune,
// keyboard sending); under PTT control PTT goes up. An element keyed now ends at its length first,
// with an element space after it.
void holdAtStart(KeyerState& k) {
  const bool keyed = elementKeyed(k);
  const std::int32_t rest = k.waitTicks;
  stopAndReset(k);
  auto& bank = k.buffer.banks[0];
  bank.fill(kEndOfMessage);
  bank[1] = kHold;
  k.sending = true;
  if (k.pttUsed) raisePtt(k);
  if (keyed) {
    keyLine(k, true);
    k.waitTicks = rest;
    k.spaceFirst = true;
  }
}

bool atSlotStart(const KeyerState& k) { return (k.sendPos - 1) % kSlotSize == 0; }

// With PTT control, the ticks an element must still wait for PTT's lead time (raising PTT when it
// is down); 0 when it may key now.
std::int32_t pttLeadWait(KeyerState& k, const KeyerTiming& timing) {
  if (!k.pttUsed) return 0;
  if (!(k.portValue & kPttLine)) raisePtt(k);
  const std::uint64_t up = k.tickCount - k.pttUpTick;
  return up >= static_cast<std::uint64_t>(timing.pttDelayTicks)
             ? 0
             : static_cast<std::int32_t>(timing.pttDelayTicks - static_cast<std::int64_t>(up));
}

void copySlot(KeyerState& k, int bank, int slot, unsigned char c) {
  std::copy(k.table.entries[c].begin(), k.table.entries[c].end(),
            bankData(k, bank) + (slot - 1) * kSlotSize + 1);
}

// The capture of a finished paddle character: bank 0 positions 1 .. n - 1, ended by 0xFF.
void captureCharacter(KeyerState& k) {
  const int n = std::min<int>(k.paddleWritePos, 16);
  for (int i = 1; i < n; ++i) k.captureBuffer[i] = k.buffer.banks[0][i];
  k.captureBuffer[std::max(n, 1)] = kEndOfMessage;
}

}  // namespace

KeyerTiming deriveTiming(const KeyerTimingSource& source) {
  KeyerTiming t;
  t.from = source;
  const int tick = source.tickMicros > 0 ? source.tickMicros : 300;
  const int wpm = std::clamp<int>(source.wpm, 1, 60);
  const int weight = std::clamp<int>(source.weight, 0, 99);
  const double unit = 1200000.0 / (static_cast<double>(wpm) * tick);
  t.dotTicks = static_cast<std::int32_t>(unit * 2 * weight / 100);
  t.spaceTicks = static_cast<std::int32_t>(unit * 2 * (1 - weight / 100.0));
  t.dashTicks = 3 * t.dotTicks;
  t.letterSpaceTicks = 3 * t.spaceTicks;
  t.charGapTicks = (3 * t.dotTicks) / 2;
  t.pttDelayTicks = microsToTicks(std::max<int>(source.pttDelayMs, 1) * 1000LL, tick);
  t.pttHoldTicks = microsToTicks(std::max<int>(source.pttHoldMs, 1) * 1000LL, tick);
  t.cqLoopTicks = secondsAsTicks(source.loopSeconds, tick);
  t.voiceLoopTicks = secondsAsTicks(source.voiceLoopSeconds, tick);
  t.triggerTicks = microsToTicks(kTriggerPulseMicros, tick);
  t.voiceStartTicks = microsToTicks(kVoiceStartMicros, tick);
  t.voiceSettleTicks = microsToTicks(kVoiceSettleMicros, tick);
  t.startupWaitTicks = microsToTicks(kStartupWaitMicros, tick);
  t.pollTicks = std::max(1, microsToTicks(kPollMicros, tick));
  return t;
}

const KeyerTiming& keyerTiming(const KeyerState& k) {
  if (!(k.timingCache.from == k.source)) k.timingCache = deriveTiming(k.source);
  return k.timingCache;
}

void keyerInit(KeyerState& k, std::uint32_t seed) {
  k.abortOnType = false;
  if (seed == 0) {
    seed = static_cast<std::uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count() | 1);
  }
  k.randomState = seed;
  k.table = buildElementTable();
  for (auto& bank : k.buffer.banks) bank.fill(kEndOfMessage);
  k.captureBuffer.fill(kEndOfMessage);
  k.waitTicks = keyerTiming(k).startupWaitTicks;
}

std::vector<CodeFileProblem> applySignFile(KeyerState& k, std::string_view fileBytes) {
  return applyCodeFile(k.table, fileBytes);
}

void keyerStart(KeyerState& k) {
  k.toneOn = false;
  k.portValue = 0;
  k.sendPos = 1;
  k.sending = false;
  k.callInsertPos = 0;
  k.source.weight = 50;
  k.source.loopSeconds = 2.0;
  k.source.voiceLoopSeconds = 8.0;
  k.sideTone = true;
  k.source.tickMicros = 300;
  setSpeed(k, 30);
  k.paddleWritePos = 1;
  k.paddleReady = true;
  k.paddleCapture = false;
  k.captureBuffer[1] = kEndOfMessage;
}

void keyerStop(KeyerState& k) { becomeIdle(k); }

void setSpeed(KeyerState& k, int w) {
  if (w <= 0 || w > 60) return;
  k.source.wpm = static_cast<std::uint8_t>(w);
}

void setWeight(KeyerState& k, int percent) {
  if (percent >= 0 && percent <= 99) k.source.weight = static_cast<std::uint8_t>(percent);
}

void setLoopSeconds(KeyerState& k, double seconds) {
  if (seconds >= 0 && seconds < 1e6) k.source.loopSeconds = seconds;
}

void setVoiceLoopSeconds(KeyerState& k, double seconds) {
  if (seconds >= 0 && seconds < 1e6) k.source.voiceLoopSeconds = seconds;
}

bool speedUp(KeyerState& k) {
  const auto before = k.source.wpm;
  setSpeed(k, before + 1);
  return k.source.wpm != before;
}

bool speedDown(KeyerState& k) {
  const auto before = k.source.wpm;
  setSpeed(k, before - 1);
  return k.source.wpm != before;
}

void setPttDelay(KeyerState& k, int ms) {
  k.source.pttDelayMs = static_cast<std::uint16_t>(std::clamp(ms, 1, 65535));
}

void setPttHold(KeyerState& k, int ms) {
  k.source.pttHoldMs = static_cast<std::uint16_t>(std::clamp(ms, 1, 65535));
}

bool toggleSideTone(KeyerState& k) {
  k.sideTone = !k.sideTone;
  if (!k.sideTone) k.toneOn = false;
  return k.sideTone;
}

void setSideTone(KeyerState& k, bool on) {
  if (k.sideTone != on) toggleSideTone(k);
}

void setPttControl(KeyerState& k, bool on) { k.pttUsed = on; }

void setCqMax(KeyerState& k, int loops) { k.cqMax = static_cast<std::uint8_t>(std::clamp(loops, 1, 255)); }

void setProgressShown(KeyerState& k, bool shown) { k.progressShown = shown; }

void setVoicePlaying(KeyerState& k, bool playing) { k.voicePlaying = playing; }

void togglePtt(KeyerState& k) {
  if (k.portValue & kPttLine) {
    keyLine(k, false);
    k.portValue &= static_cast<std::uint8_t>(~kPttLine);
  } else {
    raisePtt(k);
  }
}

void raisePtt(KeyerState& k) {
  if (!(k.portValue & kPttLine)) k.pttUpTick = k.tickCount;
  k.portValue |= kPttLine;
}

void setPttLine(KeyerState& k, bool on) {
  k.portValue &= kPttLine;
  if (on) {
    raisePtt(k);
  } else {
    k.portValue = 0;
  }
}

void pulseTrigger(KeyerState& k) {
  // Asked for between two ticks: one tick more, so the pulse lasts its whole time.
  k.portValue |= kTriggerLine;
  k.triggerPulseTicks = keyerTiming(k).triggerTicks + 1;
}

bool cqLoopRunning(const KeyerState& k) {
  if (!k.sending || k.activeBank >= kBankCount) return false;
  const auto& bank = k.buffer.banks[k.activeBank];
  for (int slot = 0; slot < kBankCharacters; ++slot) {
    for (int i = 0; i < kSlotSize; ++i) {
      const ElementCode code = bank[static_cast<std::size_t>(slot * kSlotSize + 1 + i)];
      if (code == kLoopCount || code == kLoopCountVaried) return true;
      if (code == kEndOfMessage) return false;
      if (code == kEndOfCharacter) break;
    }
  }
  return false;
}

LoadResult loadBank(KeyerState& k, int bank, std::string_view text) {
  LoadResult result;
  if (bank < 0 || bank >= kBankCount) return result;
  if (!text.empty() && text[0] == '>') {
    // The two characters are read as a number the way every number is read here: "5A" or "5 "
    // is no number and leaves the speed.
    setSpeed(k, textToInt(text.substr(1, 2)));
    text.remove_prefix(std::min<std::size_t>(3, text.size()));
    if (bank == 0 && k.callInsertPos != 0) k.callInsertPos = static_cast<std::int16_t>(
        k.callInsertPos > 3 ? k.callInsertPos - 3 : 0);
  }
  if (text.size() > static_cast<std::size_t>(kMaxMessageCharacters)) {
    result.droppedCharacters = static_cast<int>(text.size()) - kMaxMessageCharacters;
    text = text.substr(0, kMaxMessageCharacters);
  }
  const int length = static_cast<int>(text.size());
  for (int i = 0; i < length; ++i) copySlot(k, bank, i + 1, static_cast<unsigned char>(text[i]));
  k.buffer.banks[bank][length * kSlotSize + 1] = kEndOfMessage;
  // A call sign that does not lie whole inside the loaded text cannot be corrected in place.
  if (bank == 0 && k.callInsertPos != 0 && k.callInsertPos + 9 > length) k.callInsertPos = 0;
  return result;
}

LoadResult startMessage(KeyerState& k, std::string_view text) {
  const bool keyed = elementKeyed(k);
  LoadResult r = loadBank(k, 0, text);
  k.activeBank = 0;
  k.sendPos = 1;
  k.sending = true;
  k.stopAtElementEnd = false;
  k.spaceFirst = keyed;  // the element keeps its wait
  if (!keyed) k.waitTicks = 1;
  return r;
}

LoadResult startMessage(KeyerState& k, const MessageStart& m) {
  k.callInsertPos = static_cast<std::int16_t>(std::clamp(m.callInsertPos, 0, int{kMaxMessageCharacters}));
  k.loopCount = 0;
  const LoadResult r = startMessage(k, m.text);
  k.abortOnType = m.abortOnType;
  return r;
}

LoadResult replaceMessage(KeyerState& k, std::string_view text, int callInsertPos) {
  if (k.callInsertPos != 0)
    k.callInsertPos = static_cast<std::int16_t>(std::clamp(callInsertPos, 0, int{kMaxMessageCharacters}));
  return loadBank(k, 0, text);
}

bool stopOnTyping(KeyerState& k) {
  if (!k.abortOnType) return false;
  stopSending(k);
  k.abortOnType = false;
  return true;
}

void stopSending(KeyerState& k) {
  if (elementKeyed(k)) {
    k.stopAtElementEnd = true;
    return;
  }
  stopAndReset(k);
}

void stopSendingNow(KeyerState& k) { stopAndReset(k); }

void holdElements(KeyerState& k, bool held) { k.elementsHeld = held; }

void startTune(KeyerState& k) {
  holdAtStart(k);
  k.tuning = true;
}

void pauseSending(KeyerState& k) {
  if (!k.sending) return;
  // An element still keyed at a slot's start (left over from a cancel, or from before the ring
  // started) ends whole first.
  if (atSlotStart(k) && !elementKeyed(k)) {
    becomeIdle(k);
  } else {
    k.pauseRequested = true;
  }
}

void resumeSending(KeyerState& k) {
  k.pauseRequested = false;
  k.sending = true;
  if (k.pttUsed) raisePtt(k);
}

namespace {

int ringSlot(int slot) { return slot < 1 || slot > kBankCharacters ? 1 : slot; }
int nextRingSlot(int slot) { return slot >= kBankCharacters ? 1 : slot + 1; }
int slotStart(int slot) { return (ringSlot(slot) - 1) * kSlotSize + 1; }

// The key up (the side tone with it); PTT as it is under PTT control, down otherwise.
void keyUpForTyping(KeyerState& k) {
  keyLine(k, false);
  if (!k.pttUsed) k.portValue = 0;
}

}  // namespace

void startTyping(KeyerState& k) { holdAtStart(k); }

bool typeableInRing(const KeyerState& k, std::uint8_t ch) {
  const ElementSlot& slot = k.table.entries[ch];
  if (slot[0] == kEndOfMessage) return false;
  for (ElementCode c : slot) {
    switch (c) {
      case kEndOfCharacter: return true;
      case kElementSpace: case kDot: case kLetterSpace: case kDash: case kTriggerOn: case kTriggerOff:
      case kPttOn: case kPttOff: case kPttDelay: case kNoOperation:
        break;
      default:
        return false;
    }
  }
  return true;  // a slot of codes that fall through into the next one ("{")
}

void typeIntoSlot(KeyerState& k, int slot, std::uint8_t ch) {
  auto& bank = k.buffer.banks[0];
  const ElementSlot& codes = k.table.entries[ch];
  std::copy(codes.begin(), codes.end(), bank.begin() + slotStart(slot));
  bank[slotStart(nextRingSlot(ringSlot(slot)))] = kHold;
}

bool untypeSlot(KeyerState& k, int slot) {
  if (k.buffer.banks[0][k.sendPos] == kHold) return false;  // everything typed has gone out
  if (keyerSlot(k) == ringSlot(slot)) return false;          // the keyer is on it
  k.buffer.banks[0][slotStart(slot)] = kHold;
  return true;
}

void cancelTyping(KeyerState& k, int slot) {
  const bool keyed = elementKeyed(k);
  k.activeBank = 0;
  k.sendPos = static_cast<std::uint16_t>(slotStart(slot));
  k.stopAtElementEnd = false;
  if (keyed) {
    k.spaceFirst = true;  // the element under way ends at its length, an element space after it
    return;
  }
  keyUpForTyping(k);
}

void restartTypingAt(KeyerState& k, int slot) {
  auto& bank = k.buffer.banks[0];
  bank.fill(kEndOfMessage);
  bank[slotStart(slot)] = kHold;
  k.callInsertPos = 0;
  k.activeBank = 0;
  k.sendPos = static_cast<std::uint16_t>(slotStart(slot));
  k.waitTicks = 1;
  k.sending = true;
}

void endTyping(KeyerState& k, int slot, bool keepSending) {
  k.progressShown = false;
  if (keepSending) {
    auto& bank = k.buffer.banks[0];
    const int end = slotStart(slot);
    bank[end + 1] = kEndOfMessage;
    if (k.pttUsed) k.pttHoldCount = keyerTiming(k).pttHoldTicks;
    bank[end] = k.pttUsed ? kPttHold : kEndOfMessage;
    return;
  }
  k.buffer.banks[0].fill(kEndOfMessage);
  stopSending(k);
}

int keyerSlot(const KeyerState& k) {
  int slot = k.sendPos / kSlotSize + 1;
  while (slot > kBankCharacters) slot -= kBankCharacters;
  return slot < 1 ? 1 : slot;
}

void updateCallInMessage(KeyerState& k, std::string_view callText) {
  if (k.callInsertPos <= 0) return;
  for (int i = 0; i < 10; ++i) {
    const int slot = k.callInsertPos + i;
    if (slot > kMaxMessageCharacters) break;
    char c = i < static_cast<int>(callText.size()) ? callText[i] : ' ';
    if (c == ' ') c = '%';
    copySlot(k, 0, slot, static_cast<unsigned char>(c));
  }
}

void updateCallInMessage(KeyerState& k, const QsoRecord& qso) {
  updateCallInMessage(k, std::string_view(qso.call.data(), qso.call.size()));
}

void tick(KeyerState& k) {
  ++k.tickCount;
  if (k.triggerPulseTicks > 0 && --k.triggerPulseTicks == 0)
    k.portValue &= static_cast<std::uint8_t>(~kTriggerLine);
  if (k.waitTicks > 0 && --k.waitTicks > 0) return;
  const KeyerTiming& timing = keyerTiming(k);
  if (k.stopAtElementEnd) {
    stopAndReset(k);
    return;
  }
  if (k.spaceFirst) {
    k.spaceFirst = false;
    keyLine(k, false);
    k.waitTicks = timing.spaceTicks;
    return;
  }
  for (int guard = 0; guard < kMaxCodesPerTick && k.sending; ++guard) {
    if (k.pauseRequested && atSlotStart(k)) {
      becomeIdle(k);
      return;
    }
    auto& bank = k.buffer.banks[k.activeBank];
    const ElementCode code = bank[k.sendPos];
    const bool keys = code == kDot || code == kDash || (code == kHold && k.tuning);
    if (keys && k.elementsHeld && !(k.portValue & kKeyLine)) return;  // at this element again
    if (keys) {
      if (const std::int32_t lead = pttLeadWait(k, timing); lead > 0) {
        k.waitTicks = lead;  // this element again once PTT has been up long enough
        return;
      }
    }
    std::int32_t wait = 0;
    bool stay = false;
    switch (code) {
      case kElementSpace:
        keyLine(k, false);
        wait = timing.spaceTicks;
        k.paddleReady = false;
        break;
      case kDot:
        keyLine(k, true);
        wait = timing.dotTicks;
        break;
      case kLetterSpace:
        keyLine(k, false);
        wait = timing.letterSpaceTicks;
        break;
      case kDash:
        keyLine(k, true);
        wait = timing.dashTicks;
        break;
      case kTriggerOn:
        k.toneOn = k.sideTone;
        k.portValue |= kTriggerLine;
        k.triggerPulseTicks = std::max(1, timing.triggerTicks);
        wait = k.triggerPulseTicks;
        break;
      case kTriggerOff:
        k.triggerPulseTicks = 0;
        k.portValue &= static_cast<std::uint8_t>(~kTriggerLine);
        k.toneOn = false;
        wait = timing.spaceTicks;
        break;
      case kEndOfCharacter:
        k.sendPos = static_cast<std::uint16_t>((k.sendPos / kSlotSize + 1) * kSlotSize);
        break;
      case kPttOn:
        raisePtt(k);
        break;
      case kPttOff:
        k.portValue &= static_cast<std::uint8_t>(~kPttLine);
        break;
      case kPttDelay:
        wait = timing.pttDelayTicks;
        break;
      case kPttHold:
        stay = true;
        if (k.pttHoldCount > 0) {
          --k.pttHoldCount;
        } else {
          becomeIdle(k);
          k.paddleWritePos = 1;
          k.paddleReady = true;
          k.sendPos = 1;
        }
        break;
      case kPaddleEnd:
        k.paddleReady = true;
        stay = true;
        if (k.charGapTicks > 0) {
          --k.charGapTicks;
        } else {
          captureCharacter(k);
          if (k.pttUsed) {
            // PTT stays up for the hold; a character sent during it starts again at position 2,
            // after the stream's PTT lead code, so every capture holds that one character and a
            // long over never runs the stream round the bank.
            k.pttHoldCount = timing.pttHoldTicks;
            bank[1] = kPttDelay;
            bank[2] = kPttHold;
            k.sendPos = 2;
            k.paddleWritePos = 2;
          } else {
            becomeIdle(k);
            k.sendPos = 1;
            k.paddleWritePos = 1;
          }
        }
        break;
      case kVoiceStart:
        ++k.voiceStarts;
        wait = timing.voiceStartTicks;
        break;
      case kVoiceSettle:
        wait = timing.voiceSettleTicks;
        break;
      case kVoiceWait:
        stay = k.voicePlaying;
        break;
      case kHold:
        if (k.tuning) k.portValue |= kKeyLine;  // the tune carrier: no side tone
        stay = true;
        break;
      case kLoopCount:
        ++k.loopCount;
        if (k.loopCount >= k.cqMax) becomeIdle(k);
        k.sendPos = 0;
        break;
      case kLoopCountVaried:
        ++k.loopCount;
        if (k.loopCount >= k.cqMax) {
          becomeIdle(k);
          k.activeBank = 0;
          k.paddleWritePos = 1;
          k.paddleReady = true;
        } else if (k.loopCount > 4) {
          k.activeBank = static_cast<std::uint8_t>(nextRandom(k) % 3);
        }
        k.sendPos = 0;
        break;
      case kVoiceLoopWait:
        wait = timing.voiceLoopTicks;
        break;
      case kCqLoopWait:
        wait = timing.cqLoopTicks;
        break;
      case kSkipToAfterCall:
        // Without a call sign in the message, the skip only ends the character.
        if (k.callInsertPos > 0) {
          k.sendPos = static_cast<std::uint16_t>(
              std::min(k.callInsertPos + 9, kBankCharacters - 1) * kSlotSize);
        } else {
          k.sendPos = static_cast<std::uint16_t>((k.sendPos / kSlotSize + 1) * kSlotSize);
        }
        break;
      case kEndOfMessage:
        becomeIdle(k);
        k.sendPos = 0;
        k.paddleWritePos = 1;
        k.paddleReady = true;
        break;
      default:
        break;
    }
    if (stay) return;
    ++k.sendPos;
    if (k.sendPos > kBankPositions) k.sendPos = 1;
    if (k.callInsertPos != 0 && k.sendPos >= (k.callInsertPos + 10) * kSlotSize)
      k.callInsertPos = 0;
    if (wait > 0) {
      k.waitTicks = wait;
      return;
    }
  }
}

namespace {

// ticksUntilChange of the stream alone (the trigger pulse aside).
std::int64_t streamTicksUntilChange(const KeyerState& k) {
  if (!k.sending) return kNoTickDue;
  if (k.waitTicks > 0) return k.waitTicks;
  const ElementCode code = k.buffer.banks[k.activeBank][k.sendPos];
  if (k.elementsHeld && (code == kDot || code == kDash || (code == kHold && k.tuning)))
    return keyerTiming(k).pollTicks;
  switch (code) {
    case kPttHold:
      return std::int64_t{k.pttHoldCount} + 1;
    case kPaddleEnd:
      return k.paddleReady ? std::int64_t{k.charGapTicks} + 1 : 1;
    case kVoiceWait:
      return k.voicePlaying ? keyerTiming(k).pollTicks : 1;
    case kHold:
      return k.tuning && !(k.portValue & kKeyLine) ? 1 : keyerTiming(k).pollTicks;
    default:
      return 1;
  }
}

}  // namespace

std::int64_t ticksUntilChange(const KeyerState& k) {
  const std::int64_t stream = streamTicksUntilChange(k);
  return k.triggerPulseTicks > 0 ? std::min<std::int64_t>(stream, k.triggerPulseTicks) : stream;
}

namespace {

// m ticks during which, as ticksUntilChange() said, nothing but counters move.
void quietTicks(KeyerState& k, std::int64_t m) {
  if (m <= 0) return;
  k.tickCount += static_cast<std::uint64_t>(m);
  if (k.triggerPulseTicks > 0)
    k.triggerPulseTicks -= static_cast<std::int32_t>(std::min<std::int64_t>(m, k.triggerPulseTicks - 1));
  if (k.waitTicks > 0) {
    const std::int64_t used = std::min<std::int64_t>(m, k.waitTicks);
    k.waitTicks -= static_cast<std::int32_t>(used);
    m -= used;
    if (m <= 0 || !k.sending) return;
  }
  if (!k.sending) return;
  switch (k.buffer.banks[k.activeBank][k.sendPos]) {
    case kPttHold:
      k.pttHoldCount -= static_cast<std::int32_t>(std::min<std::int64_t>(m, k.pttHoldCount));
      break;
    case kPaddleEnd:
      k.charGapTicks = static_cast<std::int16_t>(
          k.charGapTicks - std::min<std::int64_t>(m, k.charGapTicks));
      break;
    default:
      break;
  }
}

}  // namespace

void advanceTicks(KeyerState& k, std::int64_t n) {
  while (n > 0) {
    const std::int64_t due = ticksUntilChange(k);
    if (due > n) {
      quietTicks(k, n);
      return;
    }
    quietTicks(k, due - 1);
    tick(k);
    n -= due;
  }
}

}  // namespace tarn
