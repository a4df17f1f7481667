#include "txtlog/run_settings.h"

#include "base/config_line.h"
#include "txtlog/qso_clock.h"
#include "base/sjis.h"
#include "base/text_helpers.h"

namespace tarn {

std::string_view txtlogUsage() {
  return "usage: TXTLOG [switches] [logname]\n"
         "Turns a tarn log (LOGNAME.BIN, its memos LOGNAME.MEM) into the listing\n"
         "LOGNAME.TXT for the contest's summary sheet (Shift-JIS, CR LF). It asks for\n"
         "the log name and the own number unless given; piped, it reads each answer as\n"
         "a line: printf '100110\\ny\\n' | TXTLOG LOG1\n"
         "Switches, anywhere in the arguments (give those tarn ran with: -G, -N, -X):\n"
         "  -Gname     configuration file (default TARN.CFG); -G alone reads none\n"
         "  -RK        romaji to half-width katakana in the exchange of phone QSOs\n"
         "  -NP, -NC   CUT 0 and no power letter in the sent exchange\n"
         "  -6D, -FD   the field-day contest variants (prefecture numbers on 1.9-1200)\n"
         "  -Xn        CUT value n (0..9) and no power letter in the sent exchange\n"
         "  -EJ        also the JARL electronic log LOGNAME.JRL; -EC Cabrillo\n"
         "             LOGNAME.CBR; -EA ADIF LOGNAME.ADI (ASCII only); -EX ADIF's\n"
         "             XML form LOGNAME.ADX (memos in Japanese as COMMENT_INTL)\n"
         "  -Sname     summary file of the submitted logs (default TARN.SUM)\n"
         "  -Yyear     the year of the log's first QSO (else from the log file's date)\n"
         "  -TZhours   the log clock's offset from UTC: +9 (JST, default), 0, -5, +5:30\n"
         "  -PO        this position's QSOs only (else, on a log of a station's position,\n"
         "             every position's QSOs that LOGNAME.NET lists, merged in time order)\n"
         "  --help     this text; --version the version\n"
         "Files (names matched without regard to case): TARN.CFG, tarn.op, LOGNAME.BIN,\n"
         "LOGNAME.MEM, TARN.SUM. Exit codes: 0 done, declined or no log; 1 configuration\n"
         "missing, a bad -Y or -TZ, or ESC at a prompt; N on \"Runtime error N at WHERE\".\n";
}

std::string switchText(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) {
    text += ' ';
    text += upperCase(a);
  }
  return text;
}

void applySwitches(RunSettings& s, const std::vector<std::string>& args) {
  const std::string text = switchText(args);
  auto has = [&](std::string_view sw) { return text.find(sw) != std::string::npos; };
  if (has("-RK")) s.romaji = true;
  if (has("-PO")) s.ownPositionOnly = true;
  if (has("-NP") || has("-NC")) {
    s.powerLetters = false;
    s.cut = 0;
  }
  if (has("-6D")) s.sixD = true;
  if (has("-FD")) s.fd = true;
  if (std::size_t x = text.find("-X"); x != std::string::npos) {
    s.powerLetters = false;
    char next = x + 2 < text.size() ? text[x + 2] : ' ';
    s.cut = (next >= '0' && next <= '9') ? next - '0' : 0;
  }
  for (const std::string& a : args) {
    std::string upper = upperCase(a);
    if (!upper.starts_with("-G")) continue;
    std::string name = cutText(std::string_view(upper).substr(2), kConfigNameMax);
    if (!name.empty() && name.find('.') == std::string::npos) name = cutText(name + ".CFG", kConfigNameMax);
    s.configFileName = name;
  }
  if (has("-EJ")) s.jarlLog = true;
  if (has("-EC")) s.cabrilloLog = true;
  if (has("-EA")) s.adifLog = true;
  if (has("-EX")) s.adxLog = true;
  for (const std::string& a : args) {
    const std::string upper = upperCase(a);
    if (upper.starts_with("-TZ")) {
      if (std::optional<int> offset = parseUtcOffset(std::string_view(upper).substr(3))) {
        s.utcOffsetMinutes = *offset;
      } else {
        s.switchError = "-TZ: the offset from UTC is hours, with minutes after a colon if need be "
                        "(-TZ+9, -TZ0, -TZ-5, -TZ+5:30), at most 14 hours";
      }
    } else if (upper.starts_with("-Y")) {
      const std::string_view digits = std::string_view(upper).substr(2);
      const bool fourDigits =
          digits.size() == 4 && digits.find_first_not_of("0123456789") == std::string_view::npos;
      if (fourDigits && digits >= "1900") {
        s.year = plainInteger(digits);
      } else {
        s.switchError = "-Y: the year of the log's first QSO is four digits, 1900 or later (-Y2026)";
      }
    } else if (upper.starts_with("-S") && upper.size() > 2) {
      std::string name = upper.substr(2);
      if (name.find('.') == std::string::npos) name += ".SUM";
      s.summaryFileName = name;
    }
  }
}

