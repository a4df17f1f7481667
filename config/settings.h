// The settings of the configuration file: one table row per keyword, one Settings struct with the values.
//
// Every setting is called by its keyword (WPM, SAVE, SERIAL ...). The table gives, for each keyword, its
// value form, its range, its default and the subsystem that acts on it; the reader of tarn.cfg
// (config/config_file.h), the defaults and their tests are driven by it. Settings only holds values:
// the modules that act on them (keyer, messages, rules, serial line, voice) read them from here after
// the file is read, and again after the command line has overridden some.
//
// Texts are Shift-JIS bytes, cut silently at the capacity the table gives.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/qso_record.h"

namespace tarn {

inline constexpr int kMessageCount = 8;      // messages per bank
inline constexpr std::size_t kMessageCapacity = 100;
inline constexpr std::size_t kCqCapacity = 70;
inline constexpr std::size_t kVoiceLabelWidth = 7;
inline constexpr int kLocalCount = 30;
inline constexpr std::size_t kLocalWidth = 6;
inline constexpr int kCharPointCount = 43;   // characters '0' (30h) .. 'Z' (5Ah)
inline constexpr std::size_t kFileNameCapacity = 25;

enum class SerialMode : std::uint8_t { kOff = 0, kAll = 1, kBand = 2 };

struct Settings {
  // Own station and messages.
  std::string myCall;                                             // MYCALL, up to 32
  std::string city;                                               // CITY, up to 255
  std::string prov;                                               // PROV and ZONE, up to 255
  std::array<std::array<std::string, kMessageCount>, 2> messages; // F1_A..F8_B, [bank][n-1], case kept
  std::string cq2, cq3;                                           // CQ2, CQ3, up to 70, case kept
  std::array<std::array<std::string, kMessageCount>, 2> voiceLabels;  // VF1_A..VF8_B, 7 characters

  // Keyer.
  int wpm = 35;                 // WPM 1..60
  int fixWpm = 20;              // FIXWPM 1..60
  int weight = 50;              // WEIGHT 1..99
  bool tone = true;             // TONE: "OFF" off, anything else on
  bool reverse = false;         // REVERSE: each "ON..." line swaps dot and dash once more
  bool pttControl = false;      // set by the presence of PTTDELAY
  int pttDelay = 200;           // PTTDELAY ms (1 or more sets it)
  int pttHold = 200;            // PTTHOLD ms (1 or more sets it)
  double loop = 2.0;            // LOOP s
  double vloop = 8.0;           // VLOOP s
  int cqMax = 15;               // CQMAX 1..255
  char zero = 'O', one = 'A', nine = 'N';  // ZERO, ONE, NINE: cut-number characters

  // Voice, serial line, files.
  bool sound = false;           // SOUND: look for the voice player
  int baud = 4;                 // BAUD as speed code 0..9 (110 ... 38400); 4 = 1200
  bool retCrLf = false;         // RETCODE "CRLF"
  int save = 10;                // SAVE 1..255
  std::string bak;              // BAK: backup folder, "/" appended; from the environment first
  std::string dat = "ACAG.DAT"; // DAT
  std::string spc = "TARN.SPC"; // SPC
  std::string sub = "TARN.SUB"; // SUB
  int start = 21;               // START hour

  // Logging and scoring.
  SerialMode serial = SerialMode::kOff;  // SERIAL "ALL" / "BAND"
  int serialStart = 1;                   // SERIALSTART
  bool warc = false;                     // WARC
  bool undefMulti = false;               // UNDEFMULTI (also set by PXMULTI)
  int pxMulti = 0;                       // PXMULTI rule: 0 off, 1 "NORMAL", 2 "WPX"
  bool unlistedMulti = false;            // UNLISTEDMULTI
  bool countHigh = false;                // COUNTHIGH
  bool jarl = false;                     // JARL
  bool oldPower = false;                 // OLDPOWER
  std::array<std::uint8_t, kBandTableSize> power{};     // POWER: code per band
  std::array<bool, kBandTableSize> bandInUse{};         // POWER "-" clears a band
  std::array<std::array<std::uint8_t, 4>, kBandTableSize> pt{};   // PT/XPT: first point table
  std::array<std::array<std::uint8_t, 4>, kBandTableSize> lpt{};  // LPT/XLPT: second point table
  std::array<std::string, kLocalCount> local;           // LOCAL entries 1..30, up to 6 characters
  int localCount = 0;                                   // entries the LOCAL lines filled
  int locMin = 4;                                       // LOCMIN 0..30
  bool alphaPt = false;                                 // ALPHAPT given
  std::array<std::uint8_t, kCharPointCount> charPoints{};  // ALPHAPT points for '0'..'Z'
  int cut = 1, lcut = 1, tail = 0, ltail = 0;           // CUT, LCUT, TAIL, LTAIL
  bool mulckOff = false;                                // MULCK "OFF": multiplier check off
  bool lmulckOff = false;                               // LMULCK "OFF": local multiplier check off
  bool mode = false;                                    // MODE: duplicates separate CW and phone

