// The configuration line syntax, shared by tarn and TXTLOG.
//
// A configuration file is a sequence of keyword lines. One line is at most 255 bytes (the rest is
// dropped). A line starting with ";" is a comment; otherwise everything from the first ";" on is
// removed, blanks left before it included in the value. The keyword runs up to the first space or
// TAB and is upper-cased (ASCII letters only); the value is what follows the first run of blanks
// after it, inner and trailing blanks kept. A line starting with a blank has an empty keyword.
//
// The value forms below are the ways settings read a value. They are pure: no file, no state.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

inline constexpr std::size_t kConfigLineMax = 255;
inline constexpr int kBandNames = 13;  // point-table band names, band indices 0..12

struct ConfigLine {
  std::string keyword;  // upper-cased ASCII; empty when the line starts with a blank
  std::string value;    // case as typed; comment removed; blanks kept
};

// Splits a file's bytes into lines (CR LF, LF or CR end a line); each line is cut to 255 bytes.
// A last line without a line end counts too.
std::vector<std::string> splitConfigLines(std::string_view text);

// One line by the syntax above; nullopt for a comment line and for an empty line.
std::optional<ConfigLine> parseConfigLine(std::string_view line);

// --help and --version among a program's arguments, for tarn and TXTLOG alike: taken before anything
// else, and no switch of either program begins with "--".
enum class ProgramInfo : unsigned char { kNone, kHelp, kVersion };
ProgramInfo programInfoAsked(std::span<const std::string> args);

// ASCII letters to upper case, other bytes (Shift-JIS included) unchanged.
std::string upperAscii(std::string_view text);

// "integer in a range": optional leading blanks, an optional sign, digits and nothing else, within
// lo..hi. Anything else (a blank before a comment included) gives nullopt: the setting stays.
std::optional<int> rangeInteger(std::string_view value, int lo, int hi);

// "integer": read like rangeInteger without a range; an unreadable value is 0.
int plainInteger(std::string_view value);

// "real": a decimal number with or without a fraction; nullopt when unreadable.
std::optional<double> realNumber(std::string_view value);

// "starts with ON": the first two characters of the upper-cased value are "ON".
bool startsWithOn(std::string_view upperValue);

// A file name setting: cut to `capacity`, then `extension` (".DAT") appended when it holds no ".".
std::string withDefaultExtension(std::string_view name, std::string_view extension,
                                 std::size_t capacity);

// The band index of a point-table band name, compared on its first three characters
// ("1.9" 0, "3.5" 1, "7" 2 ... "120" 9, "240" 10, "560" 11, "10G" 12); -1 for no band.
int pointTableBand(std::string_view name);

}  // namespace tarn
