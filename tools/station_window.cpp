/*
 * Draws the positions and their talk from a snapshot, and runs the key loop around it. Each turn
 * of the loop clears the inside, draws it whole and then either waits or takes a key, after which
 * a fresh snapshot is fetched. Between turns only the distance the talk is turned back is kept,
 * and the number of talk rows the drawing returns sets the size of a page. The input of a talk
 * line is separate and hands the text to its caller.
 */
#include "tools/station_window.h"

#include <algorithm>
#include <ctime>

#include "base/sjis.h"
#include "screen/line_input.h"
#include "tools/tool_window.h"

namespace tarn {
namespace {

constexpr std::uint16_t kWhite = 7, kYellow = 6, kRed = 4, kCyan = 3, kGreen = 2;
constexpr int kInsideRows = 20;
constexpr int kHeadRow = 3;

// Text cut to `width` bytes (no character halved) and padded with blanks to it.
std::string column(std::string_view text, std::size_t width) {
  std::string s = truncateText(text, width);
  s.resize(width, ' ');
  return s;
}

std::string rightAligned(const std::string& text, std::size_t width) {
  // Text that is too long loses its end, so a field cannot run into the next column.
  return text.size() >= width ? text.substr(0, width) : std::string(width - text.size(), ' ') + text;
}

// The rig's frequency in kHz with one decimal ("14025.0"); "" without a rig.
std::string kiloHertz(std::uint64_t hz) {
  if (hz == 0) return {};
  // The tenth is cut, not rounded: 14025060 Hz gives "14025.0", 14025960 Hz "14025.9".
  return std::to_string(hz / 1000) + "." + std::to_string(hz / 100 % 10);
}

// The clock's difference as the window marks it: "clock +3s", "clock -12s", beyond an hour "clock >1h".
std::string clockMark(std::int64_t offsetMs) {
  // Whole seconds, cut toward zero: -12900 ms gives "clock -12s"; from 3600 s on only the
  // direction is told.
  const std::int64_t s = (offsetMs < 0 ? -offsetMs : offsetMs) / 1000;
  const char sign = offsetMs < 0 ? '-' : '+';
  return s >= 3600 ? std::string("clock ") + (offsetMs < 0 ? "<" : ">") + "1h" : "clock " + std::string(1, sign) + std::to_string(s) + "s";
}

void networkLine(TextScreen& s, const StationView& v) {
  const NetworkState& n = v.network;
  std::string text;
  std::uint16_t colour = kGreen;
  // This return also skips the waiting QSOs and the interlock row.
  if (!n.on) {
    writeInWindow(s, 2, 1, kWhite, "network: none (NET none): this position alone");
    return;
  }
  if (n.connected) {
    text = "network: connected";
  } else {
    colour = kRed;
    text = "network: reconnecting";
    if (n.downSinceClockMs > 0) text += " since " + stationClockText(n.downSinceClockMs);
    if (!n.reason.empty()) text += " (" + n.reason + ")";
  }
  writeInWindow(s, 2, 1, colour, text);
  if (n.waitingQsos > 0) {
    const std::string waiting = std::to_string(n.waitingQsos) + " QSOs to send";
    // Right-aligned to end in column 77: "3 QSOs to send" has 14 characters and starts in column
    // 64.
    writeInWindow(s, 78 - static_cast<int>(waiting.size()), 1, kYellow, waiting);
  }
  if (v.netlock) writeInWindow(s, 2, 2, n.connected ? kGreen : kRed, n.connected ? "interlock on" : "interlock off: network down");
}

// Columns of a position's line (window-relative x).
constexpr int kNameX = 3, kOpX = 12, kBandX = 23, kModeX = 28, kFreqX = 32, kStateX = 43, kQsosX = 48, kRateX = 54,
              kClockX = 59, kHeardX = 70;

void positionLine(TextScreen& s, int y, const StationRow& r) {
  const std::uint16_t base = r.own ? kYellow : kWhite;
  if (r.own) writeInWindow(s, 1, y, kYellow, "*");
  writeInWindow(s, kNameX, y, base, r.name);
  // A position known only by its last will may hold just default values here; drawing them would
  // show a band and mode it never reported.
  if (r.heardAlive) {
    writeInWindow(s, kOpX, y, base, column(r.op, 10));
    writeInWindow(s, kBandX, y, base, bandLabel(r.band));
    writeInWindow(s, kModeX, y, base, modeLabel(r.mode));
    writeInWindow(s, kFreqX, y, base, rightAligned(kiloHertz(r.frequencyHz), 10));
    writeInWindow(s, kQsosX, y, base, rightAligned(std::to_string(r.qsos), 5));
    writeInWindow(s, kRateX, y, base, rightAligned(std::to_string(r.rate), 4));
  }
  // The first state that holds wins: a vanished position shows "gone" even if its last report had
  // it sending.
  if (r.gone) {
    writeInWindow(s, kStateX, y, kRed, "gone");
  } else if (r.sending) {
    writeInWindow(s, kStateX, y, kRed, "SEND");
  } else if (r.cqLoop) {
    writeInWindow(s, kStateX, y, kCyan, "CQ");
  }
  if (r.clockMarked) writeInWindow(s, kClockX, y, kRed, clockMark(r.clockOffsetMs));
  if (!r.own) writeInWindow(s, kHeardX, y, r.gone ? kRed : kWhite, r.heardClockMs > 0 ? stationClockText(r.heardClockMs) : "--:--:--");
}

}  // namespace

std::string stationClockText(std::int64_t clockMs) {
  const std::time_t t = static_cast<std::time_t>(clockMs / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

int drawStationWindow(TextScreen& s, const StationView& v, int talkBack) {
  networkLine(s, v);
  const int h = kHeadRow;
  writeInWindow(s, kNameX, h, kCyan, "POSITION");
  writeInWindow(s, kOpX, h, kCyan, "OPERATOR");
  writeInWindow(s, kBandX, h, kCyan, "BAND");
  writeInWindow(s, kModeX, h, kCyan, "MODE");
  writeInWindow(s, kFreqX, h, kCyan, rightAligned("FREQ kHz", 10));
  writeInWindow(s, kStateX, h, kCyan, "STATE");
  writeInWindow(s, kQsosX, h, kCyan, rightAligned("QSOS", 5));
  writeInWindow(s, kRateX, h, kCyan, "RATE");
  writeInWindow(s, kHeardX, h, kCyan, "HEARD");
  const int count = static_cast<int>(v.rows.size());
  const int shown = std::min(count, kShownPositions);
  int y = kHeadRow + 1;
  for (int i = 0; i < shown; ++i, ++y) {
    // The tenth line gives way when more positions exist: with 13, nine are drawn and the last
    // line reads "+4 more", as i is 9.
    if (i == kShownPositions - 1 && count > kShownPositions) {
      writeInWindow(s, kNameX, y, kWhite, "+" + std::to_string(count - i) + " more");
      continue;
    }
    positionLine(s, y, v.rows[static_cast<std::size_t>(i)]);
  }
  std::string rule(78, '-');
  rule.replace(2, 6, " Talk ");
  // y now stands just below the last position, so fewer positions leave more talk: 10 put the rule
  // in row 14 and leave 6 rows, 3 put it in row 7 and leave 13.
  writeInWindow(s, 1, y, kGreen, rule);
  // The talk lines: the rows below the rule, the newest talkBack lines back at the bottom.
  const int rows = kInsideRows - y;
  const int total = static_cast<int>(v.talk.size());
  // Index of the talk line for the bottom row. With 30 lines and talkBack 6 it is 23; without any
  // talk it is -1 and the loop below draws nothing.
  const int last = total - 1 - std::clamp(talkBack, 0, std::max(0, total - 1));
  for (int k = 0; k < rows && last - k >= 0; ++k) {
    const TalkRow& t = v.talk[static_cast<std::size_t>(last - k)];
    const int row = kInsideRows - k;
    writeInWindow(s, 2, row, kCyan, stationClockText(t.clockMs));
    writeInWindow(s, 11, row, kYellow, t.name);
    writeInWindow(s, 20, row, kWhite, t.text);
  }
  return rows;
}

void showStationWindow(Wait& wait,
                       const std::function<StationView()>& view, bool editMode) {
  TextScreen& screen = *wait.page;
  WindowStack& windows = wait.windows;
  StationView v = view();
  ToolWindow window(screen, windows, 1, 2, 80, 23, v.group.empty() ? std::string("Station") : "Station " + truncateText(v.group, 32), kToolFrameColour,
                    kToolFrameColour, editMode);
  if (!window.open()) return;
  int back = 0;
  for (;;) {
    clearWindow(screen);
    const int rows = drawStationWindow(screen, v, back);
    // What the positions tell while the window is open is drawn as it comes.
    if (!idleKeyReady(wait)) {
      // back is kept over the wait; as it counts from the newest line, a new talk line moves a
      // turned-back page on by one.
      waitStep(wait, kModalWait);
      v = view();
      continue;
    }
    const KeyCode key = readKey(wait);
    // A page back at most as far as the oldest line at the top.
    const int most = std::max(0, static_cast<int>(v.talk.size()) - rows);
    if (key == key::rollDown) {
      // With 30 talk lines and 6 rows the limit is 24: the steps are 6, 12, 18, 24, and the last
      // page is full.
      back = std::min(back + rows, most);
    } else if (key == key::rollUp) {
      back = std::max(back - rows, 0);
    } else {
      break;
    }
    v = view();
  }
}

std::optional<std::string> askTalkLine(Wait& wait, bool editMode) {
  TextScreen& screen = *wait.page;
  WindowStack& windows = wait.windows;
  ToolWindow window(screen, windows, 1, 22, 80, 24, "Talk to the station", kToolFrameColour, kToolFrameColour,
                    editMode);
  if (!window.open()) return std::nullopt;
  showCursor(screen);
  std::string typed;
  bool escaped = false;
  lineInput(wait, 2, 1, kTalkInputWidth, InputGroups{.others = ",!'\"()+=*#%&;<"}, "", typed, escaped);
  while (!typed.empty() && typed.back() == ' ') typed.pop_back();
  // Trailing blanks are gone by now, so a line of blanks alone counts as empty; ESC drops whatever
  // was typed.
  if (escaped || typed.empty()) return std::nullopt;
  return typed;
}

}  // namespace tarn
