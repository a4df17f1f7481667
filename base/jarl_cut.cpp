#include "base/jarl_cut.h"

#include <algorithm>
#include <cctype>

#include "base/text_helpers.h"

namespace tarn {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string strictFirstWord(std::string_view exchange) {
  std::size_t end = exchange.find(' ');
  return std::string(exchange.substr(0, end == std::string_view::npos ? exchange.size() : end));
}

std::string lenientFirstWord(std::string_view exchange) {
  if (exchange.empty()) return {};
  std::size_t end = exchange.find(' ', 1);
  return std::string(exchange.substr(0, end == std::string_view::npos ? exchange.size() : end));
}

std::optional<std::string_view> exchangeAfterFlagView(std::string_view exchange) {
  const std::size_t flag = exchange.substr(0, exchange.find(' ')).rfind('#');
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

std::string jarlCut(std::string_view text) { return leadingNumber(text); }

std::string applyCut(std::string_view text, int c) {
  const std::size_t n = text.size();
  if (c < 0) {
    const std::size_t k = std::min<std::size_t>(n, static_cast<std::size_t>(-static_cast<long>(c)));
    return std::string(text.substr(k));
  }
  const std::size_t k = std::min<std::size_t>(n, static_cast<std::size_t>(c));
  return std::string(text.substr(0, n - k));
}

std::string applyTail(std::string_view text, int t) {
  const std::size_t n = text.size();
  if (t > 0) {
    const std::size_t k = std::min<std::size_t>(n, static_cast<std::size_t>(t));
    return std::string(text.substr(n - k));
  }
  if (t < 0) {
    const std::size_t k = std::min<std::size_t>(n, static_cast<std::size_t>(-static_cast<long>(t)));
    return std::string(text.substr(0, k));
  }
  return std::string(text);
}

std::string shapeKey(std::string_view word, bool local, const KeyShape& shape, bool cutEnabled) {
  std::string w(word);
  if (cutEnabled) w = applyCut(w, local ? shape.lcut : shape.cut);
  return applyTail(w, local ? shape.ltail : shape.tail);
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
