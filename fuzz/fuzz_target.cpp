#include "fuzz/fuzz_target.h"

#include <array>

#include "base/sjis.h"

namespace tarn::fuzz {

void expect(bool ok, const char* what) {
  if (!ok) throw PropertyBroken(what);
}

std::vector<std::string_view> pieces(std::string_view input, std::size_t count) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < count) {
    const std::size_t at = input.find(kPieceBreak);
    if (at == std::string_view::npos) break;
    out.push_back(input.substr(0, at));
    input.remove_prefix(at + kPieceBreak.size());
  }
  out.push_back(input);
  out.resize(count);
  return out;
}

bool holdsControl(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x20 || b == 0x7F) return true;
    if (b < 0x80) {
      ++i;
      continue;
    }
    const Utf8Char c = decodeUtf8(utf8, i);
    if (c.length == 0) {
      ++i;
      continue;
    }
    if (c.codePoint >= 0x80 && c.codePoint <= 0x9F) return true;
    i += c.length;
  }
  return false;
}

bool holdsControlByte(std::string_view sjisText) {
  for (char c : sjisText)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

std::span<const Target> targets() {
  static constexpr std::array<Target, 13> kTargets{{
      {"key_decoder", keyDecoderTarget},
      {"config_file", configFileTarget},
      {"multiplier_list", multiplierListTarget},
      {"code_file", codeFileTarget},
      {"log_records", logRecordsTarget},
      {"message_keying", messageKeyingTarget},
      {"txtlog", txtlogTarget},
      {"text_glyphs", textGlyphsTarget},
      {"summary_file", summaryFileTarget},
      {"call_lists", callListsTarget},
      {"serial_line", serialLineTarget},
      {"station_message", stationMessageTarget},
      {"presence_message", presenceMessageTarget},
  }};
  return kTargets;
}

}  // namespace tarn::fuzz
