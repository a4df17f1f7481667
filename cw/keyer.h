// The Morse keyer: a pure state machine advanced one 300 us tick at a time.
//
// Everything the station sends (stored messages, the CQ loop, keyboard sending, the paddle, trigger
// pulses for an external voice keyer) is a stream of element codes in the SendBuffer; tick() plays
// that stream. The state machine touches no device: it sets `portValue` (bit 0 key, bit 3 PTT,
// bit 7 trigger) and `toneOn`, and counts `voiceStarts`; the real-time driver (device/ticker.h)
// writes those to the key port, the side tone and the voice player after each tick, and feeds
// `voicePlaying` back. Tests drive tick() in virtual time.
//
//            start message / paddle element
//   idle ------------------------------------> sending --- end of message ---> idle
//    ^                                           |  |
//    |      stop sending (ESC) / break-in        |  +-- loop count (CQMAX reached) --> idle
//    +-------------------------------------------+  +-- paddle end: gap, capture --> idle
//    |                                           |  +-- PTT hold counted down --> idle
//    |   resume (PTT lead time again)            |
//    +---- paused <-- pause: at the end of the --+
//                     character being sent
//
// Whenever the keyer becomes idle or pauses, every line (key, PTT, trigger) goes off. With PTT
// control (`pttUsed`) no element is keyed until PTT has been up for its lead time: an element that
// finds PTT down raises it and waits the lead time first, whatever code or key dropped it. No element
// is ever cut short by a stop (it ends at its length, then every line goes off), and PTT never goes
// off under a keyed element. The trigger pulse ("x") and the trigger code share one timing and change
// the trigger line alone.
//
// Timing: a code that waits n ticks occupies exactly n ticks (the tick that ends a wait plays the
// next code), and codes that take no time (jumps, PTT on/off, codes that do nothing) are played in
// the same tick as the code that follows them. So "A" at 35 WPM keys 114 ticks on, 114 off, 342 on,
// 342 off.
//
// Positions are 1-based: bank positions 1..2560, character i of a loaded text in positions
// (i - 1) * 16 + 1 .. i * 16. Index 0 of every bank is unused.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cw/element_table.h"

namespace tarn {

struct QsoRecord;

inline constexpr int kBankCount = 3;
inline constexpr int kBankPositions = 2560;
inline constexpr int kBankCharacters = kBankPositions / kSlotSize;  // 160 slots
// A loaded text keeps room for its end code inside the bank: at most 159 characters.
inline constexpr int kMaxMessageCharacters = kBankCharacters - 1;

inline constexpr std::uint8_t kKeyLine = 0x01;
inline constexpr std::uint8_t kPttLine = 0x08;
inline constexpr std::uint8_t kTriggerLine = 0x80;

struct SendBuffer {
  std::array<std::array<ElementCode, kBankPositions + 1>, kBankCount> banks{};
};

// The values every tick count is derived from (the keyer's settings as the operator set them).
struct KeyerTimingSource {
  std::uint8_t wpm = 30;            // WPM, 1..60
  std::uint8_t weight = 50;         // WEIGHT in percent, 0..99 (50 = standard)
  std::uint16_t tickMicros = 300;   // the tick
  double loopSeconds = 2.0;         // LOOP: the CQ loop's pause
  double voiceLoopSeconds = 8.0;    // VLOOP: the external voice keyer's loop pause
  std::uint16_t pttDelayMs = 200;   // PTTDELAY: PTT lead time (0 counts as 1)
  std::uint16_t pttHoldMs = 200;    // PTTHOLD: PTT hold time after the paddle (0 counts as 1)
  bool operator==(const KeyerTimingSource&) const = default;
};

// The fixed waits, in microseconds.
inline constexpr int kTriggerPulseMicros = 30'000;  // trigger on: an external voice keyer's start
inline constexpr int kVoiceStartMicros = 30'000;    // voice start: the recording is asked for
inline constexpr int kVoiceSettleMicros = 6'000;    // voice settle: the player reports playing
inline constexpr int kStartupWaitMicros = 30'000;   // the keyer's first wait after it is set up
inline constexpr int kPollMicros = 16'500;  // the paddle poll (about 60 Hz); the look at hold codes

// Every tick count the keyer plays, derived in one place (deriveTiming) from KeyerTimingSource.
struct KeyerTiming {
  KeyerTimingSource from;           // the source values these counts were derived from
  std::int32_t dotTicks = 0;
  std::int32_t dashTicks = 0;       // 3 dots
  std::int32_t spaceTicks = 0;      // element space
  std::int32_t letterSpaceTicks = 0;  // 3 element spaces
  std::int32_t charGapTicks = 0;    // 1.5 dots of silence end a paddle character
  std::int32_t pttDelayTicks = 0;
  std::int32_t pttHoldTicks = 0;
  std::int32_t cqLoopTicks = 0;
  std::int32_t voiceLoopTicks = 0;
  std::int32_t triggerTicks = 0;
  std::int32_t voiceStartTicks = 0;
  std::int32_t voiceSettleTicks = 0;
  std::int32_t startupWaitTicks = 0;
  std::int32_t pollTicks = 0;
};

// One Morse unit is 1200 ms / wpm; a dot is 2 x weight % of two units and the element space the
// rest (each truncated to whole ticks); dash and letter space are three of them. Milliseconds and
// seconds become trunc(time / tickMicros) ticks.
KeyerTiming deriveTiming(const KeyerTimingSource& source);

// The keyer's state. Only the keyer (this file) and the paddle (cw/paddle.h) write it, through the
// commands below; the rest of the program reads it and calls them (under KeyerControl::withKeyer).
struct KeyerState {
  ElementTable table{};
  SendBuffer buffer{};

