// One run of the converter: settings and switches, banner, prompts, then the listing of the log.
//
// Files (each found without regard to case): the configuration file (TARN.CFG or -G), the operator
// list tarn.op, the log name + ".BIN" (56-byte QSO records), + ".MEM" (256-byte memo records) and the
// listing + ".TXT". The listing is written to an unnamed file beside it and only takes the listing's
// name once it is complete and on disk, so an old listing is never replaced by half a new one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/score_sheet.h"
#include "txtlog/converter_console.h"
#include "txtlog/romaji_kana.h"
#include "txtlog/run_settings.h"

namespace tarn {

inline constexpr std::size_t kMemoRecordSize = 256;
inline constexpr std::size_t kLogNameMax = 255;
inline constexpr int kProgressEvery = 10;

// The log name without its extension: the first "." of the file name and the three characters after
// it removed (folders in front of the name are left alone).
std::string logNameWithoutExtension(std::string_view logName);

// 30 when some record's exchange has a non-blank 10th character, else 9.
int exchangeWidthOf(std::string_view logBytes);

struct ListingInput {
  std::string_view logBytes;   // whole records are listed; trailing bytes are left out
  std::string_view memoBytes;  // the memo file (whole 256-byte records)
};
struct ListingOutput {
  std::function<void(std::string_view)> write;  // the next piece of the listing
  std::function<void()> progress;               // after every 10 records
};
// The header and one line per whole record; the number of records listed. The memo count of the
// settings is ignored: it is the number of whole records of memoBytes.
std::size_t writeListing(const RunSettings& s, const RomajiTable& romaji, const ListingInput& in,
                         const ListingOutput& out);

// The memo text of record memoNo - 1, or nullopt when memoNo is not 1..the number of memo records.
// Control bytes of the text become blanks so a memo cannot break the listing's lines.
std::optional<std::string> memoText(std::string_view memoBytes, int memoNo);
// The same as a view: into memoBytes when the text holds no control byte, else into a cleaned copy
// in scratch.
std::optional<std::string_view> memoView(std::string_view memoBytes, int memoNo, std::string& scratch);

// The claimed figures band by band and in total, as the summary sheet is filled in: columns
// right-aligned, a figure wider than its column after one blank.
std::vector<std::string> claimLines(const ScoreSheet& sheet);

// The whole run; the exit code. Throws RuntimeError on a failed read or write.
int runConverter(const std::vector<std::string>& args, ConverterConsole& console);

}  // namespace tarn
