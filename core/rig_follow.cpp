#include "core/rig_follow.h"

#include <cstdio>

#include "core/tarn.h"
#include "screen/menu.h"

namespace tarn {
namespace {

struct BandEdges {
  int band;
  std::int64_t lowHz, highHz;  // inclusive
};

// The amateur bands of the band table, as wide as any region allots them.
constexpr BandEdges kBandEdges[] = {
    {kBand1_9, 1'800'000, 2'000'000},          {kBand3_5, 3'500'000, 4'000'000},
    {kBand7, 7'000'000, 7'300'000},            {kBand10, 10'100'000, 10'150'000},
    {kBand14, 14'000'000, 14'350'000},         {kBand18, 18'068'000, 18'168'000},
    {kBand21, 21'000'000, 21'450'000},         {kBand24, 24'890'000, 24'990'000},
    {kBand28, 28'000'000, 29'700'000},         {kBand50, 50'000'000, 54'000'000},
    {kBand144, 144'000'000, 148'000'000},      {kBand430, 420'000'000, 450'000'000},
    {kBand1200, 1'240'000'000, 1'300'000'000}, {kBand2400, 2'300'000'000, 2'450'000'000},
    {kBand5600, 5'650'000'000, 5'925'000'000}, {kBand10G, 10'000'000'000, 10'500'000'000},
};

bool isWarc(int band) { return band >= kBandTableSize; }

}  // namespace

std::optional<int> bandOfFrequency(std::int64_t hz, bool warc) {
  for (const BandEdges& e : kBandEdges)
    if (hz >= e.lowHz && hz <= e.highHz) {
      if (isWarc(e.band) && !warc) return std::nullopt;
      return e.band;
    }
  return std::nullopt;
}

std::optional<int> modeOfRig(std::string_view m) {
  if (m == "CW" || m == "CWR") return kModeCw;
  if (m == "USB" || m == "LSB") return kModeSsb;
  if (m == "FM") return kModeFm;
  if (m == "AM") return kModeAm;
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
    state.rigBand = state.rigMode = -1;
    return change;
  }
  state.failureTold.clear();

  const std::optional<int> band = bandOfFrequency(r.hz, warc);
  if (!band) {
    if (!state.outsideTold)
      change.notice = "The rig is on " + rigFrequencyText(r.hz) + ", outside every band.\r\nThe QSO stays on " +
                      std::string(bandLabel(q.band)) + " MHz.";
    state.outsideTold = true;
    state.rigBand = -1;
  } else if (*band != state.rigBand) {
    state.outsideTold = false;
    state.rigBand = *band;
    const bool allowed = isWarc(*band) || enabled[static_cast<std::size_t>(*band)];
    if (allowed) {
      state.refusedTold = -1;
      if (*band != q.band) change.move.band = *band;
    } else if (state.refusedTold != *band) {
      change.notice = "The rig is on " + std::string(bandLabel(*band)) +
                      " MHz, a band POWER leaves out.\r\nThe QSO stays on " + std::string(bandLabel(q.band)) +
                      " MHz.";
      state.refusedTold = *band;
    }
  } else {
    state.outsideTold = false;
  }

  const std::optional<int> mode = modeOfRig(r.mode);
  if (mode && *mode != state.rigMode) {
    state.rigMode = *mode;
    if (*mode != q.mode) change.move.mode = *mode;
  }
  return change;
}

RigMove RigFollower::follow(const QsoRecord& q) {
  if (q.call != lastCall_) {
    lastCall_ = q.call;
    if (callTyped) callTyped();
  }
  if (takeReadings) takeReadings();
  RigChange change = followRig(state_, q, t_.settings.warc, t_.logging.bandEnabled);
  if (!change.notice.empty() && t_.screen && t_.keyboard) {
    TextScreen& screen = *t_.screen;
    const std::uint16_t colour = screen.console.textColour;
    setTextAttribute(screen, 2 | 4);  // yellow
    noticeWindow(screen, t_.windows, *t_.keyboard, 6, 10, 75, 13, "Rig", change.notice, 2 /* red */,
                 frameColour(t_));
    setTextAttribute(screen, colour);
    change.move.noticeShown = true;
  }
  return change.move;
}

}  // namespace tarn
