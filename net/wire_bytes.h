// The byte layout every message between positions shares: little-endian numbers of 1 to 8 bytes and
// texts led by their length in one byte, written by the encoders and read back by a bounded reader that
// trusts nothing of what it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

inline void putNumber(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// At most `most` bytes of text (and never more than a length byte counts), led by its length.
inline void putText(std::string& out, std::string_view text, std::size_t most) {
  text = text.substr(0, most);
  out.push_back(static_cast<char>(text.size()));
  out += text;
}

// A bounded reader: every read fails (ok false, nothing given) once the payload is used up.
struct WireReader {
  std::string_view bytes;
  std::size_t at = 0;
  bool ok = true;

  std::uint64_t number(int n) {
    if (at + static_cast<std::size_t>(n) > bytes.size()) {
      ok = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
    at += static_cast<std::size_t>(n);
    return v;
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(number(1)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(number(4)); }
  std::string_view take(std::size_t n) {
    if (at + n > bytes.size()) {
      ok = false;
      return {};
    }
    const std::string_view s = bytes.substr(at, n);
    at += n;
    return s;
  }
  // A text led by its length; longer than `most` fails.
  std::string text(std::size_t most) {
    const std::size_t n = static_cast<std::size_t>(number(1));
    if (!ok || n > most) {
      ok = false;
      return {};
    }
    return std::string(take(n));
  }
  bool done() const { return ok && at == bytes.size(); }
};

// True when no byte of the text is a C0 control or DEL.
inline bool noControls(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace tarn
