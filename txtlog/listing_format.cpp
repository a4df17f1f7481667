#include "txtlog/listing_format.h"

#include <array>
#include <charconv>
#include <span>

#include "base/contest_variant.h"
#include "base/jarl_cut.h"
#include "base/text_helpers.h"

namespace tarn {

namespace {


void appendNumber(std::string& out, long value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void appendRight(std::string& out, long value, std::size_t width) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  std::size_t n = static_cast<std::size_t>(r.ptr - buf);
  if (n < width) out.append(width - n, ' ');
  out.append(buf, n);
}

void appendPadded(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

std::string_view field(const std::array<char, kCallWidth>& a) { return {a.data(), a.size()}; }
std::string_view field(const std::array<char, kExchangeWidth>& a) { return {a.data(), a.size()}; }

bool prefectureBand(const RunSettings& s, const QsoRecord& q) {
  return usesPrefectureNumbers(contestVariant(s), q.band);
}

// Every occurrence of the two-character macro replaced by text, scanning left to right; the inserted
// text is not scanned again by this macro, so a value holding the macro itself cannot loop.
void replaceMacro(std::string& s, std::string_view macro, std::string_view text) {
  std::size_t pos = 0;
  while ((pos = s.find(macro, pos)) != std::string::npos) {
    s.replace(pos, macro.size(), text);
    pos += text.size();
  }
}

std::string serialText(int serial) {
  if (serial < 0 || serial > 9999) return {};
  std::string digits;
  appendNumber(digits, serial);
  if (serial < 10) return "00" + digits;
  if (serial < 100) return "0" + digits;
  return digits;
}

// The converter's local test: no minimum length.
bool isLocalMultiplier(const RunSettings& s, std::string_view word) {
  return hasLocalPrefix(std::span<const std::string>(s.localList), word);
}

}  // namespace

std::string_view headerLine(int exchangeWidth) {
  static constexpr std::string_view kWide =
      "mon day time  callsign      sent                              rcvd                           "
      "multi   MHz mode pts memo\r\n";
  static constexpr std::string_view kNarrow =
      "mon day time  callsign      sent         rcvd      multi   MHz mode pts memo\r\n";
  return exchangeWidth == kExchangeWidth ? kWide : kNarrow;
}

std::string_view listingBandText(int band) { return bandLabel(band); }

std::string_view listingModeText(int mode) {
  return mode >= 0 && mode < kModeCount ? modeLabel(mode) : "?  ";
}

std::string_view powerText(int power, bool oldPower) { return powerLabel(power, oldPower); }

std::string sentExchange(const RunSettings& s, const QsoRecord& q) {
  const std::string_view power = powerText(q.power, s.oldPower);
  if (s.sendNr.empty()) {
    std::string sent = prefectureBand(s, q) ? s.ownPrefecture : s.ownNumber;
    if (s.powerLetters) sent += power;
    return sent;
  }
  std::string sent = s.sendNr;
  replaceMacro(sent, "$S", serialText(q.serial));
  replaceMacro(sent, "$Q", prefectureBand(s, q) ? s.prov : s.city);
  replaceMacro(sent, "$V", s.prov);
  replaceMacro(sent, "$P", power);
  std::string_view op;
  if (q.operatorNo <= s.operators.count) {
    const OperatorEntry& e = s.operators.entries[q.operatorNo];
    op = q.mode == kModeCw ? e.cwText : e.phoneText;
  }
  replaceMacro(sent, "$O", op);
  return sent;
}

std::string receivedExchange(const ListingContext& c, const QsoRecord& q) {
  std::string out;
  int rst = q.rst <= 8 ? q.rst + 51 : q.rst;
  if (q.mode == kModeCw) {
    appendNumber(out, rst);
    out += '9';
  } else {
    out += ' ';
    appendNumber(out, rst);
  }
  const std::size_t w = static_cast<std::size_t>(c.settings.exchangeWidth);
  std::string_view exchange = field(q.exchange).substr(0, w);
  if (c.settings.romaji && q.mode != kModeCw) {
    out += romajiToKana(c.romaji, exchange);
  } else {
    out += exchange;
  }
  return out;
}

std::string multiplierKeyOf(const RunSettings& s, const QsoRecord& q, std::string_view exchange) {
  if (s.pxMulti != 0) return prefixMultiplier(field(q.call), s.pxMulti);
  std::string key = lenientFirstWord(exchange);
  if (s.jarl) key = jarlCut(key);
  bool local = isLocalMultiplier(s, key);
  key = applyCut(key, local ? s.lcut : s.cut);
  return applyTail(key, local ? s.ltail : s.tail);
}

std::string multiplierField(const RunSettings& s, const QsoRecord& q) {
  constexpr std::size_t kWidth = 6;
  if (q.newMulti == 0) return std::string(kWidth, ' ');
  // The whole first word: a QSO flagged with "#" keeps its "#" here, so the listing shows the flag.
  std::string key = multiplierKeyOf(s, q, field(q.exchange));
  if (key.size() < kWidth) key.insert(0, kWidth - key.size(), ' ');
  return key;
}

void appendListingLine(std::string& out, const ListingContext& c, const QsoRecord& q,
                       std::optional<std::string_view> memo) {
  const RunSettings& s = c.settings;
  const std::size_t w = static_cast<std::size_t>(s.exchangeWidth);
  const std::size_t start = out.size();
  appendRight(out, q.month, 3);
  appendRight(out, q.day, 4);
  out += ' ';
  if (q.time >= 0 && q.time < 1000) {
    char t[5] = {static_cast<char>('0' + q.time / 1000), static_cast<char>('0' + q.time / 100 % 10),
                 static_cast<char>('0' + q.time / 10 % 10), static_cast<char>('0' + q.time % 10), 0};
    out += t;
  } else {
    appendNumber(out, q.time);
  }
  out += ' ';
  out += field(q.call);
  out += ' ';
  out += q.mode == kModeCw ? "599" : " 59";
  appendPadded(out, sentExchange(s, q), w);
  out += ' ';
  out += receivedExchange(c, q);
  out += ' ';
  out += multiplierField(s, q);
  out += "  ";
  std::string_view band = listingBandText(q.band);
  if (band.size() < 4) out.append(4 - band.size(), ' ');
  out += band;
  out += "  ";
  out += listingModeText(q.mode);
  out += ' ';
  std::string points;
  appendNumber(points, q.points);
  points += ' ';
  out += std::string_view(points).substr(0, 2);
  out += ' ';
  if (q.operatorNo >= 2 && q.operatorNo <= s.operators.count) {
    out += " %%";
    out += trimRight(s.operators.entries[q.operatorNo].name);
    out += "%%";
  }
  if (q.cqFlag != 0) out += " #CQ";
  if (memo) {
    out += ' ';
    out += *memo;
  }
  // A damaged record's control bytes (a line end, ESC) become blanks: one line per QSO, columns kept.
  for (std::size_t i = start; i < out.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(out[i]);
    if (b < 0x20 || b == 0x7F) out[i] = ' ';
  }
  out += "\r\n";
}

}  // namespace tarn
