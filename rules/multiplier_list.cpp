#include "rules/multiplier_list.h"

#include <algorithm>

#include "base/sjis.h"
#include "base/text_helpers.h"

namespace tarn {

namespace {

constexpr std::size_t kMaxLine = 255;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), isDigit);
}

// The number a text of digits gives; -1 when it is not a number (or too long to matter).
long numberOf(std::string_view t) {
  if (!allDigits(t) || t.size() > 9) return -1;
  long v = 0;
  for (char c : t) v = v * 10 + (c - '0');
  return v;
}

// A bucket 1..50 and a code of up to 6 bytes as one number, never 0.
std::uint64_t packBucketCode(int bucket, std::string_view code) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < code.size(); ++i) key |= std::uint64_t{static_cast<std::uint8_t>(code[i])} << (8 * i);
  return key | (std::uint64_t{code.size()} << 48) | (std::uint64_t(bucket) << 56);
}

std::size_t homeSlot(std::uint64_t key, std::size_t mask) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
}

// The index of the buckets' codes, each code taken at its first node in file order.
void indexBucketCodes(MultiplierList& list) {
  std::size_t codes = 0;
  for (const auto& bucket : list.buckets) codes += bucket.size();
  std::size_t size = 16;
  while (size < 2 * codes) size *= 2;
  list.codes.slots.assign(size, BucketCodeIndex::Slot{});
  const std::size_t mask = size - 1;
  for (int b = 1; b <= kPrefectureCount; ++b) {
    for (const BucketNode& node : list.buckets[static_cast<std::size_t>(b)]) {
      if (node.longCode) continue;
      const std::uint64_t key = packBucketCode(b, node.code);
      std::size_t i = homeSlot(key, mask);
      while (list.codes.slots[i].key != 0 && list.codes.slots[i].key != key) i = (i + 1) & mask;
      if (list.codes.slots[i].key == 0) list.codes.slots[i] = {key, node.index};
    }
  }
}

void finishTable(MultiplierList& list) {
  list.table[0].name = "???";
  if (list.multiplierCount + 1 < kMultiplierTableSize) list.table[list.multiplierCount + 1].name = "***";
}

std::string countText(int n) {
  std::string digits = std::to_string(n);
  return std::string(digits.size() < 5 ? 5 - digits.size() : 0, ' ') + digits;
}

}  // namespace

int prefectureDigits(std::string_view text) {
  if (text.size() < 2 || !isDigit(text[0]) || !isDigit(text[1])) return 0;
  return (text[0] - '0') * 10 + (text[1] - '0');
}

MultiplierLoadReport parseMultiplierList(MultiplierList& list, std::string_view content) {
  MultiplierLoadReport report;
  list.nonAja = false;
  list.openList = false;
  for (auto& b : list.buckets) b.clear();
  for (auto& e : list.table) e = MultiplierEntry{};
  list.multiplierCount = 0;

  std::size_t pos = 0;
  auto nextLine = [&](std::string& line) {
    if (pos >= content.size()) return false;
    std::size_t end = content.find('\n', pos);
    if (end == std::string_view::npos) end = content.size();
    std::string_view raw = content.substr(pos, end - pos);
    pos = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    line.assign(raw.substr(0, std::min(raw.size(), kMaxLine)));
    return true;
  };

  std::string line;
  if (nextLine(line) && upperCase(line).find("NON-AJA") != std::string::npos) {
    list.nonAja = true;
    list.freeExchange = true;
  }
  int i = 1;
  bool first = true;   // line 2 is always an entry, even when it holds "end of file"
  while (nextLine(line)) {
    if (!first && line.find("end of file") != std::string::npos) {
      report.endLineFound = true;
      break;
    }
    first = false;
    if (i > kMaxMultipliers) {
      ++report.linesOverLimit;
      continue;
    }
    MultiplierEntry& entry = list.table[i];
    entry.name = line.size() > 11 ? truncateText(std::string_view(line).substr(11), kMultiplierNameWidth)
                                   : std::string();
    std::size_t blank = line.find(' ');
    std::string code = line.substr(0, blank == std::string::npos ? line.size() : std::max<std::size_t>(blank, 1));
    int bucket = prefectureDigits(line);
    const long value = numberOf(code);
    if (value >= 101 && value <= 114) bucket = 1;
    if (list.nonAja) bucket = 1;
    if (bucket >= 1 && bucket <= kPrefectureCount) {
      list.buckets[bucket].push_back(BucketNode{code.substr(0, kMultiplierCodeWidth), static_cast<std::int16_t>(i),
                                               code.size() > kMultiplierCodeWidth});
    } else {
      ++report.linesWithoutBucket;
    }
    ++i;
  }
  list.multiplierCount = i - 1;
  report.entriesTaken = list.multiplierCount;
  finishTable(list);
  indexBucketCodes(list);

  report.messages.push_back(countText(list.multiplierCount) + " AJA data read");
  if (report.linesOverLimit > 0)
    report.messages.push_back(countText(report.linesOverLimit) + " lines not taken: the list holds at most " +
                              std::to_string(kMaxMultipliers) + " entries");
  if (report.linesWithoutBucket > 0)
    report.messages.push_back(countText(report.linesWithoutBucket) +
                              " lines without a prefecture number 1..50 can never match");
  if (!report.endLineFound) report.messages.push_back("No \"end of file\" line: the list ends at the end of the file");
  return report;
}

MultiplierLoadReport openMultiplierList(MultiplierList& list) {
  MultiplierLoadReport report;
  report.endLineFound = true;
  list.nonAja = false;
  list.openList = true;
  list.freeExchange = true;
  for (auto& b : list.buckets) b.clear();
  list.codes.slots.clear();
  for (auto& e : list.table) e = MultiplierEntry{};
  list.multiplierCount = 0;
  list.table[1].name = "***";
  list.table[0].name = "???";
  return report;
}

