// tarn.cod as any bytes: every slot of the element table still ends the character or the message, and
// a message sent with the changed table leaves the key and PTT lines off.
#include <algorithm>

#include "cw/element_table.h"
#include "cw/keyer.h"
#include "fuzz/fuzz_target.h"

namespace tarn::fuzz {
namespace {

// Codes after which the player never runs on into the next slot's bytes.
bool endsSlot(ElementCode c) {
  switch (c) {
    case kEndOfCharacter: case kEndOfMessage: case kLoopCount: case kLoopCountVaried:
    case kSkipToAfterCall: case kHold: case kPttHold: case kPaddleEnd:
      return true;
    default:
      return false;
  }
}

}  // namespace

void codeFileTarget(std::string_view input) {
  KeyerState k;
  keyerInit(k, 1);
  keyerStart(k);
  const auto problems = applyCodeFile(k.table, input);
  int lastLine = 0;
  for (const CodeFileProblem& p : problems) {
    expect(p.lineNumber > lastLine, "problems are reported once per line, in file order");
    expect(!p.reason.empty(), "a problem says what it is");
    lastLine = p.lineNumber;
  }
  for (const ElementSlot& slot : k.table.entries)
    expect(std::any_of(slot.begin(), slot.end(), endsSlot) ||
               std::all_of(slot.begin(), slot.end(), [](ElementCode c) { return c == kNoOperation; }),
           "every slot ends its character or the message, or does nothing");
  // Every character the file may have changed, sent as one message.
  std::string text;
  for (int c = 0x20; c < 0x100 && text.size() < kMaxMessageCharacters; ++c)
    if (input.find(static_cast<char>(c)) != std::string_view::npos) text.push_back(static_cast<char>(c));
  k.pttUsed = !input.empty() && (static_cast<unsigned char>(input[0]) & 1);
  setSpeed(k, 60);
  startMessage(k, text);
  playThenStop(k);
}

}  // namespace tarn::fuzz
