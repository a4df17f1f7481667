#include "txtlog/romaji_kana.h"

#include <algorithm>

#include "base/jarl_cut.h"
#include "base/sjis.h"
#include "base/text_helpers.h"

namespace tarn {

namespace {

// Romaji and kana as written by the operator; the kana are converted to Shift-JIS once.
struct RomajiSource {
  const char* romaji;
  const char* kana;
};

constexpr RomajiSource kRomajiSource[] = {
    {"A", "ｱ"},     {"I", "ｲ"},     {"U", "ｳ"},     {"E", "ｴ"},     {"O", "ｵ"},     {"KA", "ｶ"},
    {"KI", "ｷ"},    {"KU", "ｸ"},    {"KE", "ｹ"},    {"KO", "ｺ"},    {"SA", "ｻ"},    {"SI", "ｼ"},
    {"SHI", "ｼ"},   {"SU", "ｽ"},    {"SE", "ｾ"},    {"SO", "ｿ"},    {"TA", "ﾀ"},    {"TI", "ﾁ"},
    {"CHI", "ﾁ"},   {"TU", "ﾂ"},    {"TSU", "ﾂ"},   {"TE", "ﾃ"},    {"TO", "ﾄ"},    {"NA", "ﾅ"},
    {"NI", "ﾆ"},    {"NU", "ﾇ"},    {"NE", "ﾈ"},    {"NO", "ﾉ"},    {"HA", "ﾊ"},    {"HI", "ﾋ"},
    {"HU", "ﾌ"},    {"FU", "ﾌ"},    {"HE", "ﾍ"},    {"HO", "ﾎ"},    {"MA", "ﾏ"},    {"MI", "ﾐ"},
    {"MU", "ﾑ"},    {"ME", "ﾒ"},    {"MO", "ﾓ"},    {"YA", "ﾔ"},    {"YU", "ﾕ"},    {"YO", "ﾖ"},
    {"RA", "ﾗ"},    {"RI", "ﾘ"},    {"RU", "ﾙ"},    {"RE", "ﾚ"},    {"RO", "ﾛ"},    {"WA", "ﾜ"},
    {"WO", "ｦ"},    {"GA", "ｶﾞ"},   {"GI", "ｷﾞ"},   {"GU", "ｸﾞ"},   {"GE", "ｹﾞ"},   {"GO", "ｺﾞ"},
    {"ZA", "ｻﾞ"},   {"ZI", "ｼﾞ"},   {"ZU", "ｽﾞ"},   {"ZE", "ｾﾞ"},   {"ZO", "ｿﾞ"},   {"DA", "ﾀﾞ"},
    {"DI", "ﾁﾞ"},   {"DU", "ﾂﾞ"},   {"DE", "ﾃﾞ"},   {"DO", "ﾄﾞ"},   {"BA", "ﾊﾞ"},   {"BI", "ﾋﾞ"},
    {"BU", "ﾌﾞ"},   {"BE", "ﾍﾞ"},   {"BO", "ﾎﾞ"},   {"PA", "ﾊﾟ"},   {"PI", "ﾋﾟ"},   {"PU", "ﾌﾟ"},
    {"PE", "ﾍﾟ"},   {"PO", "ﾎﾟ"},   {"JA", "ｼﾞｬ"},  {"JI", "ｼﾞ"},   {"JU", "ｼﾞｭ"},  {"JE", "ｼﾞｪ"},
    {"JO", "ｼﾞｮ"},  {"CHA", "ﾁｬ"},  {"CHU", "ﾁｭ"},  {"CHE", "ﾁｪ"},  {"CHO", "ﾁｮ"},  {"-", "ｰ"},
    {"ｰ", "ｰ"},     {"H", "ｰ"},     {"SHA", "ｼｬ"},  {"SHU", "ｼｭ"},  {"SHO", "ｼｮ"},  {"N", "ﾝ"},
    {"KYA", "ｷｬ"},  {"KYU", "ｷｭ"},  {"KYO", "ｷｮ"},  {"RYA", "ﾘｬ"},  {"RYU", "ﾘｭ"},  {"RYO", "ﾘｮ"},
    {"HYA", "ﾋｬ"},  {"HYU", "ﾋｭ"},  {"HYO", "ﾋｮ"},  {"SYA", "ｼｬ"},  {"SYU", "ｼｭ"},  {"SYO", "ｼｮ"},
    {"BYA", "ﾋﾞｬ"}, {"BYU", "ﾋﾞｭ"}, {"BYO", "ﾋﾞｮ"}, {"GYA", "ｷﾞｬ"}, {"GYU", "ｷﾞｭ"}, {"GYO", "ｷﾞｮ"},
};
static_assert(std::size(kRomajiSource) == kRomajiEntryCount);

constexpr std::size_t kRomajiTextMax = 30;

}  // namespace

RomajiTable buildRomajiTable() {
  RomajiTable table;
  table.entries.reserve(kRomajiEntryCount);
  for (const RomajiSource& s : kRomajiSource) {
    RomajiEntry e{sjis(s.romaji), sjis(s.kana)};
    table.longestRomaji = std::max(table.longestRomaji, e.romaji.size());
    table.entries.push_back(std::move(e));
  }
  return table;
}

std::string kanaForm(const RomajiTable& table, std::string_view text) {
  static const std::string kSmallTsu = sjis("ｯ");
  std::string out;
  while (!text.empty()) {
    const RomajiEntry* best = nullptr;
    for (const RomajiEntry& e : table.entries) {
      if (text.starts_with(e.romaji) && (best == nullptr || e.romaji.size() > best->romaji.size())) {
        best = &e;
      }
    }
    if (best != nullptr) {
      out += best->kana;
      text.remove_prefix(best->romaji.size());
    } else if (text.size() >= 2 && text[0] == text[1]) {
      out += kSmallTsu;
      text.remove_prefix(1);
    } else {
      out += text;
      break;
    }
  }
  return out;
}

std::string romajiToKana(const RomajiTable& table, std::string_view exchange) {
  // The first "1KW" is a power figure, not letters.
  std::string scan(exchange);
  if (std::size_t kw = scan.find("1KW"); kw != std::string::npos) scan.replace(kw, 3, "%%%");
  auto letter = std::find_if(scan.begin(), scan.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  if (letter == scan.end()) return std::string(exchange);
  std::size_t from = static_cast<std::size_t>(letter - scan.begin());
  std::string romaji = trimRight(exchange.substr(from, kRomajiTextMax));
  std::string result = jarlCut(exchange) + kanaForm(table, romaji);
  if (result.size() < exchange.size()) result.append(exchange.size() - result.size(), ' ');
  return result;
}

}  // namespace tarn
