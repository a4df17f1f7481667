#include "cw/messages.h"

#include <algorithm>

#include "base/qso_record.h"
#include "base/sjis.h"

namespace tarn {

namespace {

const std::string kEmpty;

bool validBank(int bankNo) { return bankNo == 1 || bankNo == 2; }
bool validMessage(int n) { return n >= 1 && n <= kMessagesPerBank; }

// Messages may hold Shift-JIS: a cut never leaves half a double-byte character.
std::string cutTo(std::string_view text, std::size_t capacity) { return truncateText(text, capacity); }

void replaceAll(std::string& s, char from, char to) { std::replace(s.begin(), s.end(), from, to); }

// Replaces every "$<letter>" of text by the value, scanning left to right and never re-reading the
// text just inserted (a MYCALL holding "$M" must not loop). Returns the 0-based start of the last
// insertion, or npos when nothing was replaced. The result is cut at 255 characters.
std::size_t replaceMacro(std::string& text, char letter, const std::string& value) {
  std::size_t last = std::string::npos;
  std::size_t pos = 0;
  while (pos + 1 < text.size()) {
    if (text[pos] == '$' && text[pos + 1] == letter) {
      text.replace(pos, 2, value);
      last = pos;
      pos += value.size();
      if (text.size() > kExpandedCapacity) text = cutTo(text, kExpandedCapacity);
    } else {
      ++pos;
    }
  }
  return last;
}

// "1" -> ONE, "9" -> NINE, "0" -> ZERO, one after the other, as the own-exchange macros do.
std::string exchangeDigits(std::string text, const CutNumbers& cut) {
  replaceAll(text, '1', cut.one);
  replaceAll(text, '9', cut.nine);
  replaceAll(text, '0', cut.zero);
  return text;
}

// The keyer learns where the call stands with the text: loading moves it back with a speed prefix
// and forgets a call that the bank cut off.
void startExpanded(KeyerState& k, const ExpandedMessage& e, bool abortOnType = false) {
  startMessage(k, MessageStart{e.text, e.callInsertPos, abortOnType});
}

}  // namespace

const std::string& messageText(const MessageBank& bank, int bankNo, int n) {
  if (!validBank(bankNo) || !validMessage(n)) return kEmpty;
  return bank.messages[bankNo - 1][n - 1];
}

void setMessage(MessageBank& bank, int bankNo, int n, std::string_view text) {
  if (!validBank(bankNo) || !validMessage(n)) return;
  bank.messages[bankNo - 1][n - 1] = cutTo(text, kBankMessageCapacity);
}

void setVoiceLabel(MessageBank& bank, int bankNo, int n, std::string_view value) {
  if (!validBank(bankNo) || !validMessage(n)) return;
  // Labels may be Shift-JIS: a double-byte character is never cut in half.
  std::string label = truncateText(value.substr(0, value.find(' ')), kVoiceLabelChars);
  label.resize(kVoiceLabelChars, ' ');
  bank.voiceLabels[bankNo - 1][n - 1] = label;
}

std::string cutDigits(std::string_view digits, const CutNumbers& cut) {
  std::string out;
  for (char c : digits) out += c == '0' ? cut.zero : c == '1' ? cut.one : c == '9' ? cut.nine : c;
  return out;
}

std::string cutSerialText(int serial, const CutNumbers& cut) {
  std::string s = std::to_string(serial);
  replaceAll(s, '9', cut.nine);
  replaceAll(s, '1', cut.one);
  replaceAll(s, '0', cut.zero);
  if (serial >= 1 && serial <= 9) s = std::string(2, cut.zero) + s;
  else if (serial >= 10 && serial <= 99) s = std::string(1, cut.zero) + s;
  return s;
}

std::string powerWattsText(int power, const CutNumbers& cut) {
  if (power < 0 || power >= powerCount(true)) return {};
  std::string out;
  for (char c : powerLabel(power, true)) out += c == '0' ? cut.zero : c == '1' ? cut.one : c;
  return out;
}

std::string cutReportText(const CutNumbers& cut) { return std::string("5") + cut.nine + cut.nine; }

bool hasSpeedPrefix(std::string_view text) { return text.size() >= 3 && text[0] == '>'; }

std::string withoutPttCodes(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '(' && c != ')') out += c;
  return out;
}

std::string callMacroText(const QsoRecord& qso) {
  std::string s(qso.call.begin(), qso.call.end());
  replaceAll(s, ' ', '%');
  return s;
}

