// The station window: every position of the station at a glance, and the talk between them.
//
// Screen map (absolute): the window from (1, 2) to (80, 23), its inside 78 x 20. Inside row 1 the
// network's state (connected, or reconnecting since when and why) and the QSOs waiting to be sent; row
// 2 the interlock's with NETLOCK ON; row 3 the column heads; from row 4 one line a position, the own first
// and marked "*", the others by name (at most kShownPositions; "+N more" in the last when there are
// more): name, operator, band, mode, the rig's frequency in kHz, "SEND" or "CQ" (or "gone" in red for
// a vanished position), QSOs, rate, its clock's difference from ours when marked (red), and the
// time it was last heard. Then a rule "Talk" and the last talk lines in the rows left, the newest at
// the bottom ("time NAME text"); ROLL DOWN shows a page of older ones (until the oldest is at the top), ROLL UP newer. Any other key leaves.
// Every text from the network is written as cells: a control byte shows as a placeholder. The
// window knows nothing of the network: app/ gives it what the station's table holds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/qso_record.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "screen/wait.h"
#include "screen/windows.h"

namespace tarn {

inline constexpr int kShownPositions = 10;

// The network as the station window tells it.
struct NetworkState {
  bool on = true;                     // false: no station network (NET none)
  bool connected = false;
  std::int64_t downSinceClockMs = 0;  // when it was lost (or tarn started without it), 0 not known
  std::string reason;                 // why it is not connected
  std::size_t waitingQsos = 0;        // own QSOs not yet at the broker
};

// One position's line.
struct StationRow {
  std::string name;
  std::string op;                   // Shift-JIS, as its presence said
  Band band = Band::k7;
  Mode mode = Mode::kCw;
  std::uint64_t frequencyHz = 0;    // 0: no rig
  bool sending = false;
  bool cqLoop = false;
  bool own = false;
  bool gone = false;
  bool heardAlive = true;           // false: only its last will was heard (nothing to show but gone)
  std::uint32_t qsos = 0;
  std::uint16_t rate = 0;
  bool clockMarked = false;         // its clock differs from ours by more than the station allows
  std::int64_t clockOffsetMs = 0;   // its clock minus ours, when marked
  std::int64_t heardClockMs = 0;    // when it was last heard, 0 not known (the own: nothing shown)
};

struct TalkRow {
  std::string name;
  std::string text;
  std::int64_t clockMs = 0;
};

// What the window shows; app/ makes it from the station network's table.
struct StationView {
  std::string group;
  std::vector<StationRow> rows;     // the own first, then the others by name
  std::vector<TalkRow> talk;        // oldest first
  NetworkState network;
  bool netlock = false;
};

// A clock time as the window shows it, "hh:mm:ss" in the host's local time.
std::string stationClockText(std::int64_t clockMs);

// Draws the window's inside (the window must be open and cleared). talkBack: how many talk lines
// back from the newest the last row shows. Returns the rows the talk lines have.
int drawStationWindow(TextScreen& screen, const StationView& view, int talkBack);

// The "Station" window: opens, draws view() and draws it again whenever the wait served something
// or a key turned the talk lines, until a key other than ROLL UP and ROLL DOWN; closes. From edit mode reverse video is on again afterwards.
void showStationWindow(Wait& wait,
                       const std::function<StationView()>& view, bool editMode);

inline constexpr int kTalkInputWidth = 60;

// The talk line's input: a one-line window over the bottom of the screen, kTalkInputWidth characters of
// letters, digits, blanks and punctuation. The text typed on RETURN; nothing on ESC or an empty line.
std::optional<std::string> askTalkLine(Wait& wait, bool editMode);

}  // namespace tarn
