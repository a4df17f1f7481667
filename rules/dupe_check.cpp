#include "rules/dupe_check.h"

#include <algorithm>

#include "config/settings.h"
#include "base/qso_record.h"
#include "rules/exchange_rules.h"
#include "rules/multiplier_list.h"
#include "rules/qso_line.h"
#include "base/text_helpers.h"

namespace tarn {

std::string dupeKey(const QsoRecord& qso) { return std::string(dupeCall(qso)); }

PackedCall packCall(std::string_view call) {
  const std::size_t n = std::min<std::size_t>(call.size(), kCallWidth);
  std::uint8_t b[kCallWidth] = {};
  std::copy_n(call.data(), n, b);
  auto word = [&b](std::size_t i) {
    return std::uint32_t{b[i]} | std::uint32_t{b[i + 1]} << 8 | std::uint32_t{b[i + 2]} << 16 | std::uint32_t{b[i + 3]} << 24;
  };
  PackedCall k;
  k.low = word(0);
  k.mid = word(4);
  // The length keeps "AB" apart from "AB" followed by a zero byte.
  k.high = static_cast<std::uint16_t>((b[8] | b[9] << 8) ^ (n << 12));
  return k;
}

namespace {

// The home slot of a key in a table of `size` slots: the high bits of its hash scaled to the size.
std::size_t slotOf(const PackedCall& k, std::size_t size) {
  const std::uint64_t low = k.low | (std::uint64_t{k.mid} << 32);
  const std::uint64_t h = (low ^ (low >> 29) ^ (std::uint64_t{k.high} << 47)) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>((static_cast<unsigned __int128>(h) * size) >> 64);
}

std::size_t nextSlot(std::size_t i, std::size_t size) { return i + 1 == size ? 0 : i + 1; }

// The slots `keys` keys need: at most three quarters full, 64 at least.
std::size_t slotsFor(std::size_t keys) { return std::max<std::size_t>(64, (keys * 4 + 2) / 3); }

bool roomFor(const DupeIndex& index, std::size_t keys) {
  return index.slots.size() >= 64 && index.slots.size() * 3 >= keys * 4;
}

// The table built again at `size` slots, its keys taken over.
void resizeSlots(DupeIndex& index, std::size_t size) {
  std::vector<DupeIndex::Slot> old = std::move(index.slots);
  index.slots.assign(size, DupeIndex::Slot{});
  for (const DupeIndex::Slot& s : old) {
    if (s.chain.first == DupeIndex::kNoNode) continue;
    std::size_t i = slotOf(s.key, size);
    while (index.slots[i].chain.first != DupeIndex::kNoNode) i = nextSlot(i, size);
    index.slots[i] = s;
  }
}

// The slot that holds a key; the size of the table when none does.
std::size_t slotHolding(const DupeIndex& index, const PackedCall& key) {
  const std::size_t size = index.slots.size();
  if (size == 0) return 0;
  for (std::size_t i = slotOf(key, size);; i = nextSlot(i, size)) {
    const DupeIndex::Slot& s = index.slots[i];
    if (s.chain.first == DupeIndex::kNoNode) return index.slots.size();
    if (s.key == key) return i;
  }
}

}  // namespace

const DupeIndex::Chain* findChain(const DupeIndex& index, const PackedCall& key) {
  const std::size_t slot = slotHolding(index, key);
  return slot < index.slots.size() ? &index.slots[slot].chain : nullptr;
}

DupeIndex::Chain& chainOf(DupeIndex& index, const PackedCall& key) {
  // Past the room it was built with the table doubles, so a long log rarely moves its keys.
  if (!roomFor(index, index.keys + 1)) resizeSlots(index, std::max(slotsFor(index.keys + 1), 2 * index.slots.size()));
  const std::size_t size = index.slots.size();
  for (std::size_t i = slotOf(key, size);; i = nextSlot(i, size)) {
    DupeIndex::Slot& s = index.slots[i];
    if (s.chain.first == DupeIndex::kNoNode) {
      s.key = key;
      ++index.keys;
      return s.chain;   // still empty: the caller links its node at once
    }
    if (s.key == key) return s.chain;
  }
}

namespace {

// The links grow with the log in steps of an eighth, not by doubling: a long log does not carry
// room for as many QSOs again. Built for a whole log they get the same room, so the first QSO logged
// after start-up does not copy them all.
void reserveLinks(DupeIndex& index, std::size_t size) {
  if (index.links.capacity() < size) index.links.reserve(size + size / 8);
}

void growLinks(DupeIndex& index, std::size_t size) {
  reserveLinks(index, size);
  index.links.resize(size);
}

}  // namespace

void clearDupeIndex(DupeIndex& index, std::size_t nodes) {
  // Room for a key per node and the headroom the links get, unless the table has room for the
  // nodes already: built once for the whole log.
  const std::size_t size = roomFor(index, nodes) ? index.slots.size() : slotsFor(nodes + nodes / 8);
  index.slots.assign(size, DupeIndex::Slot{});
  index.keys = 0;
  reserveLinks(index, nodes + 1);
  index.links.assign(nodes, DupeIndex::Link{});
  index.indexed = 0;
}

void rebuildDupeIndex(DupeIndex& index, const LogNodes& nodes) {
  clearDupeIndex(index, nodes.size());
  // The index now counts 0 nodes as taken in, so the sync starts at the first node and cannot turn
  // back into a rebuild.
  syncDupeIndex(index, nodes);
}

namespace {

// Links node p (the last node taken in so far plus one) to the end of its key's chain.
void appendToChain(DupeIndex& index, DupeIndex::Chain& chain, std::size_t p, const QsoRecord& q) {
  const auto pos = static_cast<std::uint32_t>(p);
  // Writing the whole link also clears any old next position, which makes p the end of the chain.
  // Since p goes to the end, it must be greater than every position already in the chain.
  index.links[p] = DupeIndex::Link{DupeIndex::kNoNode, q.band, q.mode};
  if (chain.first == DupeIndex::kNoNode) chain.first = pos;
  else index.links[chain.last].next = pos;
  chain.last = pos;
}

}  // namespace

void syncDupeIndex(DupeIndex& index, const LogNodes& nodes) {
  // Only a shorter log is noticed here. A node changed in place leaves the count as it was;
  // freshChain or relinkDupeIndex deals with that.
  if (nodes.size() < index.indexed) {
    rebuildDupeIndex(index, nodes);
    return;
  }
  // The links must cover the new nodes before the loop writes to them. This moves only the link
  // array, so the chain reference handed to appendToChain is not affected.
  growLinks(index, nodes.size());
  for (std::size_t i = index.indexed; i < nodes.size(); ++i)
    appendToChain(index, chainOf(index, packCall(dupeCall(nodes[i]))), i, nodes[i].qso);
  index.indexed = nodes.size();
}

bool isPhoneGroup(Mode mode) { return mode == Mode::kSsb || mode == Mode::kFm; }

namespace {

// The walk of the normal check over a chain, up to the node at `before`; result.previous is left to the
// caller when no duplicate.
DupeCheckResult walkChain(const DupeIndex& index, std::uint32_t first, const QsoRecord& qso, bool modeRule,
                          bool countHigh, std::uint32_t before = DupeIndex::kNoNode) {
  DupeCheckResult r;
  for (std::uint32_t p = first; p != DupeIndex::kNoNode && p < before; p = index.links[p].next) {
    const DupeIndex::Link& other = index.links[p];
    if (other.band != qso.band) {
      r.workedOtherBand = true;
      continue;
    }
    const Mode otherMode = static_cast<Mode>(other.mode);
    const bool crossGroup = (otherMode == Mode::kCw && isPhoneGroup(modeOf(qso))) ||
                            (modeOf(qso) == Mode::kCw && isPhoneGroup(otherMode));
    if (modeRule && crossGroup) {
      r.workedOtherBand = true;
      if (countHigh) r.countHighPartner = p;
      continue;
    }
    r.duplicate = true;
    r.previous = p;
    break;
  }
  return r;
}

// The first node of the key's chain after checking the chain against the log (rebuilt once when an
// edit left it stale); kNoNode when the key is not in the log.
std::uint32_t freshChain(DupeIndex& index, const LogNodes& nodes, std::string_view key) {
  syncDupeIndex(index, nodes);
  const PackedCall packed = packCall(key);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Looked up again on each attempt, because a rebuild can replace the slot array and leave the
    // earlier pointer dangling.
    const DupeIndex::Chain* chain = findChain(index, packed);
    if (chain == nullptr) return DupeIndex::kNoNode;
    bool fresh = true;
    for (std::uint32_t p = chain->first; p != DupeIndex::kNoNode && fresh; p = index.links[p].next) {
      // Compares each link with the node it stands for. This sees nodes that left the key or
      // changed band or mode, but not a node edited into this key from another, which is not on
      // this chain; such an edit has to reach the index through relinkDupeIndex or a rebuild.
      fresh = p < nodes.size() && dupeCall(nodes[p]) == key &&
              nodes[p].qso.band == index.links[p].band && nodes[p].qso.mode == index.links[p].mode;
    }
    if (fresh) return chain->first;
    rebuildDupeIndex(index, nodes);
  }
  return DupeIndex::kNoNode;
}

}  // namespace