std::string logNameFromArguments(const std::vector<std::string>& args) {
  std::string name;
  for (const std::string& a : args) {
    if (a.find('-') == std::string::npos) name = a;
  }
  return name;
}

void setLocalList(std::array<std::string, kLocalEntries>& list, std::string_view value) {
  constexpr std::size_t kCollected = 10;
  std::size_t entry = 0;
  std::string part;
  auto store = [&] {
    list[entry] = cutText(part, kLocalEntryWidth);
    if (entry + 1 < list.size()) ++entry;
    part.clear();
  };
  for (char c : value) {
    if (c == ',') {
      store();
    } else if (part.size() < kCollected) {
      part += c;
    }
  }
  store();
}

void applyConverterKeyword(RunSettings& s, std::string_view keyword, std::string_view rawValue) {
  const std::string value = upperAscii(rawValue);
  if (keyword == "SENDNR") {
    s.sendNr = cutText(value, kSendNrMax);
  } else if (keyword == "NETNAME") {
    s.positionName = cutText(value, 8);
  } else if (keyword == "CITY") {
    s.city = cutText(value, kCityMax);
  } else if (keyword == "PROV") {
    s.prov = cutText(value, kCityMax);
  } else if (keyword.starts_with("LOCAL")) {
    setLocalList(s.localList, value);
  } else if (keyword == "CUT") {
    s.cut = plainInteger(value);
  } else if (keyword == "LCUT") {
    s.lcut = plainInteger(value);
  } else if (keyword == "TAIL" || keyword == "LTAIL") {
    (keyword == "TAIL" ? s.tail : s.ltail) = plainInteger(value);
    s.cut = 0;
    s.lcut = 0;
  } else if (keyword == "JARL") {
    if (value == "ON") s.jarl = true;
  } else if (keyword == "OLDPOWER") {
    if (value == "ON") s.oldPower = true;
  } else if (keyword == "MODE") {
    if (value == "ON") s.modeRule = true;
  } else if (keyword == "COUNTHIGH") {
    if (value == "ON") s.countHigh = true;
  } else if (keyword == "PXMULTI") {
    if (value == "NORMAL") s.pxMulti = 1;
    if (value == "WPX") s.pxMulti = 2;
  }
}

void readConverterConfiguration(RunSettings& s, std::string_view fileBytes) {
  const std::string text = textToSjis(fileBytes);
  for (const std::string& line : splitConfigLines(text)) {
    if (auto parsed = parseConfigLine(line)) applyConverterKeyword(s, parsed->keyword, parsed->value);
  }
}

ContestVariant contestVariant(const RunSettings& s) {
  return s.sixD ? ContestVariant::kSixD : s.fd ? ContestVariant::kFd : ContestVariant::kNormal;
}

}  // namespace tarn
