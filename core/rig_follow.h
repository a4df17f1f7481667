// The entry line following the transceiver (RIG): the rig's frequency picks the band of the QSO being
// entered, its mode the mode. The rig is read by a device on its own thread; each reading reaches the
// main thread (takeRigReading; the follower takes the newest itself before it follows) and is followed
// at the poll of the call field's key wait that the reading ends, so the band moves as soon as the rig
// does, a QSO is logged on the band the rig showed when its call was completed, and nothing moves in
// edit mode.
//
// Only a change on the rig is followed: the operator's own band and mode keys stand until the rig's
// band (or mode) changes again. A band the rig shows that POWER leaves out, a frequency outside every
// band, and a rig that cannot be opened or stops answering are each told once in a background notice
// of the wait, which takes no key (until the rig is back inside a band, on another band, or answering
// again), and the QSO keeps its band.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/qso_record.h"
#include "core/logger_parts.h"

namespace tarn {

struct Tarn;

// One poll of the rig as the device saw it.
struct RigReading {
  bool answering = false;
  std::int64_t hz = 0;    // the frequency of the current VFO
  std::string mode;       // the rig's mode name ("CW", "CWR", "USB", "LSB", "FM", "AM", "PKTUSB" ...)
  std::string problem;    // why it is not answering (open failed, timed out, went away)
};

struct RigFollowState {
  std::string name;               // RIG as configured, for the notices
  RigReading reading;             // the latest reading taken
  bool pending = false;           // a reading not yet followed
  std::optional<Band> rigBand;    // the band the rig was last seen on (none yet, or outside)
  std::optional<Mode> rigMode;    // the mode the rig was last seen in
  bool outsideTold = false;       // the rig is outside every band and the operator was told
  std::optional<Band> refusedTold;  // the band POWER leaves out that was told
  std::string failureTold;        // the failure told ("" while the rig answers)
};

// The band of a frequency in the band table; the WARC bands only with WARC ON. nullopt outside.
std::optional<Band> bandOfFrequency(std::int64_t hz, bool warc);
// The logger's mode of a rig mode: CW and CW-R give CW, USB and LSB SSB, FM FM, AM AM.
std::optional<Mode> modeOfRig(std::string_view rigMode);
// The frequency as the status area shows it: kHz with one decimal where it fits in 12 columns.
std::string rigFrequencyText(std::int64_t hz);

// A reading from the device (main thread).
void takeRigReading(RigFollowState& state, RigReading reading);

// What following the latest reading asks of the QSO on the entry line, and what to tell.
struct RigChange {
  RigMove move;
  std::string notice;   // "" for none
};
// Consumes the pending reading. enabled: the bands POWER enables (0..12).
RigChange followRig(RigFollowState& state, const QsoRecord& q, bool warc,
                    const std::array<bool, kBandTableSize>& enabled);

// The rig followed by the entry line's call field: the readings taken, their notices told.
class RigFollower {
 public:
  RigFollower(RigFollowState& state, Tarn& t) : state_(state), t_(t) {}
  // The band and mode the rig moved to since the last call, for the QSO q whose call field waits.
  RigMove follow(const QsoRecord& q);
  // Called when the call field's text has changed since the last follow: the operator is typing a
  // call, and the rig is to be read at the quick pace (app/ gives the rig's hurry).
  std::function<void()> callTyped;

 private:
  RigFollowState& state_;
  Tarn& t_;
  std::array<char, kCallWidth> lastCall_{};
};

}  // namespace tarn