  // The source values: set them with the setters below (setSpeed, setWeight, setLoopSeconds, ...).
  // Whatever changes them, the tick counts are derived again before they are next used.
  KeyerTimingSource source{};
  // The derived tick counts: read them through keyerTiming(), never here.
  mutable KeyerTiming timingCache = deriveTiming(KeyerTimingSource{});

  bool sending = false;
  std::uint8_t activeBank = 0;
  std::uint16_t sendPos = 1;
  std::int32_t waitTicks = 100;
  std::uint16_t paddleWritePos = 1;
  bool paddleReady = true;
  std::int16_t charGapTicks = 0;
  std::int32_t pttHoldCount = 0;
  bool pttUsed = false;
  std::uint64_t pttUpTick = 0;     // tickCount when the PTT line last went up (raisePtt)
  bool pauseRequested = false;     // pause at the end of the character being sent
  std::uint32_t breakIns = 0;      // paddle break-ins so far (keyboard sending follows them)
  bool stopAtElementEnd = false;   // a stop came while an element was keyed: it ends first
  bool spaceFirst = false;         // a message started under a keyed element: its end, a space, then it
  bool elementsHeld = false;       // no new element starts (a lone ESC may be on its way)
  bool tuning = false;             // Tune: the key line held down until a stop
  std::int32_t triggerPulseTicks = 0;  // the trigger pulse's ticks still to go (0: no pulse)
  bool sideTone = true;
  std::uint8_t dotCode = kDot;
  std::uint8_t dashCode = kDash;
  std::uint8_t loopCount = 0;
  std::uint8_t cqMax = 15;
  std::int16_t callInsertPos = 0;  // slot (1-based) of the call sign in bank 0; 0 = none
  bool progressShown = false;      // the main thread shows each character sent (keyboard sending)
  bool abortOnType = false;
  bool paddleCapture = false;
  std::array<std::uint8_t, 17> captureBuffer{};  // index 1..16; [1] == 0xFF means empty

  // Outputs of the state machine, applied to the devices by the driver.
  std::uint8_t portValue = 0;     // key port: bit 0 key, bit 3 PTT, bit 7 trigger
  bool toneOn = false;            // side tone sounding
  std::uint32_t voiceStarts = 0;  // incremented by the voice start code: play voice message 0
  // Input: the voice player reports a message playing (set by the driver before each tick).
  bool voicePlaying = false;