MultiplierLoadReport loadMultiplierList(MultiplierList& list, std::string_view fileBytes) {
  return parseMultiplierList(list, textToSjis(fileBytes));
}

std::string unreadableListMessage(const std::string& fileName, const std::string& reason) {
  static const std::string kCannotRead = sjis(" が読めません");
  return fileName + kCannotRead + (reason.empty() ? "" : " (" + reason + ")");
}

void resetMultiplierTables(MultiplierList& list) {
  for (auto& e : list.table) e.worked.fill(0);
  list.bandMultCount.fill(0);
  for (auto& row : list.prefWorked) row.fill(0);
  for (auto& row : list.variantWorked) row.fill(0);
}

int findOrInsertOpenEntry(MultiplierList& list, std::string_view keyText) {
  const std::string key = truncateText(keyText, kMultiplierNameWidth);
  const int count = list.multiplierCount;
  int k = 1;
  while (k <= count && !lessOrEqual(key, list.table[k].name)) ++k;
  if (k <= count && list.table[k].name == key) return k;
  if (count >= kMaxMultipliers) {
    ++list.entriesRefused;
    return 0;
  }
  for (int j = count; j >= k; --j) list.table[j + 1] = list.table[j];
  list.table[k].name = key;
  list.table[k].worked.fill(0);
  list.multiplierCount = count + 1;
  finishTable(list);
  return k;
}

int findBucketCode(const MultiplierList& list, int bucket, std::string_view code) {
  if (code.size() > kMultiplierCodeWidth || bucket < 1 || bucket > kPrefectureCount || list.codes.slots.empty())
    return 0;
  const std::uint64_t key = packBucketCode(bucket, code);
  const std::size_t mask = list.codes.slots.size() - 1;
  for (std::size_t i = homeSlot(key, mask);; i = (i + 1) & mask) {
    const BucketCodeIndex::Slot& slot = list.codes.slots[i];
    if (slot.key == key) return slot.index;
    if (slot.key == 0) return 0;
  }
}

std::string_view multiplierName(const MultiplierList& list, int index) {
  if (index < 0 || index >= kMultiplierTableSize) return {};
  return list.table[index].name;
}

bool multiplierWorked(const MultiplierList& list, Band band, int index) {
  if (!bandInTable(band) || index < 0 || index >= kMultiplierTableSize) return false;
  return list.table[index].worked[static_cast<std::size_t>(bandIndex(band))] != 0;
}

namespace {

struct NameRow {
  const char* japanese;
  const char* english;
};

constexpr NameRow kPrefectures[] = {
    {"", ""},
    {"北海道", "Hokkaido"}, {"青森県", "Aomori"},   {"岩手県", "Iwate"},     {"秋田県", "Akita"},
    {"山形県", "Yamagata"}, {"宮城県", "Miyagi"},   {"福島県", "Fukushima"}, {"新潟県", "Niigata"},
    {"長野県", "Nagano"},   {"東京都", "Tokyo"},    {"神奈川県", "Kanagawa"}, {"千葉県", "Chiba"},
    {"埼玉県", "Saitama"},  {"茨城県", "Ibaraki"},  {"栃木県", "Tochigi"},   {"群馬県", "Gumma"},
    {"山梨県", "Yamanashi"}, {"静岡県", "Shizuoka"}, {"岐阜県", "Gifu"},     {"愛知県", "Aichi"},
    {"三重県", "Mie"},      {"京都府", "Kyoto"},    {"滋賀県", "Shiga"},     {"奈良県", "Nara"},
    {"大阪府", "Osaka"},    {"和歌山県", "Wakayama"}, {"兵庫県", "Hyogo"},   {"富山県", "Toyama"},
    {"福井県", "Fukui"},    {"石川県", "Ishikawa"}, {"岡山県", "Okayama"},   {"島根県", "Shimane"},
    {"山口県", "Yamaguchi"}, {"鳥取県", "Tottori"}, {"広島県", "Hiroshima"}, {"香川県", "Kagawa"},
    {"徳島県", "Tokushima"}, {"愛媛県", "Ehime"},   {"高知県", "Kochi"},     {"福岡県", "Fukuoka"},
    {"佐賀県", "Saga"},     {"長崎県", "Nagasaki"}, {"熊本県", "Kumamoto"},  {"大分県", "Oita"},
    {"宮崎県", "Miyazaki"}, {"鹿児島県", "Kagoshima"}, {"沖縄県", "Okinawa"},
};
static_assert(std::size(kPrefectures) == 48);

constexpr const char* kSubprefectures[] = {"宗谷", "留萌", "上川", "網走", "空知", "石狩", "根室",
                                           "後志", "十勝", "釧路", "日高", "胆振", "桧山", "渡島"};

}  // namespace

std::string_view prefectureName(int number) {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> v;
    for (const NameRow& r : kPrefectures) v.push_back(sjis(r.japanese));
    return v;
  }();
  if (number < 1 || number >= static_cast<int>(kNames.size())) return {};
  return kNames[number];
}

std::string_view prefectureEnglishName(int number) {
  if (number < 1 || number >= static_cast<int>(std::size(kPrefectures))) return {};
  return kPrefectures[number].english;
}

std::string_view subprefectureName(int number) {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> v;
    for (const char* n : kSubprefectures) v.push_back(sjis(n));
    return v;
  }();
  if (number < 101 || number > 114) return {};
  return kNames[number - 101];
}

}  // namespace tarn
