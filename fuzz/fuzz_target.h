// The fuzz targets: one function per parser of outside input, each feeding arbitrary bytes through the
// parser and checking the properties that must hold for any input (not only that nothing crashes).
//
// A broken property throws PropertyBroken naming it. Under libFuzzer the exception ends the run as a
// crash with the input saved; the corpus test (fuzz/corpus_test.cpp) reports it as a failed case.
// Inputs that hold several parts (a file and the settings it is read with) are split at kPieceBreak.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {
struct KeyerState;
}

namespace tarn::fuzz {

struct PropertyBroken : std::logic_error {
  using std::logic_error::logic_error;
};

// Throws PropertyBroken("what") unless ok.
void expect(bool ok, const char* what);

// The separator between the parts of one input: a line "==" of its own.
inline constexpr std::string_view kPieceBreak = "\n==\n";

// The parts of an input: at most `count`, the last one taking the rest; missing parts are empty.
std::vector<std::string_view> pieces(std::string_view input, std::size_t count);

// True when text holds a C0 control byte, DEL or, read as UTF-8, a C1 control.
bool holdsControl(std::string_view utf8);
// True when Shift-JIS text holds a C0 control byte or DEL (its other bytes are characters).
bool holdsControlByte(std::string_view sjisText);

// Plays the keyer for a bounded time (it must stay within it), checks that every line is off once it
// is idle, then stops it and checks the same: no message leaves the transmitter keyed.
void playThenStop(KeyerState& k);

using TargetFunction = void (*)(std::string_view input);

struct Target {
  std::string_view name;      // also the folder of its seeds and regression inputs
  TargetFunction run;
};

// Every target, in a fixed order.
std::span<const Target> targets();

// The targets themselves.
void keyDecoderTarget(std::string_view input);
void configFileTarget(std::string_view input);
void multiplierListTarget(std::string_view input);
void codeFileTarget(std::string_view input);
void logRecordsTarget(std::string_view input);
void messageKeyingTarget(std::string_view input);
void txtlogTarget(std::string_view input);
void textGlyphsTarget(std::string_view input);
void summaryFileTarget(std::string_view input);
void callListsTarget(std::string_view input);
void serialLineTarget(std::string_view input);
void stationMessageTarget(std::string_view input);
void presenceMessageTarget(std::string_view input);

}  // namespace tarn::fuzz
