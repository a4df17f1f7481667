// Morse element codes and the table that compiles every character into a slot of 16 codes.
//
// The keyer plays a stream of one-byte element codes. Every character code (0..255) owns a slot of
// 16 codes in the ElementTable; loading a message copies slots, so the player never looks at text.
// A slot always ends in `kEndOfCharacter`, `kEndOfMessage` or a control code that never falls
// through; an entry that was never set is 16 x kEndOfMessage, so a character without a sign ends the
// message where it stands.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

using ElementCode = std::uint8_t;

inline constexpr ElementCode kElementSpace = 0x00;       // key off, tone off, wait spaceTicks
inline constexpr ElementCode kDot = 0x01;                // key on, wait dotTicks
inline constexpr ElementCode kLetterSpace = 0x02;        // key off, wait letterSpaceTicks
inline constexpr ElementCode kDash = 0x03;               // key on, wait dashTicks
inline constexpr ElementCode kTriggerOn = 0x04;          // trigger line on, wait 100 ticks (30 ms)
inline constexpr ElementCode kTriggerOff = 0x05;         // trigger line off, wait spaceTicks
inline constexpr ElementCode kEndOfCharacter = 0x09;     // jump to the next slot
inline constexpr ElementCode kPttOn = 0x10;
inline constexpr ElementCode kNoOperation = 0x14;        // does nothing (line break of keyboard sending)
inline constexpr ElementCode kPttOff = 0x1F;
inline constexpr ElementCode kPttDelay = 0x55;           // wait the PTT lead time
inline constexpr ElementCode kPttHold = 0xA2;            // count the PTT hold down, then PTT off and stop
inline constexpr ElementCode kPaddleEnd = 0xAA;          // end of the paddle stream
inline constexpr ElementCode kVoiceStart = 0xB0;         // start voice message 0, wait 100 ticks
inline constexpr ElementCode kVoiceSettle = 0xB1;        // wait 20 ticks
inline constexpr ElementCode kVoiceWait = 0xB2;          // stay while the voice message plays
inline constexpr ElementCode kHold = 0xBB;               // stay (a keyboard-sending slot not yet typed)
inline constexpr ElementCode kLoopCount = 0xC1;          // count one loop, restart the bank or stop
inline constexpr ElementCode kLoopCountVaried = 0xCC;    // as kLoopCount, random bank from the sixth loop
inline constexpr ElementCode kVoiceLoopWait = 0xD1;      // wait voiceLoopTicks
inline constexpr ElementCode kCqLoopWait = 0xDD;         // wait cqLoopTicks
inline constexpr ElementCode kSkipToAfterCall = 0xEE;    // jump past the call sign (callInsertPos)
inline constexpr ElementCode kEndOfMessage = 0xFF;       // stop: key off, tone off, positions reset

inline constexpr int kSlotSize = 16;

using ElementSlot = std::array<ElementCode, kSlotSize>;

struct ElementTable {
  std::array<ElementSlot, 256> entries{};
};

// A problem found while reading the custom sign file; the line is left out and the entry keeps
// its previous codes.
struct CodeFileProblem {
  int lineNumber = 0;
  std::string reason;  // "pattern longer than 7 elements", "no character before the TAB"
};

// One Morse sign: the character and its elements ("." dot, "-" dash).
struct MorseSign {
  char character;
  std::string_view elements;
};

// The built-in signs: international Morse (ITU-R M.1677) for A-Z, 0-9 and / ? . , - =, then the
// procedure signs under a (AR), k (KN), s (SK) and ~ (BK). The sender's table is built from them and
// the paddle decoder reads them back.
std::span<const MorseSign> morseSigns();

// The built-in table: international Morse for A-Z, 0-9 and / ? . , - =, the prosigns under
// a k s ~, and the control entries (space, _, p, q, ( ) ] @ | < # % {).
ElementTable buildElementTable();

// Applies the lines of a custom sign file's contents (bytes as read; Shift-JIS, so the half-width
// middle dot is the byte 0xA5). Each line: the character, anything, a TAB, then the pattern of
// 0xA5 (dot) and "-" (dash); ";" starts a comment. A pattern of more than 7 characters does not
// fit one slot: that line is rejected and reported, the entry is left as it was.
std::vector<CodeFileProblem> applyCodeText(ElementTable& table, const std::string& bytes);

// Applies the contents of a custom sign file ("tarn.cod"): a file written in UTF-8 is taken to
// Shift-JIS first (the half-width middle dot becomes 0xA5), then applyCodeText.
std::vector<CodeFileProblem> applyCodeFile(ElementTable& table, std::string_view fileBytes);

}  // namespace tarn
