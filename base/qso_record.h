// The 56-byte record of one QSO, shared by the logger and the converter.
//
// The byte layout is binding for the log file and for TXTLOG: little-endian, no padding.
//   0 month u8 | 1 day u8 | 2 time i16 (hhmm) | 4 call[10] | 14 rst u8 | 15 exchange[30]
//  45 band u8 | 46 mode u8 | 47 power u8 | 48 newMulti u8 | 49 points u8 | 50 memoNo i16
//  52 serial i16 | 54 operatorNo u8 | 55 cqFlag u8
// Records are never reinterpreted from raw memory: encodeRecord/decodeRecord do every byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

inline constexpr std::size_t kRecordSize = 56;
inline constexpr std::size_t kCallWidth = 10;
inline constexpr std::size_t kExchangeWidth = 30;
inline constexpr int kBandTableSize = 13;   // per-band tables: bands 0..12
inline constexpr int kBandCount = 16;       // 13..15 are the WARC bands
inline constexpr int kModeCount = 4;

enum BandIndex : std::uint8_t {
  kBand1_9 = 0, kBand3_5, kBand7, kBand14, kBand21, kBand28, kBand50, kBand144,
  kBand430, kBand1200, kBand2400, kBand5600, kBand10G, kBand10, kBand18, kBand24
};
enum ModeIndex : std::uint8_t { kModeSsb = 0, kModeCw = 1, kModeFm = 2, kModeAm = 3 };

struct QsoRecord {
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::int16_t time = 0;                       // hour * 100 + minute
  std::array<char, kCallWidth> call{};         // blank padded; the first blank ends the call
  std::uint8_t rst = 59;
  std::array<char, kExchangeWidth> exchange{}; // blank padded, as typed
  std::uint8_t band = 0;
  std::uint8_t mode = 0;
  std::uint8_t power = 0;
  std::uint8_t newMulti = 0;
  std::uint8_t points = 0;
  std::int16_t memoNo = 0;
  std::int16_t serial = 0;
  std::uint8_t operatorNo = 0;
  std::uint8_t cqFlag = 0;

  QsoRecord() { call.fill(' '); exchange.fill(' '); }
  friend bool operator==(const QsoRecord&, const QsoRecord&) = default;
};

// A band and a mode as the logger passes them around; the record keeps their bytes (band and mode
// above), which a damaged file may hold outside the tables: bandOf/modeOf give them as they are, and
// every table look-up checks the range (bandInTable, bandIndex).
enum class Band : std::uint8_t {
  k1_9 = kBand1_9, k3_5 = kBand3_5, k7 = kBand7, k14 = kBand14, k21 = kBand21, k28 = kBand28, k50 = kBand50,
  k144 = kBand144, k430 = kBand430, k1200 = kBand1200, k2400 = kBand2400, k5600 = kBand5600, k10G = kBand10G,
  k10 = kBand10, k18 = kBand18, k24 = kBand24
};
enum class Mode : std::uint8_t { kSsb = kModeSsb, kCw = kModeCw, kFm = kModeFm, kAm = kModeAm };

constexpr Band bandOf(const QsoRecord& q) { return static_cast<Band>(q.band); }
constexpr Mode modeOf(const QsoRecord& q) { return static_cast<Mode>(q.mode); }
constexpr void setBand(QsoRecord& q, Band b) { q.band = static_cast<std::uint8_t>(b); }
constexpr void setMode(QsoRecord& q, Mode m) { q.mode = static_cast<std::uint8_t>(m); }
// The position of a band or mode in the tables (0..15, 0..3 for the bands and modes of the tables).
constexpr int bandIndex(Band b) { return static_cast<int>(b); }
constexpr int modeIndex(Mode m) { return static_cast<int>(m); }
// Bands 0..12: the per-band tables (statistics, multipliers, point tables, POWER); not the WARC bands.
constexpr bool bandInTable(Band b) { return bandIndex(b) < kBandTableSize; }
constexpr bool isWarcBand(Band b) { return bandIndex(b) >= kBandTableSize && bandIndex(b) < kBandCount; }

using RecordBytes = std::array<std::uint8_t, kRecordSize>;

RecordBytes encodeRecord(const QsoRecord& q);
QsoRecord decodeRecord(const std::uint8_t* bytes);  // reads exactly kRecordSize bytes

// Fixed-width field helpers: set cuts silently at the width and pads with blanks.
void setField(char* field, std::size_t width, std::string_view text);
template <std::size_t N> void setField(std::array<char, N>& f, std::string_view text) {
  setField(f.data(), N, text);
}
// The call up to its first blank.
std::string callText(const QsoRecord& q);
// The duplicate key of a call text: a "/" at 1-based position 5 or later cuts from there.
std::string_view dupeCallOf(std::string_view callText);
// The exchange without trailing blanks.
std::string exchangeText(const QsoRecord& q);

// Labels. Out-of-range indices give "?" so no caller reads outside a table.
std::string_view bandLabel(int band);       // "1.9", "7", "1200", "10G", "10" ...
std::string bandLabel4(int band);           // padded to four characters: "7   "
std::string_view modeLabel(int mode);       // "SSB", "CW ", "FM ", "AM "
inline std::string_view bandLabel(Band b) { return bandLabel(bandIndex(b)); }
inline std::string_view modeLabel(Mode m) { return modeLabel(modeIndex(m)); }
char powerLetter(int power, bool oldPower); // "PLMH" or, with OLDPOWER, "onfatbcdvex"
// The power as the listing and the $P macro write it: "P" .. "H", or with OLDPOWER the watts
// "001" .. "1KW".
std::string_view powerLabel(int power, bool oldPower);
int powerCount(bool oldPower);              // 4 or 11

}  // namespace tarn