DupeCheckResult checkDuplicate(DupeIndex& index, const LogNodes& nodes, const QsoRecord& qso, bool modeRule,
                               bool countHigh) {
  if (nodes.empty()) return DupeCheckResult{};
  DupeCheckResult r = walkChain(index, freshChain(index, nodes, dupeCall(qso)), qso, modeRule, countHigh);
  if (!r.duplicate) r.previous = nodes.size() - 1;   // the walk ended there
  return r;
}

DupeCheckResult checkDuplicateAmongEarlier(DupeIndex& index, std::size_t position, const QsoRecord& qso,
                                           bool modeRule, bool countHigh) {
  DupeIndex::Chain& chain = chainOf(index, packCall(dupeCall(qso)));
  DupeCheckResult r = walkChain(index, chain.first, qso, modeRule, countHigh);
  if (index.links.size() <= position) growLinks(index, position + 1);
  appendToChain(index, chain, position, qso);
  index.indexed = position + 1;
  return r;
}

DupeCheckResult checkDuplicateBefore(const DupeIndex& index, std::size_t position, const QsoRecord& qso,
                                     bool modeRule, bool countHigh) {
  const DupeIndex::Chain* chain = findChain(index, packCall(dupeCall(qso)));
  if (chain == nullptr) return DupeCheckResult{};
  return walkChain(index, chain->first, qso, modeRule, countHigh, static_cast<std::uint32_t>(position));
}

