/*
 * Keeps what the other positions reported and derives the operator's warnings from it, with every
 * time passed in by the caller. takePresence and sweepSilence move a position between live and
 * gone; the occupancy and interlock answers read that state, so they are only as fresh as the last
 * message or sweep. The pacer functions stand apart from the table and compare the own presence
 * with the last one sent.
 */
#include "net/station_table.h"

#include <algorithm>

namespace tarn {

bool takePresence(StationTable& t, const Presence& p, bool retained, std::int64_t steadyMs, std::int64_t clockMs) {
  if (p.name == t.own) return false;
  auto [it, fresh] = t.positions.try_emplace(p.name);
  StationPosition& s = it->second;
  const StationPosition before = s;
  // Goodbyes and retained presences count as heard too, so a live position known only from the
  // broker's state gets the full 20 seconds before it is swept.
  s.heardSteadyMs = steadyMs;
  if (p.gone) {
    // A goodbye replaces the presence only if nothing live was heard before; otherwise the last
    // known operator and band stay on show.
    if (!s.heardAlive) s.presence = p;
    s.gone = true;
  } else {
    s.presence = p;
    s.heardAlive = true;
    s.gone = false;
    s.heardClockMs = retained ? p.clockMs : clockMs;
    // A sender's clock of 10500 against our 8000 gives +2500, which clockMarked reports; a
    // difference of exactly 2000 either way is not marked.
    if (!retained) s.clockOffsetMs = p.clockMs - clockMs;
  }
  const bool shownAlike = !fresh && before.gone == s.gone && before.presence == s.presence &&
                          clockMarked(before) == clockMarked(s);
  return !shownAlike;
}

void takeTalk(StationTable& t, const TalkMessage& m, bool own) {
  t.talk.push_back({m.name, m.text.substr(0, kMaxTalkText), m.clockMs, own});
  while (t.talk.size() > kTalkKept) t.talk.pop_front();
}

bool sweepSilence(StationTable& t, std::int64_t steadyMs) {
  bool any = false;
  for (auto& [name, s] : t.positions) {
    if (!s.gone && steadyMs - s.heardSteadyMs >= kSilenceLimitMs) {
      s.gone = true;
      any = true;
    }
  }
  return any;
}

std::int64_t silenceDueMs(const StationTable& t, std::int64_t steadyMs) {
  std::int64_t due = -1;
  for (const auto& [name, s] : t.positions) {
    if (s.gone) continue;
    // Heard at 1000 and asked at 15000, a position has 1000 + 20000 - 15000 = 6000 ms left. An
    // overdue one gives 0, and sweepSilence includes the exact limit, so a sweep after this wait
    // finds it.
    const std::int64_t left = std::max<std::int64_t>(0, s.heardSteadyMs + kSilenceLimitMs - steadyMs);
    if (due < 0 || left < due) due = left;
  }
  return due;
}

void countIgnored(StationTable& t, PresenceFault f) {
  const auto i = static_cast<std::size_t>(f);
  if (f != PresenceFault::kNone && i < t.ignored.size()) ++t.ignored[i];
}

std::uint64_t ignoredPresence(const StationTable& t) {
  std::uint64_t n = 0;
  for (std::uint64_t c : t.ignored) n += c;
  return n;
}

bool clockMarked(const StationPosition& p) {
  return p.clockOffsetMs && (*p.clockOffsetMs > kClockMarkMs || *p.clockOffsetMs < -kClockMarkMs);
}

std::vector<std::string> bandHolders(const StationTable& t, Band band, Mode mode) {
  std::vector<std::string> names;
  for (const auto& [name, s] : t.positions)
    if (!s.gone && s.heardAlive && s.presence.band == band && s.presence.mode == mode) names.push_back(name);
  return names;
}

std::string occupancyWarning(const StationTable& t, Band band, Mode mode) {
  const std::vector<std::string> names = bandHolders(t, band, mode);
  if (names.empty()) return {};
  std::string text = std::string(bandLabel(band)) + " " + std::string(modeLabel(mode));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  text += ": ";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
  text += names.size() == 1 ? " is there" : " are there";
  return text;
}

InterlockDecision interlockDecision(const StationTable& t, bool netlock, bool connected) {
  if (!netlock || !connected) return {};
  // Our own sending cannot block us, since takePresence does not file our own name. With several
  // senders the first by name is the holder.
  for (const auto& [name, s] : t.positions)
    if (!s.gone && s.heardAlive && s.presence.sending) return {false, name};
  return {};
}

std::string interlockRefusal(const InterlockDecision& d) {
  return d.allowed ? std::string() : d.holder + " holds the transmitter";
}

std::string_view interlockStatus(bool netlock, bool connected) {
  return netlock && !connected ? "interlock off: network down" : "";
}

namespace {

// What the others act on at once.
bool urgentChange(const Presence& a, const Presence& b) {
  return a.gone != b.gone || a.op != b.op || a.band != b.band || a.mode != b.mode || a.sending != b.sending ||
         a.cqLoop != b.cqLoop;
}

bool anyChange(const Presence& a, const Presence& b) {
  return urgentChange(a, b) || a.frequencyHz != b.frequencyHz || a.qsos != b.qsos || a.rate != b.rate ||
         a.name != b.name || a.group != b.group;
}

}  // namespace

std::int64_t presenceDueMs(const PresencePacer& pacer, const Presence& now, std::int64_t steadyMs) {
  // With the last presence sent at 10000, at 10300 a new frequency is due in 700 ms and an
  // unchanged presence in 4700. The comparison is with what was sent, so a change undone before it
  // went out falls back to the heartbeat.
  if (!pacer.sent || urgentChange(*pacer.sent, now)) return 0;
  const std::int64_t wait = anyChange(*pacer.sent, now) ? kPresenceMinGapMs : kPresenceHeartbeatMs;
  return std::max<std::int64_t>(0, pacer.sentSteadyMs + wait - steadyMs);
}

void presenceSent(PresencePacer& pacer, const Presence& p, std::int64_t steadyMs) {
  pacer.sent = p;
  pacer.sentSteadyMs = steadyMs;
}

void presenceResend(PresencePacer& pacer) { pacer.sent.reset(); }

}  // namespace tarn
