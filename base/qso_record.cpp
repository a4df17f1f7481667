#include "base/qso_record.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace tarn {
namespace {

void put16(std::uint8_t* p, std::int16_t v) {
  auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<std::uint8_t>(u & 0xFF);
  p[1] = static_cast<std::uint8_t>(u >> 8);
}
std::int16_t get16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

constexpr std::string_view kBandLabels[kBandCount] = {
    "1.9", "3.5", "7", "14", "21", "28", "50", "144", "430", "1200", "2400", "5600", "10G",
    "10", "18", "24"};
constexpr std::string_view kModeLabels[kModeCount] = {"SSB", "CW ", "FM ", "AM "};
constexpr std::string_view kPowerLetters = "PLMH";
constexpr std::string_view kOldPowerLetters = "onfatbcdvex";
constexpr std::string_view kPowerWatts[] = {"001", "002", "005", "010", "020", "025",
                                            "050", "100", "200", "500", "1KW"};
static_assert(std::size(kPowerWatts) == kOldPowerLetters.size());

}  // namespace

RecordBytes encodeRecord(const QsoRecord& q) {
  RecordBytes b{};
  b[0] = q.month;
  b[1] = q.day;
  put16(&b[2], q.time);
  std::memcpy(&b[4], q.call.data(), kCallWidth);
  b[14] = q.rst;
  std::memcpy(&b[15], q.exchange.data(), kExchangeWidth);
  b[45] = q.band;
  b[46] = q.mode;
  b[47] = q.power;
  b[48] = q.newMulti;
  b[49] = q.points;
  put16(&b[50], q.memoNo);
  put16(&b[52], q.serial);
  b[54] = q.operatorNo;
  b[55] = q.cqFlag;
  return b;
}

QsoRecord decodeRecord(const std::uint8_t* b) {
  QsoRecord q;
  q.month = b[0];
  q.day = b[1];
  q.time = get16(&b[2]);
  std::memcpy(q.call.data(), &b[4], kCallWidth);
  q.rst = b[14];
  std::memcpy(q.exchange.data(), &b[15], kExchangeWidth);
  q.band = b[45];
  q.mode = b[46];
  q.power = b[47];
  q.newMulti = b[48];
  q.points = b[49];
  q.memoNo = get16(&b[50]);
  q.serial = get16(&b[52]);
  q.operatorNo = b[54];
  q.cqFlag = b[55];
  return q;
}

void setField(char* field, std::size_t width, std::string_view text) {
  std::size_t n = std::min(width, text.size());
  std::memcpy(field, text.data(), n);
  std::memset(field + n, ' ', width - n);
}

std::string callText(const QsoRecord& q) {
  std::string_view s(q.call.data(), kCallWidth);
  return std::string(s.substr(0, s.find(' ')));
}

std::string_view dupeCallOf(std::string_view call) {
  // 1-based position 5 or later is index 4 or later.
  auto slash = call.find('/', 4);
  return slash == std::string_view::npos ? call : call.substr(0, slash);
}

std::string exchangeText(const QsoRecord& q) {
  std::string_view s(q.exchange.data(), kExchangeWidth);
  auto end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

std::string_view bandLabel(int band) {
  return band >= 0 && band < kBandCount ? kBandLabels[band] : std::string_view("?");
}

std::string bandLabel4(int band) {
  std::string s(bandLabel(band));
  s.resize(4, ' ');
  return s;
}

std::string_view modeLabel(int mode) {
  return mode >= 0 && mode < kModeCount ? kModeLabels[mode] : std::string_view("?");
}

char powerLetter(int power, bool oldPower) {
  std::string_view t = oldPower ? kOldPowerLetters : kPowerLetters;
  return power >= 0 && power < static_cast<int>(t.size()) ? t[power] : '?';
}

std::string_view powerLabel(int power, bool oldPower) {
  if (power < 0 || power >= powerCount(oldPower)) return "?";
  return oldPower ? kPowerWatts[power] : kPowerLetters.substr(static_cast<std::size_t>(power), 1);
}

int powerCount(bool oldPower) { return oldPower ? 11 : 4; }

}  // namespace tarn