  std::uint64_t tickCount = 0;    // ticks played since keyer start
  std::uint32_t randomState = 0x2545F491u;
};

// The tick counts for the source values as they are now (derived again when a source changed).
const KeyerTiming& keyerTiming(const KeyerState& k);

// What loading a text did: characters left out because the bank was full.
struct LoadResult {
  int droppedCharacters = 0;
};

// keyer init: the built-in element table, abort on type off, random generator seeded (from the clock
// when seed is 0), waitTicks 100. The program then applies "tarn.cod" to k.table (applyCodeFile).
void keyerInit(KeyerState& k, std::uint32_t seed = 0);
// The custom sign file ("tarn.cod") applied to the keyer's table (applyCodeFile); its problems.
std::vector<CodeFileProblem> applySignFile(KeyerState& k, std::string_view fileBytes);
// keyer start: defaults (weight 50, LOOP 2.0 s, VLOOP 8.0 s, side tone on, 30 WPM), lines off,
// idle, paddle positions reset, capture empty.
void keyerStart(KeyerState& k);
// keyer stop: sending off, every line off, tone off.
void keyerStop(KeyerState& k);

// set speed: ignored when w is 0 or above 60.
void setSpeed(KeyerState& k, int w);
inline int keyerSpeed(const KeyerState& k) { return k.source.wpm; }
// Weight in percent, 0..99 (others are ignored); takes effect with the next element.
void setWeight(KeyerState& k, int percent);
inline int keyerWeight(const KeyerState& k) { return k.source.weight; }
// LOOP and VLOOP in seconds (negative or not a number: ignored).
void setLoopSeconds(KeyerState& k, double seconds);
void setVoiceLoopSeconds(KeyerState& k, double seconds);
// speed up / speed down: false when the speed stays (60 and 1). The caller redraws the status line.
bool speedUp(KeyerState& k);
bool speedDown(KeyerState& k);
// set PTT delay / hold: 0 counts as 1 ms; ticks = trunc(ms * 1000 / tickMicros).
void setPttDelay(KeyerState& k, int ms);
void setPttHold(KeyerState& k, int ms);
// Returns the new side-tone flag; the caller shows "ST" or two blanks.
bool toggleSideTone(KeyerState& k);
void setSideTone(KeyerState& k, bool on);
// PTT control (PTTDELAY set): every element waits for PTT's lead time.
void setPttControl(KeyerState& k, bool on);
// CQMAX: the loops a CQ loop sends, 1..255.
void setCqMax(KeyerState& k, int loops);
// The main thread is told of each character that goes out (keyboard sending's window).
void setProgressShown(KeyerState& k, bool shown);
// The driver's report: a voice message is playing.
void setVoicePlaying(KeyerState& k, bool playing);
// Inverts the PTT line (bit 3). PTT never goes off under a keyed element: the key line (and the
// side tone) go off with it.
void togglePtt(KeyerState& k);
// The PTT line up (the other lines as they are); the lead time counts from now when it was down.
void raisePtt(KeyerState& k);
// Writes the whole key port: PTT only when on, all lines off when off.
void setPttLine(KeyerState& k, bool on);
// The trigger pulse of an external voice keyer ("x"): the trigger line up for kTriggerPulseMicros,
// the key and PTT lines as they are. A pulse under way starts again.
void pulseTrigger(KeyerState& k);

// load bank: a leading ">NN" sets the speed (0 or above 60 leaves it) and is removed, moving a
// callInsertPos of bank 0 back by 3; each character's slot is copied in and the end code follows.
// A text of more than 159 characters is cut (the end code must stay inside the bank).
LoadResult loadBank(KeyerState& k, int bank, std::string_view text);
// start message: load bank 0, play it from position 1 at the next tick (the call sign's place and
// abort on type as they are). Started while an element of another message is keyed, it waits for
// that element's end and an element space.
LoadResult startMessage(KeyerState& k, std::string_view text);
// A message as the program starts it: where its call sign stands and whether typing stops it.
struct MessageStart {
  std::string_view text;
  int callInsertPos = 0;     // slot (1-based) of the call sign in text; 0 = none
  bool abortOnType = false;  // a call character typed stops it (CTRL Z)
};
// The message started: the call sign's place set before the text is loaded (loading moves it back
// past a speed prefix and forgets a call the bank cut off), the loop count from 0.
LoadResult startMessage(KeyerState& k, const MessageStart& m);
// The message being sent takes `text` in place from where the keyer is; a call sign still ahead of
// the keyer takes its place in the new text.
LoadResult replaceMessage(KeyerState& k, std::string_view text, int callInsertPos);
// Typing a call character: a message started with abortOnType stops (true), once.
bool stopOnTyping(KeyerState& k);
// stop sending: every line off, tone off, positions reset. An element keyed now is never cut short:
// the stop takes effect when it ends (isSending stays true until then).
void stopSending(KeyerState& k);
// The same at once, element or not (a failed device, the way out).
void stopSendingNow(KeyerState& k);
// While held, no new element starts: the keyer waits at the next dot or dash (the element under way
// ends as usual). The main thread holds them while a lone ESC may be on its way.
void holdElements(KeyerState& k, bool held);
// Tune: sending stops and the key line goes down until the next stop; under PTT control PTT goes up
// first and the key waits its lead time, as every element does.
void startTune(KeyerState& k);
// Pause (keyboard sending): the character being sent is finished, then sending stops with every
// line off and the position kept; at once when the keyer is between characters.
void pauseSending(KeyerState& k);
// Resume after a pause: sending goes on from the kept position; with PTT control PTT goes up and
// the next element waits its lead time.
void resumeSending(KeyerState& k);
// ---- Keyboard sending: bank 0 as a ring of 160 character slots (1..160, slot 160 wraps to 1) ----
// The typist writes into one slot after another; the first position of the slot not yet typed holds
// the hold code, so the keyer waits there (key up).

// Starts the ring: bank 0 empty, the keyer waiting at slot 1, sending on, the call sign forgotten;
// under PTT control PTT goes up.
void startTyping(KeyerState& k);
// Whether a character can go into the ring: it has a sign, and no code of it takes the keyer
// elsewhere (loop, jump and hold codes never go in).
bool typeableInRing(const KeyerState& k, std::uint8_t ch);
// The codes of ch into `slot`, the hold code into the slot after it.
void typeIntoSlot(KeyerState& k, int slot, std::uint8_t ch);
// Takes back what was typed into `slot` (it holds again); false when the keyer has started it or
// has sent everything typed.
bool untypeSlot(KeyerState& k, int slot);
// Cancel: the keyer goes to `slot` (where the next character will be typed); an element keyed now
// ends at its length with an element space after it, otherwise the key goes up at once;
// under PTT control PTT stays as it is. Sending or paused, as it was.
void cancelTyping(KeyerState& k, int slot);
// After a paddle break-in: the ring starts again at `slot`, bank 0 empty behind it.
void restartTypingAt(KeyerState& k, int slot);
// Leaving keyboard sending, `slot` the one that would be typed next. keepSending: what is typed goes
// out, then the keyer becomes idle (under PTT control after the PTT hold); otherwise it stops now
// (an element under way ends first). The main thread is no longer told of each character.
void endTyping(KeyerState& k, int slot, bool keepSending);
// The keyer's current slot (1..160).
int keyerSlot(const KeyerState& k);

// update call in message: rewrites the 10 call-sign slots at callInsertPos with `callText`
// (padded or cut to 10 characters, blanks sent as "%"). Nothing when callInsertPos is 0.
void updateCallInMessage(KeyerState& k, std::string_view callText);
void updateCallInMessage(KeyerState& k, const QsoRecord& qso);
// The keyer plays a CQ loop: the bank being sent repeats (one of its characters counts a loop).
bool cqLoopRunning(const KeyerState& k);

// One 300 us tick of the keyer.
void tick(KeyerState& k);

// The number of ticks from now until the next tick that can change anything (at least 1), or
// kNoTickDue while nothing plays. Codes that stay and poll the outside (hold, voice wait) report
// the poll interval (KeyerTiming::pollTicks) so the driver looks again soon.
inline constexpr std::int64_t kNoTickDue = INT64_MAX;
std::int64_t ticksUntilChange(const KeyerState& k);
// Plays n ticks: the same as n calls of tick(), without looping over the quiet ones.
void advanceTicks(KeyerState& k, std::int64_t n);

}  // namespace tarn
