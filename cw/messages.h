// Stored CW messages, their $ macros, the CQ loops and the function-key label line.
//
// Two banks (A = 1, B = 2) of eight messages of up to 100 characters each. Message 1 of bank A is
// the CQ message of the CQ loop whatever bank is selected; message 2 of bank A goes out on TAB for
// a new station, message 8 of bank A for a duplicate. CQ2 and CQ3 (up to 70 characters) are the two
// alternative CQ texts the CW CQ loop picks at random from its sixth transmission on; they live in
// send-buffer banks 1 and 2 of the keyer. Two voice banks of eight 7-character labels name the
// recorded voice messages in the phone modes.
//
// Texts are bytes (Shift-JIS); every assignment cuts at the capacity. Case is kept: "a", "k", "s"
// and "~" are procedure signs, other lower-case letters have no Morse sign.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cw/keyer.h"
#include "base/contest_variant.h"

namespace tarn {

struct QsoRecord;

inline constexpr int kMessagesPerBank = 8;
inline constexpr std::size_t kBankMessageCapacity = 100;       // Fn_A, Fn_B, edited messages
inline constexpr std::size_t kCqVariationCapacity = 70;    // CQ2, CQ3
inline constexpr std::size_t kVoiceLabelChars = 7;         // VFn_A, VFn_B
inline constexpr std::size_t kExpandedCapacity = 255;      // an expanded message

// The characters sent for the digits 0, 1 and 9 in cut numbers (ZERO, ONE, NINE).
struct CutNumbers {
  char zero = 'O';
  char one = 'A';
  char nine = 'N';
};

struct MessageBank {
  // messages[bank - 1][n - 1], bank 1 = A, 2 = B, n = 1..8.
  std::array<std::array<std::string, kMessagesPerBank>, 2> messages{};
  std::string cq2;                 // CQ2, sent from keyer bank 1
  std::string cq3;                 // CQ3, sent from keyer bank 2
  // voiceLabels[bank - 1][n - 1]: exactly 7 characters, blank padded (default seven spaces).
  std::array<std::array<std::string, kMessagesPerBank>, 2> voiceLabels{};
  int currentBank = 1;             // the CW bank F1..F8 send and SHIFT f1..f8 edit
  int voiceBank = 1;               // the voice bank F1..F8 play in the phone modes
  CutNumbers cut;

  MessageBank() {
    for (auto& b : voiceLabels) b.fill(std::string(kVoiceLabelChars, ' '));
  }
};

// Text of message n (1..8) of bank (1..2); empty for numbers out of range.
const std::string& messageText(const MessageBank& bank, int bankNo, int n);
// Stores message n of bank, cut to 100 characters; out-of-range numbers change nothing.
void setMessage(MessageBank& bank, int bankNo, int n, std::string_view text);
// Stores voice label n of a voice bank: the first word of the value, cut/padded to 7 characters.
void setVoiceLabel(MessageBank& bank, int bankNo, int n, std::string_view value);

// What the macros read besides the QSO on the entry line.
struct MacroContext {
  std::string myCall;             // MYCALL ($M)
  std::string city;               // CITY ($Q)
  std::string prov;               // PROV / ZONE ($V, and $Q in contest variants 2 and 3)
  bool oldPower = false;          // OLDPOWER: $P sends watts like $W
  bool pttUsed = false;           // PTT control on: the message is wrapped in "(" ... ")"
  ContestVariant contestVariant = ContestVariant::kNormal;
  // The operator text of the QSO for $O: (operatorNo, cw) -> the list's CW or phone text.
  // Empty function: $O inserts nothing.
  std::function<std::string(int operatorNo, bool cw)> operatorText;
};

struct ExpandedMessage {
  std::string text;               // at most 255 characters
  // 1-based character position (= send-buffer slot) where the 10-character call of the last
  // replaced $C begins; 0 when the message carries no call.
  int callInsertPos = 0;
};

// The message with PTT wrapping and every macro replaced, in the order $W $P $S $R $Q $V $M $O $C.
ExpandedMessage expandMessage(std::string_view text, const QsoRecord& qso, const CutNumbers& cut,
                              const MacroContext& ctx);

// The single macro texts, exposed for keyboard sending and the tests.
std::string cutDigits(std::string_view digits, const CutNumbers& cut);  // 0/1/9 -> ZERO/ONE/NINE
std::string cutSerialText(int serial, const CutNumbers& cut);               // $S
std::string powerWattsText(int power, const CutNumbers& cut);            // $W
std::string cutReportText(const CutNumbers& cut);                           // $R
std::string callMacroText(const QsoRecord& qso);                         // $C: 10 chars, blanks "%"
// A text that starts with ">" and two more characters (the speed prefix load bank reads).
bool hasSpeedPrefix(std::string_view text);
// The text without "(" and ")", the PTT codes (a message wrapped in PTT keeps only the wrapping).
std::string withoutPttCodes(std::string_view text);

// "f": toggles voiceBank in the phone modes with the voice driver present, else currentBank.
void toggleBank(MessageBank& bank, bool phoneWithVoice);

// The 7-character label of function key 1..8 on the label line: the start of that message of
// currentBank, or with phoneWithVoice the voice label of voiceBank; blank padded.
std::string labelText(const MessageBank& bank, bool phoneWithVoice, int key);

// ---- Sending: every operation works on the keyer state as the keyer thread's lock holds it. ----

// send message: message n of bank expanded for the QSO and started on the keyer (bank 0); the
// keyer learns where the call sign stands so a call corrected on the entry line goes out corrected.
// Nothing is sent for an empty message or numbers out of range (false).
bool sendMessage(KeyerState& k, const MessageBank& bank, int bankNo, int n, const QsoRecord& qso,
                 const CutNumbers& cut, const MacroContext& ctx);

// Which of the three CQ loops runs.
enum class CqLoopKind : std::uint8_t {
  kCw,            // the CQ message of bank A + "@", random CQ/CQ2/CQ3 from the sixth transmission
  kVoice,         // phone with the voice player: voice message 0, wait LOOP, repeat
  kTrigger,       // phone without it: a 30 ms trigger pulse for an external voice keyer, wait VLOOP
};
// The loop the QSO's mode and the voice player choose.
CqLoopKind cqLoopKindFor(const QsoRecord& qso, bool voicePresent);

// start CQ loop ("z": abortOnType off; CTRL Z: on): loopCount 0, the pause of the loop computed
// from LOOP or VLOOP, and the loop's text started. Returns false when the CW CQ message is empty.
bool startCqLoop(KeyerState& k, const MessageBank& bank, const QsoRecord& qso, const CutNumbers& cut,
                 const MacroContext& ctx, bool voicePresent, bool abortOnType);

// The CQ2 and CQ3 texts as send-buffer banks 1 and 2 hold them: "CQ2@", or "(CQ2)@" with PTT control;
// a speed prefix is left out (the loop plays them at its own speed) and so are PTT codes of their own.
std::string cqVariationText(std::string_view cq, bool pttUsed);
// Loads send-buffer banks 1 and 2 with CQ2 and CQ3 (done once, after the configuration file).
void loadCqVariations(KeyerState& k, const MessageBank& bank, bool pttUsed);

}  // namespace tarn

// The keyer-facing operations (send message, the three CQ loops) and the screen operations (draw
// labels, edit message, choose and edit message) are added to this header as the keyer and window
// modules they build on land.
