#include "core/rig_follow.h"

#include <cstdio>

#include "core/tarn.h"
#include "screen/wait.h"

namespace tarn {
namespace {

struct BandEdges {
  Band band;
  std::int64_t lowHz, highHz;  // inclusive
};

// The amateur bands of the band table, as wide as any region allots them.
constexpr BandEdges kBandEdges[] = {
    {Band::k1_9, 1'800'000, 2'000'000},          {Band::k3_5, 3'500'000, 4'000'000},
    {Band::k7, 7'000'000, 7'300'000},            {Band::k10, 10'100'000, 10'150'000},
    {Band::k14, 14'000'000, 14'350'000},         {Band::k18, 18'068'000, 18'168'000},
    {Band::k21, 21'000'000, 21'450'000},         {Band::k24, 24'890'000, 24'990'000},
    {Band::k28, 28'000'000, 29'700'000},         {Band::k50, 50'000'000, 54'000'000},
    {Band::k144, 144'000'000, 148'000'000},      {Band::k430, 420'000'000, 450'000'000},
    {Band::k1200, 1'240'000'000, 1'300'000'000}, {Band::k2400, 2'300'000'000, 2'450'000'000},
    {Band::k5600, 5'650'000'000, 5'925'000'000}, {Band::k10G, 10'000'000'000, 10'500'000'000},
};

}  // namespace

std::optional<Band> bandOfFrequency(std::int64_t hz, bool warc) {
  for (const BandEdges& e : kBandEdges)
    if (hz >= e.lowHz && hz <= e.highHz) {
      if (isWarcBand(e.band) && !warc) return std::nullopt;
      return e.band;
    }
  return std::nullopt;
}

std::optional<Mode> modeOfRig(std::string_view m) {
  if (m == "CW" || m == "CWR") return Mode::kCw;
  if (m == "USB" || m == "LSB") return Mode::kSsb;
  if (m == "FM") return Mode::kFm;
  if (m == "AM") return Mode::kAm;
  return std::nullopt;
}

std::string rigFrequencyText(std::int64_t hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1fkHz", static_cast<double>(hz) / 1000.0);
  if (std::string_view(text).size() <= 12) return text;
  std::snprintf(text, sizeof text, "%lldkHz", static_cast<long long>(hz / 1000));
  return text;
}

void takeRigReading(RigFollowState& state, RigReading reading) {
  state.reading = std::move(reading);
  state.pending = true;
}

RigChange followRig(RigFollowState& state, const QsoRecord& q, bool warc,
                    const std::array<bool, kBandTableSize>& enabled) {
  RigChange change;
  if (!state.pending) return change;
  state.pending = false;
  const RigReading& r = state.reading;
  if (!r.answering) {
    if (state.failureTold != r.problem) {
      // One notice per failure: a rig that keeps failing the same way is not told again.
      if (state.failureTold.empty())
        change.notice = "RIG " + state.name + ": " + r.problem +
                        "\r\ntarn keeps the band and mode you set and tries the rig again.";
      state.failureTold = r.problem;
    }
    // After the rig comes back its band and mode are followed again.
    state.rigBand.reset();
    state.rigMode.reset();
    return change;
  }
  state.failureTold.clear();

  const std::optional<Band> band = bandOfFrequency(r.hz, warc);
  if (!band) {
    if (!state.outsideTold)
      change.notice = "The rig is on " + rigFrequencyText(r.hz) + ", outside every band.\r\nThe QSO stays on " +
                      std::string(bandLabel(q.band)) + " MHz.";
    state.outsideTold = true;
    state.rigBand.reset();
  } else if (band != state.rigBand) {
    state.outsideTold = false;
    state.rigBand = *band;
    const bool allowed = isWarcBand(*band) || enabled[static_cast<std::size_t>(bandIndex(*band))];
    if (allowed) {
      state.refusedTold.reset();
      if (*band != bandOf(q)) change.move.band = *band;
    } else if (state.refusedTold != band) {
      change.notice = "The rig is on " + std::string(bandLabel(*band)) +
                      " MHz, a band POWER leaves out.\r\nThe QSO stays on " + std::string(bandLabel(q.band)) +
                      " MHz.";
      state.refusedTold = *band;
    }
  } else {
    state.outsideTold = false;
  }

  const std::optional<Mode> mode = modeOfRig(r.mode);
  if (mode && mode != state.rigMode) {
    state.rigMode = *mode;
    if (*mode != modeOf(q)) change.move.mode = *mode;
  }
  return change;
}

RigMove RigFollower::follow(const QsoRecord& q) {
  if (q.call != lastCall_) {
    lastCall_ = q.call;
    if (callTyped) callTyped();
  }
  RigChange change = followRig(state_, q, t_.settings.warc, t_.logging.bandEnabled);
  if (!change.notice.empty()) raiseNotice(t_.wait, "Rig", change.notice);
  return change.move;
}

}  // namespace tarn