ExpandedMessage expandMessage(std::string_view text, const QsoRecord& qso, const CutNumbers& cut,
                              const MacroContext& ctx) {
  std::string s = cutTo(text, kExpandedCapacity);
  if (ctx.pttUsed) {
    // A speed prefix (">" and two digits) stays in front so that loading the bank still finds it.
    // PTT codes of the message's own are left out: the wrapping alone raises and drops PTT.
    std::size_t keep = hasSpeedPrefix(s) ? 3 : 0;
    s = s.substr(0, keep) + "(" + withoutPttCodes(s.substr(keep)) + ")";
    if (s.size() > kExpandedCapacity) s = cutTo(s, kExpandedCapacity);
  }

  std::string power = powerWattsText(qso.power, cut);
  std::string powerP = ctx.oldPower ? power
                       : qso.power < powerCount(false) ? std::string(powerLabel(qso.power, false))
                                        : std::string();
  bool provForQ = usesPrefectureNumbers(ctx.contestVariant, qso.band);
  bool cw = qso.mode == kModeCw;
  std::string op = ctx.operatorText ? ctx.operatorText(qso.operatorNo, cw) : std::string();

  replaceMacro(s, 'W', power);
  replaceMacro(s, 'P', powerP);
  replaceMacro(s, 'S', cutSerialText(qso.serial, cut));
  replaceMacro(s, 'R', cutReportText(cut));
  replaceMacro(s, 'Q', exchangeDigits(provForQ ? ctx.prov : ctx.city, cut));
  replaceMacro(s, 'V', exchangeDigits(ctx.prov, cut));
  replaceMacro(s, 'M', ctx.myCall);
  replaceMacro(s, 'O', op);
  std::size_t call = replaceMacro(s, 'C', callMacroText(qso));

  ExpandedMessage out;
  out.text = std::move(s);
  // A call cut away by the 255-character limit is not in the message any more.
  if (call != std::string::npos && call < out.text.size()) out.callInsertPos = static_cast<int>(call) + 1;
  return out;
}

void toggleBank(MessageBank& bank, bool phoneWithVoice) {
  int& b = phoneWithVoice ? bank.voiceBank : bank.currentBank;
  b = b == 1 ? 2 : 1;
}

std::string labelText(const MessageBank& bank, bool phoneWithVoice, int key) {
  if (!validMessage(key)) return std::string(kVoiceLabelChars, ' ');
  std::string label = phoneWithVoice ? (validBank(bank.voiceBank) ? bank.voiceLabels[bank.voiceBank - 1][key - 1] : kEmpty)
                                     : messageText(bank, bank.currentBank, key);
  label = truncateText(label, kVoiceLabelChars);
  label.resize(kVoiceLabelChars, ' ');
  return label;
}

bool sendMessage(KeyerState& k, const MessageBank& bank, int bankNo, int n, const QsoRecord& qso,
                 const CutNumbers& cut, const MacroContext& ctx) {
  const std::string& text = messageText(bank, bankNo, n);
  if (text.empty()) return false;
  ExpandedMessage e = expandMessage(text, qso, cut, ctx);
  startExpanded(k, e);
  return true;
}

CqLoopKind cqLoopKindFor(const QsoRecord& qso, bool voicePresent) {
  if (qso.mode == kModeCw) return CqLoopKind::kCw;
  return voicePresent ? CqLoopKind::kVoice : CqLoopKind::kTrigger;
}

bool startCqLoop(KeyerState& k, const MessageBank& bank, const QsoRecord& qso, const CutNumbers& cut,
                 const MacroContext& ctx, bool voicePresent, bool abortOnType) {
  switch (cqLoopKindFor(qso, voicePresent)) {
    case CqLoopKind::kCw: {
      const std::string& cq = messageText(bank, 1, 1);
      if (cq.empty()) return false;
      ExpandedMessage e = expandMessage(cq, qso, cut, ctx);
      // The loop mark goes after the message even when the expansion filled the bank.
      std::size_t room = kMaxMessageCharacters + (e.text.rfind(">", 0) == 0 ? 3 : 0) - 1;
      if (e.text.size() > room) e.text.resize(room);
      e.text += '@';
      startExpanded(k, e, abortOnType);
      break;
    }
    case CqLoopKind::kVoice:
      startMessage(k, MessageStart{"<", 0, abortOnType});
      break;
    case CqLoopKind::kTrigger:
      startMessage(k, MessageStart{"]|", 0, abortOnType});
      break;
  }
  return true;
}

std::string cqVariationText(std::string_view cq, bool pttUsed) {
  std::string text = cutTo(cq, kCqVariationCapacity);
  // Banks 1 and 2 are loaded once, at start-up, and play inside the CQ loop at its speed: a speed
  // prefix would set the working speed at start-up, so it is left out.
  if (hasSpeedPrefix(text)) text.erase(0, 3);
  if (pttUsed) text = "(" + withoutPttCodes(text) + ")";
  return text + "@";
}

void loadCqVariations(KeyerState& k, const MessageBank& bank, bool pttUsed) {
  loadBank(k, 1, cqVariationText(bank.cq2, pttUsed));
  loadBank(k, 2, cqVariationText(bank.cq3, pttUsed));
}

}  // namespace tarn
