// Decoding one key from the bytes the terminal sends for it (goal: at most 5 us a key), for each
// form the decoder reads, and the whole way through the keyboard (CAPS, pending queue) as well.
#include "base/key_decoder.h"
#include "device/scripted_keys.h"
#include "screen/keyboard.h"

#include <benchmark/benchmark.h>

#include <string>

namespace tarn {
namespace {

void decodeOne(benchmark::State& state, const std::string& bytes) {
  KeyDecoder decoder;
  for (auto _ : state) {
    feed(decoder, bytes);
    auto key = takeKey(decoder);
    benchmark::DoNotOptimize(key);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Letter(benchmark::State& state) { decodeOne(state, "a"); }
void BM_LegacyShiftF10(benchmark::State& state) { decodeOne(state, "\x1b[21;2~"); }
void BM_Ss3F1(benchmark::State& state) { decodeOne(state, "\x1bOP"); }
void BM_ModifyOtherKeysShiftEnter(benchmark::State& state) { decodeOne(state, "\x1b[27;2;13~"); }
void BM_KittyCtrlShiftL(benchmark::State& state) { decodeOne(state, "\x1b[108;6u"); }
void BM_KittyShiftedKey(benchmark::State& state) { decodeOne(state, "\x1b[59:43;2u"); }
void BM_AltLetterGrph(benchmark::State& state) { decodeOne(state, "\x1bw"); }
void BM_Kanji(benchmark::State& state) { decodeOne(state, "\xe6\x97\xa5"); }

// A lone ESC: its bytes and the timeout that makes it a key.
void BM_LoneEsc(benchmark::State& state) {
  KeyDecoder decoder;
  for (auto _ : state) {
    feed(decoder, "\x1b");
    elapsed(decoder, decoder.escTimeoutMs);
    auto key = takeKey(decoder);
    benchmark::DoNotOptimize(key);
  }
}

// Through the Keyboard: the decoded key taken by readKey with the program's CAPS applied.
void BM_KeyboardReadKitty(benchmark::State& state) {
  ScriptedKeys keys;
  Keyboard keyboard{&keys};
  KeyDecoder decoder;
  for (auto _ : state) {
    feed(decoder, "\x1b[97;2u");
    keys.push(*takeKey(decoder));
    benchmark::DoNotOptimize(readKey(keyboard));
  }
}

BENCHMARK(BM_Letter);
BENCHMARK(BM_LegacyShiftF10);
BENCHMARK(BM_Ss3F1);
BENCHMARK(BM_ModifyOtherKeysShiftEnter);
BENCHMARK(BM_KittyCtrlShiftL);
BENCHMARK(BM_KittyShiftedKey);
BENCHMARK(BM_AltLetterGrph);
BENCHMARK(BM_Kanji);
BENCHMARK(BM_LoneEsc);
BENCHMARK(BM_KeyboardReadKitty);

}  // namespace
}  // namespace tarn

BENCHMARK_MAIN();
