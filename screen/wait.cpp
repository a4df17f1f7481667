// The wait's operations: a step (sources, then overlays), the wait itself on the keyboard's device,
// and the background notices on row 24.
#include "screen/wait.h"

#include <string>
#include <utility>

#include "base/runtime_error.h"
#include "base/sjis.h"

namespace tarn {

namespace {

// Where a notice shows: its first line on row 24 inside the log window's frame, the rest on row 25
// over the function-key labels, until it is read.
struct NoticeRow {
  int y, x1, x2;
};
constexpr NoticeRow kNoticeRows[] = {{24, 2, 79}, {25, 1, 80}};

constexpr std::uint16_t kNoticeColour = 2 | 4;  // yellow

std::int64_t now(const Wait& w) { return w.nowMs ? w.nowMs() : 0; }

// Keys typed while the terminal cannot show the page are not acted on: they are dropped, but an ESC
// among them still stops the sending.
void dropUnseenKeys(Wait& w) {
  if (!w.pageHidden || !w.pageHidden()) return;
  if (w.escapeWhileHidden)
    for (const KeyEvent& event : w.keyboard->pending)
      if (characterOf(event.code) == 0x1B) w.escapeWhileHidden();
  w.keyboard->pending.clear();
}

// What the screen shows of the keyboard changed during a read: drawn at once.
void drawKeyboardChange(Wait& w) {
  if (!w.keyboard->shownChanged) return;
  drawOverlays(w);
  presentScreen(*w.page);
}

bool fill(Wait& w, int timeoutMs, bool orWake) {
  bool ready = fillKeys(*w.keyboard, timeoutMs, orWake);
  if (ready && w.pageHidden && w.pageHidden()) {
    dropUnseenKeys(w);
    ready = false;
  }
  drawKeyboardChange(w);
  return ready;
}

// The descriptors of the sources watched as they are now (a device opened or closed since).
void watchDescriptors(Wait& w) {
  if (w.wakes == nullptr) return;
  w.watches.resize(w.sources.size());
  for (std::size_t i = 0; i < w.sources.size(); ++i) {
    const WaitSource& source = w.sources[i];
    const int fd = source.descriptor ? source.descriptor() : -1;
    Wait::Watch& watch = w.watches[i];
    if (fd == watch.fd) continue;
    if (watch.fd >= 0) w.wakes->unwatch(watch.id);
    watch = {fd, 0};
    if (fd >= 0) {
      Wait* wait = &w;
      watch.id = w.wakes->watch(fd, [wait, i] {
        if (wait->sources[i].drain) wait->sources[i].drain();
      });
    }
  }
}

// How long the wait may last: until the nearest due time, or without limit.
int waitMs(const Wait& w) {
  if (w.stepping) return -1;  // nothing is served inside a step: a due time would only spin
  int ms = -1;
  for (const WaitSource& source : w.sources) {
    const int due = source.dueMs ? source.dueMs() : -1;
    if (due >= 0 && (ms < 0 || due < ms)) ms = due;
  }
  return ms;
}

// The first notice has been read: its rows come back as they were, the next notice shows.
void noticeRead(Wait& w) {
  if (!w.noticeShown || (w.nowMs && w.nowMs() - w.noticeSince < kNoticeReadMs)) return;
  std::size_t i = 0;
  for (const NoticeRow& row : kNoticeRows)
    for (int x = row.x1; x <= row.x2; ++x, ++i)
      if (TextCell* cell = cellAt(*w.page, x, row.y)) *cell = w.noticeRow[i];
  w.noticeShown = false;
  w.notices.pop_front();
}

// The notice's two lines: the source and the first line of its text (the source left out when they
// do not fit together), then the rest of the text.
std::pair<std::string, std::string> noticeLines(const WaitNotice& n) {
  const std::size_t end = n.text.find("\r\n");
  const std::string first = n.text.substr(0, end);
  std::string rest = end == std::string::npos ? "" : n.text.substr(end + 2);
  for (std::size_t at; (at = rest.find("\r\n")) != std::string::npos;) rest.replace(at, 2, " ");
  const std::string titled = n.source + ": " + first;
  const auto width = static_cast<std::size_t>(kNoticeRows[0].x2 - kNoticeRows[0].x1 + 1);
  return {titled.size() <= width || n.source.empty() ? titled : first, rest};
}

void drawNotice(Wait& w) {
  if (w.notices.empty()) return;
  TextScreen& s = *w.page;
  if (!w.noticeShown) {
    w.noticeRow.clear();
    for (const NoticeRow& row : kNoticeRows)
      for (int x = row.x1; x <= row.x2; ++x) {
        const TextCell* cell = cellAt(s, x, row.y);
        w.noticeRow.push_back(cell ? *cell : TextCell{});
      }
    w.noticeShown = true;
    w.noticeSince = now(w);
  }
  const auto [first, rest] = noticeLines(w.notices.front());
  int i = 0;
  for (const std::string& line : {first, rest}) {
    const NoticeRow& row = kNoticeRows[i++];
    const auto width = static_cast<std::size_t>(row.x2 - row.x1 + 1);
    std::string text = truncateText(line, width);  // Shift-JIS: never half a character
    text.resize(width, ' ');
    writeText(s, row.x1, row.y, kNoticeColour, text);
  }
}

// Keeps what the wait must put back whichever way a step ends.
struct Stepping {
  bool& flag;
  explicit Stepping(bool& f) : flag(f) { flag = true; }
  ~Stepping() { flag = false; }
  Stepping(const Stepping&) = delete;
  Stepping& operator=(const Stepping&) = delete;
};

}  // namespace

WaitStep waitStep(Wait& w, WaitPlace place) {
  WaitStep step;
  step.place = place;
  if (w.stepping) return step;
  {
    const Stepping guard(w.stepping);
    for (WaitSource& source : w.sources) {
      if ((source.places & place) != 0 && source.serve) source.serve(step);
    }
    drawOverlays(w);
    if (place != kModalWait) drawNotice(w);
  }
  return step;
}

void drawOverlays(Wait& w) {
  w.keyboard->shownChanged = false;
  if (!mainScreenUncovered(*w.page, w.windows)) return;
  for (const WaitOverlay& overlay : w.overlays) overlay.draw(*w.page);
}

void raiseNotice(Wait& w, std::string source, std::string text) {
  w.notices.push_back({std::move(source), std::move(text)});
}

bool idleKeyReady(Wait& w, WaitPlace place) {
  (void)waitStep(w, place);
  if (fill(w, 0, false)) return true;
  presentScreen(*w.page);
  watchDescriptors(w);
  return fill(w, waitMs(w), true);
}

KeyCode waitKey(Wait& w, WaitPlace place, bool* given) {
  while (true) {
    const WaitStep step = waitStep(w, place);
    if (step.given) {
      if (given) *given = true;
      return *step.given;
    }
    if (fill(w, 0, false)) break;
    if (step.again) continue;
    presentScreen(*w.page);
    watchDescriptors(w);
    if (fill(w, waitMs(w), true)) break;
  }
  if (given) *given = false;
  if (place != kModalWait) noticeRead(w);
  return readKey(w);
}

KeyCode waitKey(Wait& w) { return waitKey(w, kModalWait, nullptr); }

bool waitAnyKey(Wait& w, KeyCode* key) {
  const KeyCode code = waitKey(w);
  if (key != nullptr) *key = code;
  return characterOf(code) == 0x1B;
}

KeyCode readKey(Wait& w) {
  while (!fill(w, 0, false)) {
    presentScreen(*w.page);
    // A device that ends a wait without limit empty-handed has lost the keyboard (a closed input).
    if (!fillKeys(*w.keyboard, -1)) throwRuntimeError(EIO, "read keyboard");
    dropUnseenKeys(w);
    drawKeyboardChange(w);
  }
  return readKey(*w.keyboard);
}

bool keyReady(Wait& w) { return fill(w, 0, false); }

}  // namespace tarn
