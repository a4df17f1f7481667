// The libFuzzer entry of one target, chosen when the program is built (TARN_FUZZ_TARGET).
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_target.h"

namespace {

tarn::fuzz::TargetFunction chosenTarget() {
  for (const tarn::fuzz::Target& t : tarn::fuzz::targets())
    if (t.name == TARN_FUZZ_TARGET) return t.run;
  std::fprintf(stderr, "no fuzz target %s\n", TARN_FUZZ_TARGET);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tarn::fuzz::TargetFunction run = chosenTarget();
  run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
