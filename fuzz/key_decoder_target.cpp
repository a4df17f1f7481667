// Terminal key bytes in pieces, with silences between them: the decoder must keep its pending bytes
// bounded, give keys only from bytes it was fed, and decode the same keys however the bytes between
// two silences were split into reads.
#include <deque>

#include "base/key_decoder.h"
#include "fuzz/fuzz_target.h"

namespace tarn::fuzz {
namespace {

// An unfinished sequence longer than this is dropped by the decoder.
constexpr std::size_t kPendingBound = 64;

bool sameKey(const KeyEvent& a, const KeyEvent& b) {
  return a.code == b.code && a.shift == b.shift && a.ctrl == b.ctrl && a.alt == b.alt &&
         a.letter == b.letter && a.text == b.text && a.capsToggle == b.capsToggle;
}

void checkState(const KeyDecoder& d) {
  expect(d.pending.size() <= kPendingBound, "the key decoder's pending bytes stay bounded");
  const int wait = msUntilTimeout(d);
  expect(awaitingMore(d) ? wait >= 1 && wait <= d.escTimeoutMs : wait == -1,
         "the wait for the next byte matches what is pending");
}

void checkKey(const KeyEvent& k) {
  expect(k.text == 0 || (k.text >= 0x80 && k.text <= 0x10FFFF && !(k.text >= 0xD800 && k.text <= 0xDFFF)),
         "a typed character is a Unicode scalar beyond ASCII");
}

// Takes every decoded key (checked) into out.
void takeAll(KeyDecoder& d, std::deque<KeyEvent>& out) {
  while (auto k = takeKey(d)) {
    checkKey(*k);
    out.push_back(*k);
  }
}

}  // namespace

// Each step is one control byte: low four bits 1..15 feed that many of the following bytes, 0 is a
// silence of ((high four bits) + 1) * 4 ms.
void keyDecoderTarget(std::string_view input) {
  KeyDecoder split;    // the bytes in the pieces the input gives
  KeyDecoder joined;   // the bytes between two silences in one read
  std::deque<KeyEvent> splitKeys, joinedKeys;
  std::string run;     // bytes fed to `split` since the last silence

  auto silence = [&](int ms) {
    feed(joined, run);
    run.clear();
    takeAll(joined, joinedKeys);
    elapsed(split, ms);
    elapsed(joined, ms);
    takeAll(split, splitKeys);
    takeAll(joined, joinedKeys);
    checkState(split);
    expect(splitKeys.size() == joinedKeys.size(), "keys do not depend on how the bytes were read");
    for (std::size_t i = 0; i < splitKeys.size(); ++i)
      expect(sameKey(splitKeys[i], joinedKeys[i]), "keys do not depend on how the bytes were read");
    splitKeys.clear();
    joinedKeys.clear();
  };

  std::size_t i = 0;
  while (i < input.size()) {
    const auto control = static_cast<unsigned char>(input[i++]);
    const std::size_t n = control & 0x0F;
    if (n == 0) {
      silence(((control >> 4) + 1) * 4);
      continue;
    }
    const std::string_view bytes = input.substr(i, n);
    i += bytes.size();
    const std::size_t before = splitKeys.size();
    const std::size_t waiting = split.pending.size();
    feed(split, bytes);
    run.append(bytes);
    takeAll(split, splitKeys);
    expect(splitKeys.size() - before <= waiting + bytes.size(), "no more keys than bytes read");
    checkState(split);
  }
  // A long silence ends whatever was waiting.
  silence(1000);
  expect(!awaitingMore(split), "a long silence leaves nothing pending");
}

}  // namespace tarn::fuzz