  // Devices of this host.
  std::string keyPort = "none";  // KEYPORT: none, parport:DEV, serial:DEV, record:PATH
  std::string paddle = "none";   // PADDLE: none, serial:DEV
  std::string comPort;           // COMPORT: tty path, empty for none
  bool audio = true;             // AUDIO ON/OFF
  std::string voiceDir;          // VOICEDIR: folder of 00.wav .. 18.wav
  std::string rig = "none";      // RIG: none, hamlib:MODEL:DEVICE[:BAUD], rigctld:HOST:PORT

  // The station network: the positions of one station sharing the log through a broker.
  std::string net = "none";      // NET: none, mqtt://HOST[:PORT], mqtts://HOST[:PORT]
  std::string netCa;             // NETCA: the CA certificate for mqtts://
  std::string netName;           // NETNAME: this position, 1-8 letters and digits (upper-cased)
  std::string netGroup;          // NETGROUP: the station; empty for MYCALL
  std::string netUser;           // NETUSER: the broker's login name, case kept
  std::string netPassFile;       // NETPASSFILE: the file holding the broker's password
  bool netLock = false;          // NETLOCK ON/OFF: one transmitter for the station

  // Filled by the end-of-file step: the texts of send-buffer banks 1 and 2 ("CQ2@" or "(CQ2)@").
  std::string cqBank1, cqBank2;

  Settings();
};

// The value forms of the table.
enum class ValueForm : std::uint8_t {
  kRangeInteger,  // integer in lo..hi; anything else leaves the setting
  kInteger,       // integer; unreadable is 0
  kReal,          // decimal number; unreadable leaves the setting
  kWord,          // the whole upper-cased value compared with fixed words
  kStartsWithOn,  // first two characters "ON"
  kText,          // the value, cut to `hi` bytes
  kFileName,      // text up to 25 with a default extension
  kFirstChar,     // the first character of the value
  kPowerLetters,  // one letter per band
  kPointRow,      // PT/LPT/XPT/XLPT + band name
  kList,          // LOCAL: comma-separated
  kPairs,         // ALPHAPT: character and digit pairs
  kMessage,       // Fn_A/Fn_B/VFn_A/VFn_B/CQ2/CQ3: case kept
  kDevice,        // a device description (KEYPORT, PADDLE, COMPORT, VOICEDIR)
};

struct SettingRow {
  std::string_view keyword;       // as matched (a prefix for the point tables, LOCAL and ALPHAPT)
  ValueForm form;
  int lo, hi;                     // range, or capacity for texts
  std::string_view defaultText;   // the default as the operator would write it
  std::string_view usedBy;        // the subsystem that acts on it
  bool prefix;                    // matches keywords that begin with `keyword`
  bool keepsCase;                 // the value is used as typed (messages, paths, device names)
  // Applies one line's value (upper-cased unless the form keeps case); `keyword` is the whole keyword.
  void (*apply)(Settings&, std::string_view keyword, std::string_view value);
};

// Every keyword of tarn.cfg, in the order the reader tests them.
std::span<const SettingRow> settingsTable();

// Whether the row matches the upper-cased keyword (whole, or as a prefix for prefix rows).
bool settingMatches(const SettingRow& setting, std::string_view upperKeyword);
// The first row that matches; nullptr when none.
const SettingRow* findSetting(std::string_view upperKeyword);

// The power code of a POWER letter, -1 for "-" (code 3, band not in use), -2 for no letter of the table.
int powerCodeOfLetter(char letter);

// The first point table entry for band and mode (modes 0..3); 0 outside the tables.
int pointTableEntry(const Settings& s, int band, int mode, bool second = false);

}  // namespace tarn
