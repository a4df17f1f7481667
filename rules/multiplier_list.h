// The contest's multiplier list and the per-band multiplier bookkeeping.
//
// MultiplierTable: entries 0..1500; entry 0 is "???" (an exchange that is no multiplier), entries
// 1..multiplierCount the list in file order (open list: sorted), the entry after the last one "***".
// At most 1499 real entries. The prefecture buckets 1..50 index the entries by the prefecture number
// of their code (NON-AJA mode: all in bucket 1); within a bucket the nodes keep file order. Codes are
// kept cut to 6 characters, so a longer code is listed but can never be matched.
// The per-band tables cover bands 0..12 only; nothing is ever written for a WARC band (13..15).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/qso_record.h"

namespace tarn {

inline constexpr int kMultiplierTableSize = 1501;  // indices 0..1500
inline constexpr int kMaxMultipliers = 1499;       // real entries; 1500 is the last place for "***"
inline constexpr int kPrefectureCount = 50;        // bucket / prefecture numbers 1..50
inline constexpr int kVariantBands = 10;           // variantWorked: bands 0..9
inline constexpr int kVariantIndexCount = 65;      // variantWorked: indices 0..64
inline constexpr std::size_t kMultiplierNameWidth = 20;
inline constexpr std::size_t kMultiplierCodeWidth = 6;

struct MultiplierEntry {
  std::string name;                              // Shift-JIS, up to 20 bytes; in the open list the key
  std::array<std::uint8_t, kBandTableSize> worked{};
};

struct BucketNode {
  std::string code;      // cut to 6 characters
  std::int16_t index = 0;
  bool longCode = false; // the file's code was longer than 6: listed, but never matched
};

// The look-up's index of the bucket codes: a bucket and one of its codes packed into one number (the
// code's up to 6 bytes, its length, the bucket), in an open-addressing table; each names the first
// entry of the bucket in file order with that code. Long codes, never matched, are not in it. The
// loader builds it with the buckets.
struct BucketCodeIndex {
  struct Slot {
    std::uint64_t key = 0;   // 0: free
    std::int16_t index = 0;
  };
  std::vector<Slot> slots;   // size a power of two, at most half full
};

struct MultiplierList {
  std::vector<MultiplierEntry> table = std::vector<MultiplierEntry>(kMultiplierTableSize);
  int multiplierCount = 0;
  std::array<std::vector<BucketNode>, kPrefectureCount + 1> buckets;   // [1..50]; [0] stays empty
  BucketCodeIndex codes;      // the buckets' codes for the look-up
  bool nonAja = false;        // NON-AJA mode: arbitrary codes, all in bucket 1
  bool openList = false;      // UNDEFMULTI: no file, keys are added in sorted order by the look-up
  bool freeExchange = false;  // exchange field accepts every letter and half-width katakana
  int entriesRefused = 0;     // open list: keys not added because the table was full
  // Per-band bookkeeping, cleared by resetMultiplierTables.
  std::array<std::uint32_t, kBandTableSize> bandMultCount{};
  std::array<std::array<std::uint8_t, kPrefectureCount + 1>, kBandTableSize> prefWorked{};
  std::array<std::array<std::uint8_t, kVariantIndexCount>, kVariantBands> variantWorked{};
};

// What loading the list file found; messages are the lines shown on the start-up screen.
struct MultiplierLoadReport {
  int entriesTaken = 0;
  int linesOverLimit = 0;         // entry lines after the 1499th, not taken
  int linesWithoutBucket = 0;     // taken into the table but linked into no bucket
  bool endLineFound = false;
  std::vector<std::string> messages;   // Shift-JIS / ASCII lines, e.g. " 1345 AJA data read"
};

// Loads the list from the file's bytes (Shift-JIS; text in UTF-8 is taken to Shift-JIS first).
// freeExchange keeps what the command line set and is switched on for NON-AJA.
MultiplierLoadReport loadMultiplierList(MultiplierList& list, std::string_view fileBytes);
// The open list (UNDEFMULTI): no file; keys are added in sorted order by the look-up, every exchange
// is free.
MultiplierLoadReport openMultiplierList(MultiplierList& list);
// The list from bytes already in Shift-JIS; used by the loader and tests.
MultiplierLoadReport parseMultiplierList(MultiplierList& list, std::string_view content);
// "<file> が読めません" (Shift-JIS), with the reason when one is given: shown when the list file
// cannot be read; the program then ends.
std::string unreadableListMessage(const std::string& fileName, const std::string& reason = "");

// Clears every worked flag of entries 0..1500, bandMultCount, prefWorked and variantWorked.
void resetMultiplierTables(MultiplierList& list);

// Open list: the index of key, inserting it in byte order when new (shifting the entries after it).
// Returns 0 when the key is new and the table is full (counted in entriesRefused); the look-up then
// takes the QSO as valid without a multiplier.
int findOrInsertOpenEntry(MultiplierList& list, std::string_view key);

// The entry of the first node of the bucket (1..50) in file order whose code is `code` and not a long
// one; 0 when there is none (a code of more than 6 characters never matches).
int findBucketCode(const MultiplierList& list, int bucket, std::string_view code);

// The name of an entry ("" outside 0..1500).
std::string_view multiplierName(const MultiplierList& list, int index);
// The worked flag of an entry on a band (false outside the tables).
bool multiplierWorked(const MultiplierList& list, Band band, int index);

// Prefecture number of a code: the number formed by its first two characters, 0 when not a number.
int prefectureDigits(std::string_view text);
// Prefecture names (Shift-JIS), "" for 0 and 48..50 and outside 0..50.
std::string_view prefectureName(int number);
std::string_view prefectureEnglishName(int number);
// Hokkaido subprefecture names (Shift-JIS) for 101..114, "" otherwise.
std::string_view subprefectureName(int number);

}  // namespace tarn
