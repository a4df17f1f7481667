// The station at a glance, as one position sees it: every other position's last presence and when it
// was heard, the talk lines, and the decisions taken from them (band occupancy, the one-transmitter
// interlock, when to publish the own presence).
//
// A position is gone when its last will (or goodbye) arrives, or when nothing was heard from it for
// kSilenceLimitMs (a live position publishes at least every kPresenceHeartbeatMs). A gone position
// keeps the presence it was last heard with, and the clock time it was heard. Its clock differs from
// ours by what its last live presence said against our clock when it arrived; a presence from the
// broker's retained state is as old as the broker kept it, so it sets no clock difference.
//
// Times: steady milliseconds (for silence and pacing) and clock milliseconds since 1970 (what the
// positions say), always passed in, never read here.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/presence.h"

namespace tarn {

inline constexpr std::int64_t kPresenceHeartbeatMs = 5000;  // at rest, a presence this often
inline constexpr std::int64_t kPresenceMinGapMs = 1000;     // counts and frequency at most this often
inline constexpr std::int64_t kSilenceLimitMs = 20000;      // silent this long: gone
inline constexpr std::int64_t kClockMarkMs = 2000;          // a clock further off than this is marked
inline constexpr std::size_t kTalkKept = 20;

struct StationPosition {
  Presence presence;                 // as last heard alive (name only when only its will was heard)
  bool heardAlive = false;
  bool gone = false;
  std::int64_t heardSteadyMs = 0;    // when its last message arrived
  std::int64_t heardClockMs = 0;     // the clock time it was last heard alive, 0 not known
  std::optional<std::int64_t> clockOffsetMs;  // its clock minus ours
};

struct TalkLine {
  std::string name;
  std::string text;
  std::int64_t clockMs = 0;  // the sender's clock when sent
  bool own = false;
};

struct StationTable {
  std::string group;
  std::string own;                                  // our NETNAME
  std::map<std::string, StationPosition> positions;  // the others, by name
  std::deque<TalkLine> talk;                        // the last kTalkKept, oldest first
  std::array<std::uint64_t, kPresenceFaultCount> ignored{};
};

// A presence received. `retained`: from the broker's state rather than as it was published. Our own
// name's presence (an echo, or our will from an earlier run) is not another position. True when what
// the table shows changed.
bool takePresence(StationTable& t, const Presence& p, bool retained, std::int64_t steadyMs, std::int64_t clockMs);
// A talk line received or sent (own); the oldest beyond kTalkKept goes.
void takeTalk(StationTable& t, const TalkMessage& m, bool own);
// Positions silent past the limit become gone; true when any did.
bool sweepSilence(StationTable& t, std::int64_t steadyMs);
// Milliseconds until the next position would go silent; -1 when none can.
std::int64_t silenceDueMs(const StationTable& t, std::int64_t steadyMs);
// Counts a message ignored for its fault (not kNone).
void countIgnored(StationTable& t, PresenceFault f);
std::uint64_t ignoredPresence(const StationTable& t);

// True when the position's clock is known to differ from ours by more than kClockMarkMs.
bool clockMarked(const StationPosition& p);

// The other live positions on this band and mode, by name.
std::vector<std::string> bandHolders(const StationTable& t, Band band, Mode mode);
// The entry line's warning for them ("7 CW: RUN2 is there"); "" when the band and mode are free.
std::string occupancyWarning(const StationTable& t, Band band, Mode mode);

// The one-transmitter interlock (NETLOCK ON). While the network is up, nothing starts sending while
// another live position reports it is sending: the holder is named. While it is down the interlock
// cannot know and blocks nothing; the status row says so.
struct InterlockDecision {
  bool allowed = true;
  std::string holder;  // the position sending, when refused
};
InterlockDecision interlockDecision(const StationTable& t, bool netlock, bool connected);
// What the operator is told when the interlock refuses: "RUN2 holds the transmitter".
std::string interlockRefusal(const InterlockDecision& d);
// The status row's word on the interlock: "interlock off: network down" while NETLOCK is on and the
// network is down, else "".
std::string_view interlockStatus(bool netlock, bool connected);

// When to publish the own presence: at once when it first can, and when what the others act on changes
// (operator, band, mode, sending, CQ loop); a change of frequency, QSOs or rate waits until
// kPresenceMinGapMs after the last; nothing changing, one every kPresenceHeartbeatMs.
struct PresencePacer {
  std::optional<Presence> sent;   // the last published (its clock aside)
  std::int64_t sentSteadyMs = 0;
};
// Milliseconds until `now` is to be published (0: now).
std::int64_t presenceDueMs(const PresencePacer& pacer, const Presence& now, std::int64_t steadyMs);
void presenceSent(PresencePacer& pacer, const Presence& p, std::int64_t steadyMs);
// Forgets what was sent: the next presence goes at once (a new connection: the broker may have
// published our will meanwhile).
void presenceResend(PresencePacer& pacer);

}  // namespace tarn
