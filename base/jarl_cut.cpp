#include "base/jarl_cut.h"

#include <algorithm>
#include <cctype>

#include "base/text_helpers.h"

namespace tarn {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string_view strictFirstWordView(std::string_view exchange) {
  std::size_t end = exchange.find(' ');
  return exchange.substr(0, end == std::string_view::npos ? exchange.size() : end);
}

std::string strictFirstWord(std::string_view exchange) { return std::string(strictFirstWordView(exchange)); }

std::string_view lenientFirstWordView(std::string_view exchange) {
  if (exchange.empty()) return {};
  std::size_t end = exchange.find(' ', 1);
  return exchange.substr(0, end == std::string_view::npos ? exchange.size() : end);
}

std::string lenientFirstWord(std::string_view exchange) { return std::string(lenientFirstWordView(exchange)); }

std::optional<std::string_view> exchangeAfterFlagView(std::string_view exchange) {
  // The last "#" before the first blank.
  std::size_t flag = std::string_view::npos;
  for (std::size_t i = 0; i < exchange.size() && exchange[i] != ' '; ++i)
    if (exchange[i] == '#') flag = i;
  if (flag == std::string_view::npos) return std::nullopt;
  return exchange.substr(flag + 1);
}

std::optional<std::string> exchangeAfterFlag(std::string_view exchange) {
  const std::optional<std::string_view> after = exchangeAfterFlagView(exchange);
  if (!after) return std::nullopt;
  return std::string(*after);
}

std::string joinedNonBlank(std::string_view exchange) {
  std::string out(exchange.size(), '\0');
  std::size_t n = 0;
  for (char c : exchange)
    if (c != ' ') out[n++] = c;
  out.resize(n);
  return out;
}

std::string_view jarlCutView(std::string_view text) { return leadingNumberView(text); }

std::string jarlCut(std::string_view text) { return std::string(jarlCutView(text)); }

std::string_view applyCutView(std::string_view text, int c) {
  const std::size_t n = text.size();
  if (c < 0) {
    const std::size_t k = std::min<std::size_t>(n, static_cast<std::size_t>(-static_cast<long>(c)));
    return text.substr(k);
  }
  const std::size_t k = std::min<std::size_t>(n, static_cast<std::size_t>(c));
  return text.substr(0, n - k);
}

std::string applyCut(std::string_view text, int c) { return std::string(applyCutView(text, c)); }

std::string_view applyTailView(std::string_view text, int t) {
  const std::size_t n = text.size();
  if (t > 0) {
    const std::size_t k = std::min<std::size_t>(n, static_cast<std::size_t>(t));
    return text.substr(n - k);
  }
  if (t < 0) {
    const std::size_t k = std::min<std::size_t>(n, static_cast<std::size_t>(-static_cast<long>(t)));
    return text.substr(0, k);
  }
  return text;
}

std::string applyTail(std::string_view text, int t) { return std::string(applyTailView(text, t)); }

std::string_view shapeKeyView(std::string_view word, bool local, const KeyShape& shape, bool cutEnabled) {
  if (cutEnabled) word = applyCutView(word, local ? shape.lcut : shape.cut);
  return applyTailView(word, local ? shape.ltail : shape.tail);
}

std::string shapeKey(std::string_view word, bool local, const KeyShape& shape, bool cutEnabled) {
  return std::string(shapeKeyView(word, local, shape, cutEnabled));
}

bool localListActive(std::span<const std::string> localList) {
  return !localList.empty() && !localList[0].empty();
}

bool hasLocalPrefix(std::span<const std::string> localList, std::string_view text) {
  if (!localListActive(localList)) return false;
  return std::any_of(localList.begin(), localList.end(), [&](const std::string& code) {
    return !code.empty() && text.starts_with(code);
  });
}

bool isLocalText(std::span<const std::string> localList, int locMin, std::string_view text) {
  return hasLocalPrefix(localList, text) && static_cast<long>(text.size()) >= static_cast<long>(locMin);
}

std::string prefixMultiplier(std::string_view call, int rule) {
  std::string c = strictFirstWord(call);
  std::string prefix = c.substr(0, 3);
  if (rule != 2) return prefix;
  const std::size_t slash = c.find('/');
  if (slash == std::string::npos) return prefix;
  const std::string_view after = std::string_view(c).substr(slash + 1);
  if (!after.empty() && isDigit(after[0])) {
    if (prefix.size() >= 3) prefix[2] = after[0];
    return prefix;
  }
  if (after.starts_with("JD1") || after.starts_with("JR6")) return std::string(after.substr(0, 3));
  return prefix;
}

}  // namespace tarn
