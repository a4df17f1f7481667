// The byte parser of the terminal's keys. `pending` holds at most one unfinished sequence (at most
// 64 bytes); everything before it has been turned into keys or dropped.
#include "base/key_decoder.h"

#include "base/sjis.h"

#include <array>
#include <vector>

namespace tarn {
namespace {

constexpr std::size_t kMaxSequence = 64;

struct Mods {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// The modifier parameter of a sequence: 1 + the sum of shift 1, alt 2, ctrl 4, super 8, hyper 16,
// meta 32, caps lock 64, num lock 128.
Mods modsFrom(KeyDecoder& decoder, long value) {
  Mods mods;
  if (value < 1 || value > 256) return mods;
  const long bits = value - 1;
  mods.shift = bits & 1;
  mods.alt = bits & 2;
  mods.ctrl = bits & 4;
  if (bits & 64) decoder.capsLockReported = true;
  return mods;
}

void emit(KeyDecoder& decoder, KeyCode code, Mods mods = {}) {
  KeyEvent event;
  event.code = code;
  event.shift = mods.shift;
  event.ctrl = mods.ctrl;
  event.alt = mods.alt;
  decoder.keys.push_back(event);
}

bool isLetter(std::uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void emitLetter(KeyDecoder& decoder, char letter, Mods mods) {
  KeyEvent event;
  event.code = letterKey(letter);
  event.shift = mods.shift || (letter >= 'A' && letter <= 'Z');
  event.letter = true;
  decoder.keys.push_back(event);
}

// GRPH with a letter; letters without a GRPH code the program uses give character code 0.
void emitGrph(KeyDecoder& decoder, char letter, Mods mods) {
  mods.alt = true;
  emit(decoder, grphKey(letter), mods);
}

// The character of an unshifted key with SHIFT on a US keyboard, for terminals that report the
// base key and SHIFT but not the character they give together.
std::uint32_t usShifted(std::uint32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  static constexpr std::string_view plain = "1234567890-=[]\\;',./`";
  static constexpr std::string_view shifted = "!@#$%^&*()_+{}|:\"<>?~";
  const auto at = plain.find(static_cast<char>(c));
  return c < 0x80 && at != std::string_view::npos ? static_cast<std::uint32_t>(shifted[at]) : c;
}

// A key that gives the character `c` (already shifted as the host typed it), with modifiers.
void emitCharacter(KeyDecoder& decoder, std::uint32_t c, Mods mods) {
  switch (c) {
    case 0x0D: emit(decoder, key::enter, mods); return;
    case 0x09: emit(decoder, key::tab, mods); return;
    case 0x08:
    case 0x7F: emit(decoder, key::bs, mods); return;
    case 0x1B: emit(decoder, key::esc, mods); return;
    default: break;
  }
  if (isLetter(c)) {
    const char letter = static_cast<char>(c);
    if (mods.ctrl) {
      emit(decoder, ctrlKey(letter), mods);
    } else if (mods.alt) {
      emitGrph(decoder, letter, mods);
    } else {
      emitLetter(decoder, letter, mods);
    }
    return;
  }
  if (mods.ctrl || mods.alt) return;  // no PC-98 key gives these
  if (c >= 0x20 && c < 0x7F) {
    const KeyCode code = characterKey(static_cast<char>(c));
    if (code != 0) emit(decoder, code, mods);
    return;
  }
  if (c >= 0xA0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
    KeyEvent event;
    event.text = static_cast<char32_t>(c);
    decoder.keys.push_back(event);
  }
}

enum class Nav { homeKey, endKey, insKey, delKey, pageUp, pageDown, up, down, left, right, backTab };

void emitNav(KeyDecoder& decoder, Nav nav, Mods mods) {
  static constexpr std::array<KeyCode, 10> codes = {key::homeClr, key::help,   key::ins,  key::del,
                                                   key::rollDown, key::rollUp, key::up,   key::down,
                                                   key::left,     key::right};
  if (nav == Nav::backTab) {
    mods.shift = true;
    emit(decoder, key::tab, mods);
    return;
  }
  emit(decoder, codes[static_cast<int>(nav)], mods);
}

// The host's function key n (1..12) with modifiers.
void emitFunction(KeyDecoder& decoder, int n, Mods mods) {
  if (n >= 1 && n <= 10) {
    if (mods.ctrl) {
      emit(decoder, ctrlFunctionKey(n), mods);
    } else if (mods.shift) {
      emit(decoder, shiftFunctionKey(n), mods);
    } else if (!mods.alt) {
      emit(decoder, functionKey(n), mods);
    }
  } else if (n == 11) {
    if (mods.ctrl || mods.alt) return;
    emit(decoder, mods.shift ? key::shiftNfer : key::nfer, mods);
  } else if (n == 12) {
    if (mods.ctrl) {
      KeyEvent event;
      event.capsToggle = true;
      event.ctrl = true;
      decoder.keys.push_back(event);
    } else if (mods.shift) {
      emit(decoder, key::shiftEnter, mods);
    } else if (!mods.alt) {
      emit(decoder, key::xfer, mods);
    }
  }
}

// A kitty protocol key: `code` is the unshifted key (a character or a functional key in the
// private-use area), `shifted` the character with SHIFT when the terminal sends it.
void emitKittyKey(KeyDecoder& decoder, long code, long shifted, Mods mods) {
  if (code >= 57399 && code <= 57416) {  // the keypad's characters and Enter
    static constexpr std::string_view keypad = "0123456789./*-+\r=,";
    emitCharacter(decoder, static_cast<unsigned char>(keypad[code - 57399]), mods);
    return;
  }
  if (code >= 57417 && code <= 57426) {  // the keypad's movement keys
    static constexpr std::array<Nav, 10> navs = {Nav::left,   Nav::right,    Nav::up,      Nav::down,
                                                Nav::pageUp, Nav::pageDown, Nav::homeKey, Nav::endKey,
                                                Nav::insKey, Nav::delKey};
    emitNav(decoder, navs[code - 57417], mods);
    return;
  }
  if (code < 0 || code > 0x10FFFF || (code >= 0xE000 && code <= 0xF8FF)) {
    return;  // modifier keys, lock keys, media keys, F13 and up: nothing on the PC-98
  }
  std::uint32_t c = static_cast<std::uint32_t>(code);
  if (mods.shift && c == '@') {
    c = '~';  // the @ key of a Japanese keyboard with SHIFT: SHIFT @ as on the PC-98, whatever its layout gives
  } else if (mods.shift && c >= 0x20 && c != 0x7F) {
    c = shifted > 0 && shifted <= 0x10FFFF ? static_cast<std::uint32_t>(shifted) : usShifted(c);
  }
  emitCharacter(decoder, c, mods);
}

// One parameter of a sequence: numbers separated by ':'; -1 where a number is missing.
using Param = std::vector<long>;

std::vector<Param> parseParams(std::string_view text) {
  std::vector<Param> params(1, Param(1, -1));
  for (char ch : text) {
    if (ch == ';') {
      params.emplace_back(1, -1);
    } else if (ch == ':') {
      params.back().push_back(-1);
    } else if (ch >= '0' && ch <= '9') {
      long& value = params.back().back();
      if (value < 0) value = 0;
      if (value < 100000000) value = value * 10 + (ch - '0');
    }
  }
  return params;
}

long paramAt(const std::vector<Param>& params, std::size_t i, std::size_t sub = 0, long fallback = -1) {
  if (i >= params.size() || sub >= params[i].size() || params[i][sub] < 0) return fallback;
  return params[i][sub];
}

void handleTilde(KeyDecoder& decoder, const std::vector<Param>& params) {
  const long n = paramAt(params, 0);
  if (n == 27) {  // xterm modifyOtherKeys: CSI 27 ; mod ; code ~
    const Mods mods = modsFrom(decoder, paramAt(params, 1, 0, 1));
    const long code = paramAt(params, 2);
    if (code >= 0 && code <= 0x10FFFF) emitCharacter(decoder, static_cast<std::uint32_t>(code), mods);
    return;
  }
  const Mods mods = modsFrom(decoder, paramAt(params, 1, 0, 1));
  if (paramAt(params, 1, 1) == 3) return;  // a key released (kitty event type 3)
  switch (n) {
    case 1: case 7: emitNav(decoder, Nav::homeKey, mods); return;
    case 2: emitNav(decoder, Nav::insKey, mods); return;
    case 3: emitNav(decoder, Nav::delKey, mods); return;
    case 4: case 8: emitNav(decoder, Nav::endKey, mods); return;
    case 5: emitNav(decoder, Nav::pageUp, mods); return;
    case 6: emitNav(decoder, Nav::pageDown, mods); return;
    case 11: case 12: case 13: case 14: case 15: emitFunction(decoder, static_cast<int>(n - 10), mods); return;
    case 17: case 18: case 19: case 20: case 21: emitFunction(decoder, static_cast<int>(n - 11), mods); return;
    case 23: case 24: emitFunction(decoder, static_cast<int>(n - 12), mods); return;
    default: return;  // paste markers, F13 and up, unknown keys
  }
}

// The finals that CSI and SS3 share: the cursor keys, Home, End and F1..F4. False for any other.
bool emitCursorOrF1ToF4(KeyDecoder& decoder, char final, const Mods& mods) {
  switch (final) {
    case 'A': emitNav(decoder, Nav::up, mods); return true;
    case 'B': emitNav(decoder, Nav::down, mods); return true;
    case 'C': emitNav(decoder, Nav::right, mods); return true;
    case 'D': emitNav(decoder, Nav::left, mods); return true;
    case 'H': emitNav(decoder, Nav::homeKey, mods); return true;
    case 'F': emitNav(decoder, Nav::endKey, mods); return true;
    case 'P': case 'Q': case 'R': case 'S': emitFunction(decoder, final - 'P' + 1, mods); return true;
    default: return false;
  }
}

void handleCsi(KeyDecoder& decoder, std::string_view body, char final) {
  // body: parameter bytes then intermediate bytes.
  std::size_t split = 0;
  while (split < body.size() && static_cast<unsigned char>(body[split]) >= 0x30) ++split;
  const std::string_view paramText = body.substr(0, split);
  const bool intermediates = split < body.size();
  const char marker = paramText.empty() ? 0 : paramText[0];
  if (marker == '?') {
    if (final == 'u' && !intermediates) {
      decoder.kittyFlags = static_cast<int>(paramAt(parseParams(paramText.substr(1)), 0, 0, 0));
    } else if (final == 'c') {
      decoder.deviceAttributes = true;
    }
    return;
  }
  if (marker == '<' || marker == '=' || marker == '>' || intermediates) return;  // mouse, replies
  const std::vector<Param> params = parseParams(paramText);
  if (final == '~') {
    handleTilde(decoder, params);
    return;
  }
  if (paramAt(params, 1, 1) == 3) return;  // a key released
  const Mods mods = modsFrom(decoder, paramAt(params, 1, 0, 1));
  switch (final) {
    case 'u': {
      const long code = paramAt(params, 0);
      if (code >= 0) emitKittyKey(decoder, code, paramAt(params, 0, 1), mods);
      return;
    }
    case 'Z': emitNav(decoder, Nav::backTab, mods); return;
    default: emitCursorOrF1ToF4(decoder, final, mods); return;
  }
}

// SS3 finals: the cursor keys, F1..F4 and the application keypad.
void handleSs3(KeyDecoder& decoder, std::string_view modifiers, char final) {
  const Mods mods = modsFrom(decoder, paramAt(parseParams(modifiers), modifiers.find(';') == std::string_view::npos ? 0 : 1, 0, 1));
  if (emitCursorOrF1ToF4(decoder, final, mods)) return;
  switch (final) {
    case 'M': emitCharacter(decoder, 0x0D, mods); return;
    case 'X': emitCharacter(decoder, '=', mods); return;
    default: break;
  }
  if (final >= 'j' && final <= 'y') {
    static constexpr std::string_view keypad = "*+,-./0123456789";
    emitCharacter(decoder, static_cast<unsigned char>(keypad[final - 'j']), mods);
  }
}

// A plain control byte: CTRL with a letter, or the control keys.
void handleControl(KeyDecoder& decoder, unsigned char b) {
  switch (b) {
    case 0x0D: emit(decoder, key::enter); return;
    case 0x09: emit(decoder, key::tab); return;
    case 0x08: emit(decoder, key::ctrlH, Mods{false, false, true}); return;
    default: break;
  }
  if (b >= 0x01 && b <= 0x1A) emit(decoder, ctrlKey(static_cast<char>(b + 0x40)), Mods{false, false, true});
}

enum : std::size_t { kNeedMore = 0 };

// Decodes one key or sequence at the start of `s`; returns the bytes used, or kNeedMore when `s`
// is an unfinished sequence that further bytes may complete.
std::size_t parseOne(KeyDecoder& decoder, std::string_view s) {
  const unsigned char b = static_cast<unsigned char>(s[0]);
  if (b == 0x1B) {
    if (s.size() < 2) return kNeedMore;
    const unsigned char c = static_cast<unsigned char>(s[1]);
    if (c == '[') {
      if (s.size() < 3) return kNeedMore;
      if (s[2] == '[') {  // the Linux console's F1..F5: CSI [ A .. CSI [ E
        if (s.size() < 4) return kNeedMore;
        if (s[3] >= 'A' && s[3] <= 'E') emitFunction(decoder, s[3] - 'A' + 1, Mods{});
        return static_cast<unsigned char>(s[3]) >= 0x20 ? 4 : 3;
      }
      std::size_t i = 2;
      while (i < s.size()) {
        const unsigned char p = static_cast<unsigned char>(s[i]);
        if (p >= 0x40 && p <= 0x7E) {
          // An over-long sequence is dropped whole whether it came in one read or in several.
          if (i + 1 <= kMaxSequence) handleCsi(decoder, s.substr(2, i - 2), static_cast<char>(p));
          return i + 1;
        }
        if (p < 0x20 || p > 0x7E) return i;  // broken off: drop it, the byte starts afresh
        ++i;
      }
      if (s.size() > kMaxSequence) {
        decoder.skipping = true;
        return s.size();
      }
      return kNeedMore;
    }
    if (c == 'O') {
      // At most seven parameter bytes: the first nine bytes of a longer one are dropped and what
      // follows them starts afresh, however the bytes were read.
      constexpr std::size_t kMaxSs3 = 9;
      std::size_t i = 2;
      while (i < s.size() && i < kMaxSs3 && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
      if (i == kMaxSs3) return kMaxSs3;
      if (i == s.size()) return kNeedMore;
      const unsigned char f = static_cast<unsigned char>(s[i]);
      if (f >= 0x40 && f <= 0x7E) {
        handleSs3(decoder, s.substr(2, i - 2), static_cast<char>(f));
        return i + 1;
      }
      emitGrph(decoder, 'O', Mods{true, true, false});  // Alt+Shift+O, then the byte afresh
      return 2;
    }
    if (isLetter(c)) {
      emitGrph(decoder, static_cast<char>(c), Mods{c <= 'Z', true, false});
      return 2;
    }
    if (c >= 0x20 && c < 0x7F) return 2;  // Alt with a character no PC-98 key has
    emit(decoder, key::esc);  // ESC, then the next byte on its own
    return 1;
  }
  if (b < 0x20) {
    handleControl(decoder, b);
    return 1;
  }
  if (b == 0x7F) {
    emit(decoder, key::bs);
    return 1;
  }
  if (b < 0x80) {
    emitCharacter(decoder, b, Mods{});
    return 1;
  }
  // UTF-8, through the decoder the Shift-JIS conversions use; a malformed byte is dropped on its own.
  const Utf8Char c = decodeUtf8(s, 0);
  if (c.incomplete) return kNeedMore;
  if (c.length == 0) return 1;
  emitCharacter(decoder, c.codePoint, Mods{});
  return c.length;
}

void drain(KeyDecoder& decoder) {
  std::size_t used = 0;
  std::string_view rest(decoder.pending);
  while (!rest.empty()) {
    if (decoder.skipping) {
      const unsigned char b = static_cast<unsigned char>(rest[0]);
      // ESC, a control byte or a byte beyond ASCII breaks the sequence off, as it does one that is
      // not over-long: it starts afresh.
      if (b < 0x20 || b > 0x7E) {
        decoder.skipping = false;
        continue;
      }
      if (b >= 0x40 && b <= 0x7E) decoder.skipping = false;
      rest.remove_prefix(1);
      ++used;
      continue;
    }
    const std::size_t n = parseOne(decoder, rest);
    if (n == kNeedMore) break;
    rest.remove_prefix(n);
    used += n;
  }
  decoder.pending.erase(0, used);
}

}  // namespace

void feed(KeyDecoder& decoder, std::string_view bytes) {
  if (bytes.empty()) return;
  decoder.pending.append(bytes);
  decoder.pendingMs = 0;
  drain(decoder);
}

void elapsed(KeyDecoder& decoder, int ms) {
  if (!awaitingMore(decoder) || ms <= 0) return;
  decoder.pendingMs += ms;
  if (decoder.pendingMs < decoder.escTimeoutMs) return;
  // An over-long sequence that never got its final byte ends with the silence, so the next keys count.
  decoder.skipping = false;
  // Nothing more came: what is waiting is all the terminal sent.
  if (decoder.pending == "\x1b") {
    emit(decoder, key::esc);
  } else if (decoder.pending == "\x1bO") {
    emitGrph(decoder, 'O', Mods{true, true, false});
  }
  decoder.pending.clear();
  decoder.pendingMs = 0;
}

std::optional<KeyEvent> takeKey(KeyDecoder& decoder) {
  if (decoder.keys.empty()) return std::nullopt;
  KeyEvent event = decoder.keys.front();
  decoder.keys.pop_front();
  return event;
}

}  // namespace tarn
