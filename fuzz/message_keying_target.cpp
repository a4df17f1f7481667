// Stored messages as any bytes, expanded for any QSO record and sent: the expansion keeps its
// capacity and a call position inside it, and after the message (or the CQ loop) and a stop the key
// and PTT lines are off.
#include <algorithm>

#include "base/qso_record.h"
#include "cw/keyer.h"
#include "cw/messages.h"
#include "fuzz/fuzz_target.h"

namespace tarn::fuzz {

void playThenStop(KeyerState& k) {
  // 60 s of keyer time at most: every message of 255 characters ends within it at any speed and
  // every loop has come round; a loop still running is stopped below.
  constexpr std::int64_t kBudgetTicks = 200'000;
  std::int64_t played = 0;
  for (int steps = 0; k.sending && played < kBudgetTicks && steps < 100'000; ++steps) {
    const std::int64_t n = std::min<std::int64_t>(ticksUntilChange(k), kBudgetTicks - played);
    advanceTicks(k, n);
    played += n;
    if (!k.sending) expect((k.portValue & (kKeyLine | kPttLine | kTriggerLine)) == 0 && !k.toneOn,
                           "an idle keyer holds every line off");
  }
  // A stop lets an element under way end (a dash at most), never more.
  stopSending(k);
  if (k.sending) advanceTicks(k, std::min<std::int64_t>(ticksUntilChange(k), keyerTiming(k).dashTicks));
  expect(!k.sending, "a stop ends sending by the end of the element under way");
  expect(k.portValue == 0 && !k.toneOn, "after a stop the key, PTT and trigger lines are off");
  advanceTicks(k, 1000);
  expect(k.portValue == 0 && !k.toneOn, "a stopped keyer stays off");
}

// Parts: a control byte and a QSO record (56 bytes), the message text, MYCALL, CITY, PROV.
void messageKeyingTarget(std::string_view input) {
  const auto part = pieces(input, 5);
  std::string head(part[0]);
  head.resize(1 + kRecordSize, ' ');
  const auto control = static_cast<unsigned char>(head[0]);
  const QsoRecord qso = decodeRecord(reinterpret_cast<const std::uint8_t*>(head.data() + 1));

  MacroContext ctx;
  ctx.myCall = std::string(part[2].substr(0, 32));
  ctx.city = std::string(part[3].substr(0, 255));
  ctx.prov = std::string(part[4].substr(0, 255));
  ctx.pttUsed = control & 1;
  ctx.oldPower = control & 2;
  ctx.contestVariant = static_cast<ContestVariant>(1 + (control >> 2) % 3);
  ctx.operatorText = [](int n, bool cw) { return (cw ? "OP" : "op") + std::to_string(n); };
  CutNumbers cut;

  const ExpandedMessage e = expandMessage(part[1], qso, cut, ctx);
  expect(e.text.size() <= kExpandedCapacity, "an expanded message keeps its capacity");
  expect(e.callInsertPos >= 0 && e.callInsertPos <= static_cast<int>(e.text.size()),
         "the call's position lies inside the message");

  KeyerState k;
  keyerInit(k, 1);
  keyerStart(k);
  k.pttUsed = ctx.pttUsed;
  k.cqMax = static_cast<std::uint8_t>(1 + (control >> 5));
  setSpeed(k, 20 + (control >> 4) * 2);
  MessageBank bank;
  setMessage(bank, 1, 1 + (control >> 5) % kMessagesPerBank, part[1]);
  setMessage(bank, 1, 1, part[1]);
  bank.cq2 = std::string(part[2].substr(0, kCqVariationCapacity));
  loadCqVariations(k, bank, ctx.pttUsed);
  if (control & 0x10)
    startCqLoop(k, bank, qso, cut, ctx, control & 0x20, control & 0x40);
  else
    sendMessage(k, bank, 1, 1 + (control >> 5) % kMessagesPerBank, qso, cut, ctx);
  playThenStop(k);
}

}  // namespace tarn::fuzz
