// The converter's run settings: defaults, command-line switches, the configuration keywords it reads
// and the operator list.
//
// Switches are found anywhere in the arguments (a switch counts when its letters occur in the
// upper-cased arguments joined with blanks) and are applied before and after the configuration file,
// so a switch wins over a keyword that touches the same setting. The log name is the last argument
// without a "-" in it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/contest_variant.h"
#include "base/operator_list.h"

namespace tarn {

inline constexpr std::size_t kConfigNameMax = 12;
inline constexpr std::size_t kSendNrMax = 22;
inline constexpr std::size_t kCityMax = 25;
inline constexpr std::size_t kOwnNumberMax = 10;
inline constexpr int kLocalEntries = 30;
inline constexpr std::size_t kLocalEntryWidth = 6;

struct RunSettings {
  std::string logName;
  std::string configFileName = "TARN.CFG";  // empty: no configuration file is read
  bool romaji = false;        // -RK
  bool ownPositionOnly = false;  // -PO: not the other positions' QSOs of a station
  std::string positionName;   // NETNAME: this position's name in a station (empty: not known)
  bool powerLetters = true;   // cleared by -NP, -NC, -X
  bool sixD = false;          // -6D
  bool fd = false;            // -FD
  int cut = 1;
  int lcut = 1;
  int tail = 0;
  int ltail = 0;
  bool jarl = false;
  bool oldPower = false;
  int pxMulti = 0;            // 0 off, 1 NORMAL, 2 WPX
  bool modeRule = false;      // MODE: CW and phone apart in the duplicate rule (a station's log)
  bool countHigh = false;     // COUNTHIGH: a CW and phone pair keeps the higher points (a station's log)
  std::string sendNr;         // SENDNR template of the sent exchange
  std::string city;           // CITY, for $Q
  std::string prov;           // PROV, for $V (and $Q on the prefecture bands)
  std::array<std::string, kLocalEntries> localList;
  std::string ownNumber;      // asked when SENDNR is empty
  std::string ownPrefecture;  // asked (Hokkaido) or the first two characters of the own number
  int exchangeWidth = 9;      // 9 narrow, 30 wide
  OperatorTable operators;
  int memoCount = 0;
  // The submitted logs written beside the listing, and what they need.
  bool jarlLog = false;       // -EJ: LOGNAME.JRL
  bool cabrilloLog = false;   // -EC: LOGNAME.CBR
  bool adifLog = false;       // -EA: LOGNAME.ADI
  bool adxLog = false;        // -EX: LOGNAME.ADX
  std::string summaryFileName = "TARN.SUM";  // -S<name>
  std::optional<int> year;    // -Y<year>: the year of the log's first QSO
  int utcOffsetMinutes = 9 * 60;  // -TZ<hours>: the station clock's offset from UTC
  std::string switchError;    // a -Y or -TZ value that cannot be read, said before any question
};

// What --help prints: the command, the switches, the files.
std::string_view txtlogUsage();
inline constexpr std::string_view kTxtlogVersion = "TXTLOG version 4.1b";

// The arguments after the program's own path, joined as the switches are looked for.
std::string switchText(const std::vector<std::string>& args);

// Applies -RK, -NP, -NC, -6D, -FD, -X<digit>, -G<name>, and -EJ, -EC, -EA, -EX, -S<name>, -Y<year>,
// -TZ<offset> of the submitted logs.
void applySwitches(RunSettings& s, const std::vector<std::string>& args);

// The last argument without a "-" in it, as typed; empty when there is none.
std::string logNameFromArguments(const std::vector<std::string>& args);

// Applies one configuration line (keyword upper-cased, value as read) the converter knows.
void applyConverterKeyword(RunSettings& s, std::string_view keyword, std::string_view value);

// Reads a configuration file's bytes line by line and applies the converter's keywords.
void readConverterConfiguration(RunSettings& s, std::string_view fileBytes);

// Fills the local list from a LOCAL value: split at ",", parts cut to 6, parts after the 30th on entry 30.
void setLocalList(std::array<std::string, kLocalEntries>& list, std::string_view value);

// The contest variant of the switches: -6D, else -FD, else the normal contest.
ContestVariant contestVariant(const RunSettings& s);

}  // namespace tarn