DupeCheckResult checkDuplicateInEdit(DupeIndex& index, const LogNodes& nodes, const QsoRecord& qso,
                                     std::optional<std::size_t> editedPosition, bool modeRule) {
  DupeCheckResult r;
  if (nodes.empty()) return r;
  r.previous = nodes.size() - 1;   // the walk of the whole log ends there
  for (std::uint32_t p = freshChain(index, nodes, dupeCall(qso)); p != DupeIndex::kNoNode; p = index.links[p].next) {
    const DupeIndex::Link& n = index.links[p];
    if (editedPosition == p || n.band != qso.band) continue;
    if (modeRule && n.mode != qso.mode) continue;
    r.duplicate = true;
    r.previous = p;
    break;
  }
  return r;
}

namespace {

// Frees the slot of a key whose chain became empty; the keys after it in its run of slots move back,
// so that every look-up still finds its key before the first free slot.
void eraseSlot(DupeIndex& index, std::size_t hole) {
  const std::size_t size = index.slots.size();
  index.slots[hole] = DupeIndex::Slot{};
  --index.keys;
  for (std::size_t j = nextSlot(hole, size); index.slots[j].chain.first != DupeIndex::kNoNode; j = nextSlot(j, size)) {
    const std::size_t home = slotOf(index.slots[j].key, size);
    // The key at j stays where it is when its home lies in (hole, j].
    const bool homeBetween = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (homeBetween) continue;
    index.slots[hole] = index.slots[j];
    index.slots[j] = DupeIndex::Slot{};
    hole = j;
  }
}

// Takes node p out of its chain; false when the chain does not hold it.
bool unlinkNode(DupeIndex& index, const PackedCall& key, std::uint32_t p) {
  const std::size_t slot = slotHolding(index, key);
  if (slot == index.slots.size()) return false;
  DupeIndex::Chain& chain = index.slots[slot].chain;
  // The links point forwards only, so the walk remembers the node before p in order to join the
  // chain around it.
  std::uint32_t before = DupeIndex::kNoNode;
  std::uint32_t at = chain.first;
  while (at != DupeIndex::kNoNode && at != p) {
    before = at;
    at = index.links[at].next;
  }
  if (at == DupeIndex::kNoNode) return false;
  const std::uint32_t next = index.links[p].next;
  if (before == DupeIndex::kNoNode) chain.first = next;
  else index.links[before].next = next;
  // Taking 12 out of 4, 9, 12 makes 9 the last node; taking out a sole node leaves both ends at
  // kNoNode.
  if (chain.last == p) chain.last = before;
  // An empty chain marks its slot as free, which would cut short the search for keys stored after
  // it. eraseSlot has to close the gap at once, and the chain reference must not be used
  // afterwards.
  if (chain.first == DupeIndex::kNoNode) eraseSlot(index, slot);
  return true;
}

// Links node p into its key's chain at its place in log order.
void linkNode(DupeIndex& index, const PackedCall& key, std::uint32_t p, const QsoRecord& q) {
  DupeIndex::Chain& chain = chainOf(index, key);
  index.links[p] = DupeIndex::Link{DupeIndex::kNoNode, q.band, q.mode};
  std::uint32_t before = DupeIndex::kNoNode;
  // Finds the last node ahead of p. For a chain 2, 9 and p = 5 that is 2, so 5 points to 9, 2
  // points to 5, and 9 remains the last node.
  for (std::uint32_t at = chain.first; at != DupeIndex::kNoNode && at < p; at = index.links[at].next) before = at;
  if (before == DupeIndex::kNoNode) {
    // Also serves a new, empty chain: next takes kNoNode from it, and the test at the end then
    // makes p the last node as well.
    index.links[p].next = chain.first;
    chain.first = p;
  } else {
    index.links[p].next = index.links[before].next;
    index.links[before].next = p;
  }
  if (index.links[p].next == DupeIndex::kNoNode) chain.last = p;
}

}  // namespace

