// Duplicate and partial checks of the QSO being typed, against the in-memory log (what they show:
// rules/check_windows.h).
//
// The answers are those of a walk of the log's nodes from the first: the first duplicate in log order,
// the previous QSO (the duplicate, or the last node when there is none), the count-high partner. To
// keep the operator from waiting on a long log, DupeIndex keeps the positions of the nodes of every
// dupeCall in log order; it follows appends by itself (syncDupeIndex) and is rebuilt whenever the log
// shrank or a position it holds no longer carries its key. A node changed in place moves to the chain
// of its new key with relinkDupeIndex (or the whole index is built again, as recomputeStatistics does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/qso_record.h"
#include "rules/log_nodes.h"

namespace tarn {

// A call of up to 10 characters packed into 80 bits: compared and hashed without allocating.
struct PackedCall {
  std::uint32_t low = 0;   // characters 1..4
  std::uint32_t mid = 0;   // characters 5..8
  std::uint16_t high = 0;  // characters 9, 10 and the length
  friend bool operator==(const PackedCall&, const PackedCall&) = default;
};
PackedCall packCall(std::string_view call);

// The nodes of each dupeCall as a chain in log order: first and last position per key (an open-
// addressing table, so building it for a long log allocates once), and for every node a link with the
// position of the next node of its key (kNoNode at the end) and the node's band and mode, so a check
// walks this compact array rather than the log.
struct DupeIndex {
  static constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;
  struct Chain {
    std::uint32_t first = kNoNode;
    std::uint32_t last = kNoNode;
  };
  struct Slot {
    PackedCall key;
    Chain chain;   // chain.first == kNoNode: the slot is free
  };
  struct Link {
    std::uint32_t next = kNoNode;
    std::uint8_t band = 0;
    std::uint8_t mode = 0;
  };
  std::vector<Slot> slots;     // at most three quarters full
  std::size_t keys = 0;
  std::vector<Link> links;
  std::size_t indexed = 0;     // nodes taken in so far
};
// The chain of a key, or nullptr.
const DupeIndex::Chain* findChain(const DupeIndex& index, const PackedCall& key);
// The chain of a key, made empty when the key is new.
DupeIndex::Chain& chainOf(DupeIndex& index, const PackedCall& key);
// Empties the index and makes room for `nodes` nodes.
void clearDupeIndex(DupeIndex& index, std::size_t nodes);

// What a check found. Positions are positions in the log's nodes.
struct DupeCheckResult {
  bool duplicate = false;
  bool workedOtherBand = false;
  std::optional<std::size_t> previous;          // the duplicate found, otherwise the last node visited
  std::optional<std::size_t> countHighPartner;  // an earlier QSO of the station on the band in the other
                                                // mode group
};

struct DupeCheckState {
  DupeIndex index;
  // Sounds the duplicate beep (hz, ms) without waiting; empty: silent.
  std::function<void(int hz, int ms)> beep;
};

// The duplicate key of a QSO: its call up to the first blank, a "/" suffix at position 5 or later cut.
std::string dupeKey(const QsoRecord& qso);

// Takes in the nodes appended since the last call; rebuilds when the log shrank.
void syncDupeIndex(DupeIndex& index, const LogNodes& nodes);
void rebuildDupeIndex(DupeIndex& index, const LogNodes& nodes);

// True for the phone group of the MODE rule: SSB and FM (AM is not in it).
bool isPhoneGroup(Mode mode);

// Normal check: duplicate on the same band (with MODE: CW against SSB/FM is no duplicate, and with
// countHigh that node becomes the count-high partner), or worked on another band.
DupeCheckResult checkDuplicate(DupeIndex& index, const LogNodes& nodes, const QsoRecord& qso, bool modeRule,
                               bool countHigh);
// The check of the node at `position` during a recomputation from the first node on: only the nodes
// before it are walked (what the full walk finds before it reaches the node itself), then the node is
// linked into the index. The index must hold exactly the nodes before `position`.
DupeCheckResult checkDuplicateAmongEarlier(DupeIndex& index, std::size_t position, const QsoRecord& qso,
                                           bool modeRule, bool countHigh);
// What the check of the node at `position` found when the index was built from the first node on:
// the walk over the nodes of its key before it. The index must hold every node.
DupeCheckResult checkDuplicateBefore(const DupeIndex& index, std::size_t position, const QsoRecord& qso,
                                     bool modeRule, bool countHigh);
// Edit-mode check: the node at editedPosition (none: a QSO being inserted) is never a duplicate of
// itself; with MODE only the same
// mode is a duplicate; workedOtherBand and the partner are not set.
DupeCheckResult checkDuplicateInEdit(DupeIndex& index, const LogNodes& nodes, const QsoRecord& qso,
                                     std::optional<std::size_t> editedPosition, bool modeRule);
// The node at `position` was changed in place from `was` (its key, band or mode): its link moves to its
// place in log order in the chain of its new key. An index that does not hold the log as it was is
// built again.
void relinkDupeIndex(DupeIndex& index, const LogNodes& nodes, std::size_t position, const QsoRecord& was);
// The positions of the nodes of a key on a band, in log order. The index must hold every node.
std::vector<std::size_t> keyPositionsOnBand(const DupeIndex& index, std::string_view key, Band band);

// The exchange of the first logged QSO with the same key; empty when there is none.
std::string earlierExchange(DupeIndex& index, const LogNodes& nodes, const QsoRecord& qso);

// ---- Partial checks ----

enum class PartialKind { kCall, kExchange, kPattern };
// True when the node matches what was typed (rules of the call, exchange and "@" pattern checks).
bool partialMatches(PartialKind kind, const QsoRecord& typed, const QsoRecord& node);
// Positions of the matching nodes in log order (other bands skipped unless allBands).
std::vector<std::size_t> partialMatchesOf(const LogNodes& nodes, PartialKind kind, const QsoRecord& typed,
                                          bool allBands);
// One result line of the partial-check window (time, call, report, exchange, band, mode, power).
struct PartialLine {
  std::string text;           // 38 bytes
  int reportColumn = 0;       // 1-based column of the report inside the line
  int powerColumn = 0;        // 1-based column of the power letter
};
PartialLine partialLine(const QsoRecord& q, int exchangeWidth, bool oldPower);

}  // namespace tarn
