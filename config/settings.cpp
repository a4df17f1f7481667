#include "config/settings.h"

#include <algorithm>

#include "base/config_line.h"
#include "base/sjis.h"

namespace tarn {
namespace {

using V = std::string_view;

std::string cut(V text, std::size_t capacity) { return truncateText(text, capacity); }

void setRange(int& field, V value, int lo, int hi) {
  if (auto n = rangeInteger(value, lo, hi)) field = *n;
}

std::string replaceAll(std::string text, V from, V to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Message keywords: Fn_A / Fn_B (n 1..8), VFn_A / VFn_B.
int messageBank(char c) { return c == 'A' ? 0 : c == 'B' ? 1 : -1; }
bool isMessageKeyword(V k) {
  return k.size() == 4 && k[0] == 'F' && k[1] >= '1' && k[1] <= '8' && k[2] == '_' && messageBank(k[3]) >= 0;
}
bool isVoiceKeyword(V k) {
  return k.size() == 5 && k[0] == 'V' && k[1] == 'F' && k[2] >= '1' && k[2] <= '8' && k[3] == '_' &&
         messageBank(k[4]) >= 0;
}

void pointRow(Settings& s, V keyword, V value, std::size_t prefixLength, bool second, bool twoDigits) {
  int band = pointTableBand(keyword.substr(prefixLength));
  if (band < 0) return;
  auto& row = second ? s.lpt[band] : s.pt[band];
  for (std::size_t i = 0; i < 4; ++i) {
    std::size_t width = twoDigits ? 2 : 1;
    if ((i + 1) * width > value.size()) break;  // a short value leaves the rest of the row
    int n = plainInteger(value.substr(i * width, width));
    row[i] = static_cast<std::uint8_t>(std::clamp(n, 0, 99));
  }
}

// The rows. apply receives the whole keyword and the value (upper-cased unless keepsCase).
const SettingRow kTable[] = {
    {"VF?_A/VF?_B", ValueForm::kMessage, 0, 7, "7 blanks", "messages, voice", false, true,
     [](Settings& s, V k, V v) {
       std::string label(v.substr(0, std::min(v.find_first_of(" \t"), kVoiceLabelWidth)));
       label.resize(kVoiceLabelWidth, ' ');
       s.voiceLabels[messageBank(k[4])][k[2] - '1'] = label;
     }},
    {"!", ValueForm::kText, 0, 255, "", "start-up display line", true, true, nullptr},
    {"F?_A/F?_B", ValueForm::kMessage, 0, 100, "", "messages", false, true,
     [](Settings& s, V k, V v) { s.messages[messageBank(k[3])][k[1] - '1'] = cut(v, kMessageCapacity); }},
    {"CQ2", ValueForm::kMessage, 0, 70, "copy of F1_A", "messages", false, true,
     [](Settings& s, V, V v) { s.cq2 = cut(replaceAll(std::string(v), "$M", s.myCall), kCqCapacity); }},
    {"CQ3", ValueForm::kMessage, 0, 70, "copy of F1_A", "messages", false, true,
     [](Settings& s, V, V v) { s.cq3 = cut(replaceAll(std::string(v), "$M", s.myCall), kCqCapacity); }},
    {"MYCALL", ValueForm::kText, 0, 32, "", "messages", false, false,
     [](Settings& s, V, V v) { s.myCall = cut(v, 32); }},
    {"CITY", ValueForm::kText, 0, 255, "", "messages", false, false,
     [](Settings& s, V, V v) { s.city = cut(v, 255); }},
    {"PROV", ValueForm::kText, 0, 255, "", "messages", false, false,
     [](Settings& s, V, V v) { s.prov = cut(v, 255); }},
    {"ZONE", ValueForm::kText, 0, 255, "", "messages", false, false,
     [](Settings& s, V, V v) { s.prov = cut(v, 255); }},
    {"WPM", ValueForm::kRangeInteger, 1, 60, "35", "keyer", false, false,
     [](Settings& s, V, V v) { setRange(s.wpm, v, 1, 60); }},
    {"FIXWPM", ValueForm::kRangeInteger, 1, 60, "20", "CW settings", false, false,
     [](Settings& s, V, V v) { setRange(s.fixWpm, v, 1, 60); }},
    {"WEIGHT", ValueForm::kRangeInteger, 1, 99, "50", "keyer", false, false,
     [](Settings& s, V, V v) { setRange(s.weight, v, 1, 99); }},
    {"TONE", ValueForm::kWord, 0, 0, "on", "keyer", false, false,
     [](Settings& s, V, V v) { s.tone = v != "OFF"; }},
    {"REVERSE", ValueForm::kStartsWithOn, 0, 0, "off", "paddle", false, false,
     [](Settings& s, V, V v) { if (startsWithOn(v)) s.reverse = !s.reverse; }},
    {"PTTDELAY", ValueForm::kInteger, 1, 32767, "200", "keyer", false, false,
     [](Settings& s, V, V v) {
       s.pttControl = true;
       if (int n = plainInteger(v); n >= 1) s.pttDelay = n;
     }},
    {"PTTHOLD", ValueForm::kInteger, 1, 32767, "200", "keyer", false, false,
     [](Settings& s, V, V v) { if (int n = plainInteger(v); n >= 1) s.pttHold = n; }},
    {"LOOP", ValueForm::kReal, 0, 0, "2.0", "messages", false, false,
     [](Settings& s, V, V v) { if (auto r = realNumber(v)) s.loop = *r; }},
    {"VLOOP", ValueForm::kReal, 0, 0, "8.0", "messages", false, false,
     [](Settings& s, V, V v) { if (auto r = realNumber(v)) s.vloop = *r; }},
    {"CQMAX", ValueForm::kRangeInteger, 1, 255, "15", "messages", false, false,
     [](Settings& s, V, V v) { setRange(s.cqMax, v, 1, 255); }},
    {"ZERO", ValueForm::kFirstChar, 0, 0, "O", "messages", false, false,
     [](Settings& s, V, V v) { s.zero = v[0]; }},
    {"ONE", ValueForm::kFirstChar, 0, 0, "A", "messages", false, false,
     [](Settings& s, V, V v) { s.one = v[0]; }},
    {"NINE", ValueForm::kFirstChar, 0, 0, "N", "messages", false, false,
     [](Settings& s, V, V v) { s.nine = v[0]; }},
    {"SOUND", ValueForm::kStartsWithOn, 0, 0, "off", "voice", false, false,
     [](Settings& s, V, V v) { if (startsWithOn(v)) s.sound = true; }},
    {"BAUD", ValueForm::kWord, 0, 9, "1200", "serial line", false, false,
     [](Settings& s, V, V v) {
       static constexpr V kSpeeds[] = {"110", "150", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400"};
       for (int i = 0; i < 10; ++i)
         if (v == kSpeeds[i]) s.baud = i;
     }},
    {"RETCODE", ValueForm::kWord, 0, 0, "CR", "serial line", false, false,
     [](Settings& s, V, V v) { s.retCrLf = v == "CRLF"; }},
    {"SAVE", ValueForm::kRangeInteger, 1, 255, "10", "log files", false, false,
     [](Settings& s, V, V v) { setRange(s.save, v, 1, 255); }},
    {"BAK", ValueForm::kText, 0, 255, "the BAK environment variable", "log files", false, true,
     [](Settings& s, V, V v) {
       s.bak = cut(v, 255);
       if (!s.bak.empty() && s.bak.back() != '/') s.bak += '/';
     }},
    {"DAT", ValueForm::kFileName, 0, 25, "ACAG.DAT", "multiplier list", false, true,
     [](Settings& s, V, V v) { s.dat = withDefaultExtension(v, ".DAT", kFileNameCapacity); }},
    {"SPC", ValueForm::kFileName, 0, 25, "TARN.SPC", "super check partial", false, true,
     [](Settings& s, V, V v) { s.spc = withDefaultExtension(v, ".SPC", kFileNameCapacity); }},
    {"SUB", ValueForm::kFileName, 0, 25, "TARN.SUB", "sub-screen", false, true,
     [](Settings& s, V, V v) { s.sub = withDefaultExtension(v, ".SUB", kFileNameCapacity); }},
    {"START", ValueForm::kInteger, 0, 23, "21", "QSO graph", false, false,
     [](Settings& s, V, V v) { s.start = plainInteger(v); }},
    {"SERIAL", ValueForm::kWord, 0, 0, "off", "entry line, exchange rules", false, false,
     [](Settings& s, V, V v) {
       if (v == "ALL") s.serial = SerialMode::kAll;
       if (v == "BAND") s.serial = SerialMode::kBand;
     }},
    {"SERIALSTART", ValueForm::kInteger, 0, 32767, "1", "entry line, exchange rules", false, false,
     [](Settings& s, V, V v) { s.serialStart = plainInteger(v); }},
    {"WARC", ValueForm::kWord, 0, 0, "off", "entry line", false, false,
     [](Settings& s, V, V v) { if (v == "ON") s.warc = true; }},
    {"UNDEFMULTI", ValueForm::kWord, 0, 0, "off", "multiplier list, exchange rules", false, false,
     [](Settings& s, V, V v) { if (v == "ON") s.undefMulti = true; }},
    {"PXMULTI", ValueForm::kWord, 0, 0, "off", "exchange rules", false, false,
     [](Settings& s, V, V v) {
       if (v == "NORMAL") s.pxMulti = 1;
       if (v == "WPX") s.pxMulti = 2;
       if (v == "NORMAL" || v == "WPX") s.undefMulti = true;
     }},
    {"UNLISTEDMULTI", ValueForm::kWord, 0, 0, "off", "exchange rules", false, false,
     [](Settings& s, V, V v) { if (v == "ON") s.unlistedMulti = true; }},
    {"COUNTHIGH", ValueForm::kWord, 0, 0, "off", "exchange rules, score", false, false,
     [](Settings& s, V, V v) { if (v == "ON") s.countHigh = true; }},
    {"JARL", ValueForm::kWord, 0, 0, "off", "exchange rules", false, false,
     [](Settings& s, V, V v) { if (v == "ON") s.jarl = true; }},
    {"OLDPOWER", ValueForm::kWord, 0, 0, "off", "log files, entry line, messages", false, false,
     [](Settings& s, V, V v) { if (v == "ON") s.oldPower = true; }},
    {"POWER", ValueForm::kPowerLetters, 0, 13, "HHHHHHMMMMMMM", "entry line, exchange rules", false, false,
     [](Settings& s, V, V v) {
       for (std::size_t b = 0; b < v.size() && b < static_cast<std::size_t>(kBandTableSize); ++b) {
         int code = powerCodeOfLetter(v[b]);
         if (code == -1) {
           s.power[b] = 3;
           s.bandInUse[b] = false;
         } else if (code >= 0) {
           s.power[b] = static_cast<std::uint8_t>(code);
         }
       }
     }},
    {"XLPT", ValueForm::kPointRow, 0, 99, "01010101", "exchange rules", true, false,
     [](Settings& s, V k, V v) { pointRow(s, k, v, 4, true, true); }},
    {"XPT", ValueForm::kPointRow, 0, 99, "01010101", "exchange rules", true, false,
     [](Settings& s, V k, V v) { pointRow(s, k, v, 3, false, true); }},
    {"LPT", ValueForm::kPointRow, 0, 9, "1111", "exchange rules", true, false,
     [](Settings& s, V k, V v) { pointRow(s, k, v, 3, true, false); }},
    {"PT", ValueForm::kPointRow, 0, 9, "1111", "exchange rules", true, false,
     [](Settings& s, V k, V v) { pointRow(s, k, v, 2, false, false); }},
    {"LOCAL", ValueForm::kList, 0, 30, "", "exchange rules", true, false,
     [](Settings& s, V, V v) {
       std::size_t at = 0;
       while (true) {
         std::size_t comma = v.find(',', at);
         V part = v.substr(at, comma == V::npos ? V::npos : comma - at);
         int entry = std::min(s.localCount, kLocalCount - 1);
         s.local[entry] = cut(part.substr(0, 10), kLocalWidth);
         s.localCount = std::min(s.localCount + 1, kLocalCount);
         if (comma == V::npos) break;
         at = comma + 1;
       }
     }},
    {"LOCMIN", ValueForm::kRangeInteger, 0, 30, "4", "exchange rules", false, false,
     [](Settings& s, V, V v) { setRange(s.locMin, v, 0, 30); }},
    {"ALPHAPT", ValueForm::kPairs, 0, 9, "off", "exchange rules", true, false,
     [](Settings& s, V, V v) {
       s.alphaPt = true;
       auto pairs = [&](bool wildcard) {
         for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
           char c = v[i], d = v[i + 1];
           if (d < '0' || d > '9') continue;
           auto points = static_cast<std::uint8_t>(d - '0');
           if (wildcard && c == '?') s.charPoints.fill(points);
           if (!wildcard && c >= '0' && c <= 'Z') s.charPoints[c - '0'] = points;
         }
       };
       pairs(true);
       pairs(false);
     }},
    {"CUT", ValueForm::kInteger, 0, 0, "1", "exchange rules", false, false,
     [](Settings& s, V, V v) { s.cut = plainInteger(v); }},
    {"LCUT", ValueForm::kInteger, 0, 0, "1", "exchange rules", false, false,
     [](Settings& s, V, V v) { s.lcut = plainInteger(v); }},
    {"TAIL", ValueForm::kInteger, 0, 0, "0", "exchange rules", false, false,
     [](Settings& s, V, V v) { s.tail = plainInteger(v); s.cut = s.lcut = 0; }},
    {"LTAIL", ValueForm::kInteger, 0, 0, "0", "exchange rules", false, false,
     [](Settings& s, V, V v) { s.ltail = plainInteger(v); s.cut = s.lcut = 0; }},
    {"MULCK", ValueForm::kWord, 0, 0, "on", "exchange rules", false, false,
     [](Settings& s, V, V v) { if (v == "OFF") s.mulckOff = true; }},
    {"LMULCK", ValueForm::kWord, 0, 0, "on", "exchange rules", false, false,
     [](Settings& s, V, V v) { if (v == "OFF") s.lmulckOff = true; }},
    {"MODE", ValueForm::kWord, 0, 0, "off", "duplicate check", false, false,
     [](Settings& s, V, V v) { if (v == "ON") s.mode = true; }},
    {"KEYPORT", ValueForm::kDevice, 0, 255, "none", "key port", false, true,
     [](Settings& s, V, V v) { s.keyPort = cut(v, 255); }},
    {"PADDLE", ValueForm::kDevice, 0, 255, "none", "paddle", false, true,
     [](Settings& s, V, V v) { s.paddle = cut(v, 255); }},
    {"COMPORT", ValueForm::kDevice, 0, 255, "", "serial line", false, true,
     [](Settings& s, V, V v) { s.comPort = cut(v, 255); }},
    {"AUDIO", ValueForm::kWord, 0, 0, "ON", "audio", false, false,
     [](Settings& s, V, V v) {
       if (v == "ON") s.audio = true;
       if (v == "OFF") s.audio = false;
     }},
    {"VOICEDIR", ValueForm::kDevice, 0, 255, "", "voice", false, true,
     [](Settings& s, V, V v) { s.voiceDir = cut(v, 255); }},
    {"RIG", ValueForm::kDevice, 0, 255, "none", "rig control", false, true,
     [](Settings& s, V, V v) { s.rig = cut(v, 255); }},
    {"NET", ValueForm::kDevice, 0, 255, "none", "station network", false, true,
     [](Settings& s, V, V v) { s.net = cut(v, 255); }},
    {"NETCA", ValueForm::kDevice, 0, 255, "", "station network", false, true,
     [](Settings& s, V, V v) { s.netCa = cut(v, 255); }},
    {"NETNAME", ValueForm::kText, 0, 8, "", "station network", false, false,
     [](Settings& s, V, V v) { s.netName = cut(v, 32); }},
    {"NETGROUP", ValueForm::kText, 0, 32, "MYCALL", "station network", false, false,
     [](Settings& s, V, V v) { s.netGroup = cut(v, 32); }},
    {"NETUSER", ValueForm::kText, 0, 255, "", "station network", false, true,
     [](Settings& s, V, V v) { s.netUser = cut(v, 255); }},
    {"NETPASSFILE", ValueForm::kDevice, 0, 255, "", "station network", false, true,
     [](Settings& s, V, V v) { s.netPassFile = cut(v, 255); }},
    {"NETLOCK", ValueForm::kWord, 0, 0, "OFF", "station network", false, false,
     [](Settings& s, V, V v) {
       if (v == "ON") s.netLock = true;
       if (v == "OFF") s.netLock = false;
     }},
};

}  // namespace

Settings::Settings() {
  for (auto& bank : voiceLabels) bank.fill(std::string(kVoiceLabelWidth, ' '));
  for (int b = 0; b < kBandTableSize; ++b) power[b] = b <= 5 ? 3 : 2;
  bandInUse.fill(true);
  for (auto& row : pt) row.fill(1);
  for (auto& row : lpt) row.fill(1);
  charPoints.fill(1);
}

std::span<const SettingRow> settingsTable() { return kTable; }

bool settingMatches(const SettingRow& setting, std::string_view k) {
  if (setting.keyword == "VF?_A/VF?_B") return isVoiceKeyword(k);
  if (setting.keyword == "F?_A/F?_B") return isMessageKeyword(k);
  if (setting.keyword == "!") return !k.empty() && k[0] == '!';
  return setting.prefix ? k.starts_with(setting.keyword) : k == setting.keyword;
}

const SettingRow* findSetting(std::string_view k) {
  for (const auto& setting : kTable)
    if (settingMatches(setting, k)) return &setting;
  return nullptr;
}

int powerCodeOfLetter(char c) {
  switch (c) {
    case 'O': case 'P': return 0;
    case 'L': case 'N': return 1;
    case 'F': case 'M': return 2;
    case 'A': case 'H': return 3;
    case 'T': return 4;
    case 'B': return 5;
    case 'C': return 6;
    case 'D': return 7;
    case 'W': return 8;
    case 'E': return 9;
    case 'K': case 'X': return 10;
    case '-': return -1;
    default: return -2;
  }
}

int pointTableEntry(const Settings& s, int band, int mode, bool second) {
  if (band < 0 || band >= kBandTableSize || mode < 0 || mode >= 4) return 0;
  return (second ? s.lpt : s.pt)[band][mode];
}

}  // namespace tarn
