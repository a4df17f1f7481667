// The one wait of the main thread: every key wait of the program, the entry line's and every modal
// window's, goes through a Wait. It holds the page, the window stack and the keyboard, and what the
// main thread serves while the operator thinks.
//
// app/ registers, once and in one written order (app/program.cpp, registerWaitWork):
//   sources   what ends the wait besides a key and what serving it does: a descriptor the device's
//             wait watches (WakeSources) and a drain run inside that wait, a due time, and a serve
//             function run at every step of the wait, in the list's order, at the places it names
//             (every wait, or only the entry line's fields, or only its call field);
//   overlays  what is drawn over the main screen from state (indicators, the clock, panels), in one
//             pass after each step, in the list's order, only while the main screen is uncovered
//             (page 0 on show, no window open); nothing else draws into the page from a step.
// A step: every source's serve, then the overlays, then the background notice. While a step runs, a
// window it opens waits for its keys without stepping again (the one guard against re-entry).
//
// A background notice (raiseNotice) is what a source tells the operator without asking for it: the
// rig stopped answering, the serial line went away. It takes no key: at the entry line's waits its
// first line shows on row 24 (in the log window's frame) and the rest on row 25 (over the function-key
// labels) until it has been read (a key pressed once it has been up kNoticeReadMs), and every key goes
// where it was going. Notices queue and show one at a time, oldest first.
//
// Adding a source (the station network, for example): a WaitSource in the list with its name, its
// descriptor (a function: -1 while the device is closed; the wait watches and unwatches by itself),
// its drain, and a serve that takes what came and raises a notice for what went wrong; an overlay
// in the overlay list for what it shows. Nothing in this file changes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/key_codes.h"
#include "screen/keyboard.h"
#include "screen/text_screen.h"
#include "screen/wake_sources.h"
#include "screen/windows.h"

namespace tarn {

// Where a wait is, as its caller names it; a source serves the places in its mask.
enum WaitPlace : std::uint8_t {
  kModalWait = 1,       // a window's or a notice's wait, a menu, start-up and exit
  kExchangeField = 2,   // the entry line's exchange field
  kCallField = 4,       // the entry line's call field
};
inline constexpr std::uint8_t kEveryWait = kModalWait | kExchangeField | kCallField;
inline constexpr std::uint8_t kEntryFields = kExchangeField | kCallField;

// What one step of the wait hands its sources and what they hand back.
struct WaitStep {
  WaitPlace place = kModalWait;
  std::optional<KeyCode> given;  // a key a source gives in place of a typed one (the paddle's)
  bool again = false;            // a source has more to serve now: the wait looks for a key, no more
};

struct WaitSource {
  std::string_view name;
  std::uint8_t places = kEveryWait;
  // The descriptor whose input ends the wait: -1 while there is none (a device not open). Empty: none.
  std::function<int()> descriptor{};
  // Takes what made the descriptor readable, inside the device's wait (it neither draws nor waits).
  std::function<void()> drain{};
  // Milliseconds until the source must be served, negative for nothing due. Empty: never due.
  std::function<int()> dueMs{};
  // What serving it does, at every step of a wait at one of its places. It may open a window (whose
  // wait does not step again), never draws into the page otherwise.
  std::function<void(WaitStep&)> serve{};
};

struct WaitOverlay {
  std::string_view name;
  std::function<void(TextScreen&)> draw;  // draws from state; never waits
};

// A notice of a background source.
struct WaitNotice {
  std::string source;  // "Rig", "Serial line": shown before the text
  std::string text;    // one or more lines ("\r\n" between them): the first, then the others
};

inline constexpr int kNoticeReadMs = 2000;

struct Wait {
  TextScreen* page = nullptr;    // not owned
  Keyboard* keyboard = nullptr;  // not owned
  WindowStack windows{};
  WakeSources* wakes = nullptr;  // the device's wait on descriptors; null: no descriptor is watched
  // True while the terminal cannot show the page (smaller than 80 x 25): keys typed then are not
  // acted on. Empty: always shown.
  std::function<bool()> pageHidden{};
  // What an ESC typed while the page is hidden must still do at once (the sending stops): called for
  // each such ESC as it is dropped, and nothing else the ESC would do is done. Empty: nothing.
  std::function<void()> escapeWhileHidden{};
  // Milliseconds of a steady clock, for how long a notice has been up. Empty: a notice is read at the
  // first key after it showed.
  std::function<std::int64_t()> nowMs{};

  std::vector<WaitSource> sources{};
  std::vector<WaitOverlay> overlays{};

  // ---- the wait's own state ----
  bool stepping = false;        // a step runs: a wait inside it does not step again
  struct Watch {
    int fd = -1;
    int id = 0;
  };
  std::vector<Watch> watches{};   // per source, the descriptor watched now
  std::deque<WaitNotice> notices{};
  bool noticeShown = false;     // the first notice is on show (its rows as they were kept below)
  std::int64_t noticeSince = 0;
  std::vector<TextCell> noticeRow{};
};

// One step: every source's serve for the place, in order, then drawOverlays. The sources' key (the
// paddle's) is in the result. Inside a step, it does nothing.
WaitStep waitStep(Wait& wait, WaitPlace place);
// The overlays and the background notice, drawn while the main screen is uncovered.
void drawOverlays(Wait& wait);
// Tells a background notice (see above).
void raiseNotice(Wait& wait, std::string source, std::string text);

// A step, then whether a key is ready; without one it draws the screen and waits until a key comes,
// a watched descriptor is readable or the nearest due time passes (no fixed slice; inside a step
// only a key or a descriptor ends it), and says whether a key came.
bool idleKeyReady(Wait& wait, WaitPlace place = kModalWait);
// The next key at the place: steps until a key is ready or a source gives one (*given then true).
KeyCode waitKey(Wait& wait, WaitPlace place, bool* given);
// waitKey at a window's wait: the normal way to read a key.
KeyCode waitKey(Wait& wait);
// waitKey; true when the key's character code is ESC. The key read is stored in *key when given.
bool waitAnyKey(Wait& wait, KeyCode* key = nullptr);
// Takes the next key without stepping (the screen is drawn first when it must wait for one).
KeyCode readKey(Wait& wait);
// True when a key is waiting; it stays waiting. Does not wait.
bool keyReady(Wait& wait);

}  // namespace tarn