void relinkDupeIndex(DupeIndex& index, const LogNodes& nodes, std::size_t position, const QsoRecord& was) {
  const auto p = static_cast<std::uint32_t>(position);
  const QsoRecord& now = nodes.at(position).qso;
  if (index.indexed != nodes.size() || !unlinkNode(index, packCall(dupeCall(was)), p)) {
    rebuildDupeIndex(index, nodes);
    return;
  }
  linkNode(index, packCall(dupeCall(now)), p, now);
}

std::vector<std::size_t> keyPositionsOnBand(const DupeIndex& index, std::string_view key, Band band) {
  std::vector<std::size_t> out;
  const DupeIndex::Chain* chain = findChain(index, packCall(key));
  if (chain == nullptr) return out;
  for (std::uint32_t p = chain->first; p != DupeIndex::kNoNode; p = index.links[p].next)
    if (static_cast<Band>(index.links[p].band) == band) out.push_back(p);
  return out;
}

std::string earlierExchange(DupeIndex& index, const LogNodes& nodes, const QsoRecord& qso) {
  const std::uint32_t p = freshChain(index, nodes, dupeCall(qso));
  if (p == DupeIndex::kNoNode) return {};
  const QsoRecord& first = nodes[p].qso;
  return std::string(first.exchange.data(), first.exchange.size());
}

namespace {

std::string_view exchangeView(const QsoRecord& q) { return {q.exchange.data(), q.exchange.size()}; }

// Up to the first blank; empty when the text starts with a blank.
std::string_view firstWord(std::string_view text) { return text.substr(0, std::min(text.find(' '), text.size())); }

// Wildcard rule when the pattern holds "?" or "*", else a substring anywhere; an empty pattern: nothing.
bool wordMatches(std::string_view pattern, std::string_view text) {
  // An empty text is found in every string, so without this test an entry with nothing typed would
  // match the whole log.
  if (pattern.empty()) return false;
  if (pattern.find_first_of("?*") != std::string_view::npos) return patternMatch(pattern, text);
  return text.find(pattern) != std::string_view::npos;
}

}  // namespace

bool partialMatches(PartialKind kind, const QsoRecord& typed, const QsoRecord& node) {
  switch (kind) {
    case PartialKind::kCall:
      return wordMatches(firstWord({typed.call.data(), typed.call.size()}),
                         firstWord({node.call.data(), node.call.size()}));
    case PartialKind::kExchange: {
      std::string_view pattern = firstWord(exchangeView(typed));
      // Only the first ten characters of the typed word take part, while the word of the logged
      // exchange is searched in full.
      return wordMatches(pattern.substr(0, std::min<std::size_t>(pattern.size(), 10)),
                         firstWord(exchangeView(node)));
    }
    // Compares position by position, a typed blank standing for any character. A "1" typed at the
    // third position finds every call with 1 as its third character, and an entirely blank field
    // finds every node.
    case PartialKind::kPattern:
      for (std::size_t i = 0; i < kCallWidth; ++i)
        if (typed.call[i] != ' ' && typed.call[i] != node.call[i]) return false;
      return true;
  }
  return false;
}

// Walks the whole log, since the index is keyed by complete calls and cannot find parts of them.
std::vector<std::size_t> partialMatchesOf(const LogNodes& nodes, PartialKind kind, const QsoRecord& typed,
                                          bool allBands) {
  std::vector<std::size_t> out;
  for (std::size_t p = 0; p < nodes.size(); ++p) {
    const QsoRecord& q = nodes[p].qso;
    if (!allBands && q.band != typed.band) continue;
    if (partialMatches(kind, typed, q)) out.push_back(p);
  }
  return out;
}

PartialLine partialLine(const QsoRecord& q, int exchangeWidth, bool oldPower) {
  PartialLine line;
  std::string t = std::to_string(q.time);
  line.text = std::string(t.size() < 4 ? 4 - t.size() : 0, '0') + t + " ";
  line.text.append(q.call.data(), q.call.size());
  line.text += ' ';
  line.reportColumn = static_cast<int>(line.text.size()) + 1;
  line.text += reportText(q.rst, modeOf(q));
  line.text.append(q.exchange.data(), static_cast<std::size_t>(std::clamp(exchangeWidth, 0, 30)));
  line.text += ' ';
  line.text += bandLabel4(q.band);
  line.text += ' ';
  line.text += modeLabel(q.mode);
  line.powerColumn = static_cast<int>(line.text.size()) + 1;
  line.text += powerLetter(q.power, oldPower);
  return line;
}

}  // namespace tarn
