#include "cw/cw_settings.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "base/qso_record.h"
#include "cw/message_editor.h"
#include "screen/line_input.h"
#include "base/sjis.h"
#include "base/text_helpers.h"

namespace tarn {

namespace {

constexpr std::uint8_t kFrameColour = 5;   // cyan
constexpr std::uint8_t kTitleColour = 6;   // yellow

int nextSlot(int slot) { return slot == kTypeAheadSlots ? 1 : slot + 1; }
int previousSlot(int slot) { return slot == 1 ? kTypeAheadSlots : slot - 1; }

// Absolute screen position of the window-relative (x, y) of the console window.
int absX(const TextScreen& s, int x) { return s.console.x1 + x; }
int absY(const TextScreen& s, int y) { return s.console.y1 + y; }

// Shift-JIS text at the window-relative (x, y).
void writeIn(TextScreen& s, int x, int y, std::string_view text, std::uint16_t colour = 7) {
  writeText(s, absX(s, x), absY(s, y), colour, text);
}

// A whole number of digits (blanks around it allowed); nothing for anything else.
std::optional<int> wholeNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 4) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// A decimal number such as "2", "2.5" or ".5"; nothing for anything else.
std::optional<double> decimalNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool digit = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') digit = true;
    else if (c == '.' && !point) point = true;
    else return std::nullopt;
  }
  if (!digit) return std::nullopt;
  return std::strtod(std::string(text).c_str(), nullptr);
}

// Runs a one-field dialog: a window, an optional line of text, a field; the typed text unless ESC.
std::optional<std::string> fieldDialog(CwPanel& p, int x1, int y1, int x2, int y2, std::string_view title,
                                       std::string_view text, int fieldX, int fieldY, int width,
                                       std::string_view initial) {
  if (!openWindow(*p.wait.page, p.wait.windows, static_cast<std::uint8_t>(x1), static_cast<std::uint8_t>(y1),
                  static_cast<std::uint8_t>(x2), static_cast<std::uint8_t>(y2), title, kTitleColour, kFrameColour))
    return std::nullopt;
  clearWindow(*p.wait.page);  // a window opens over whatever was there
  if (!text.empty()) writeIn(*p.wait.page, 1, 1, text);
  std::string result;
  bool escaped = false;
  lineInput(p.wait, static_cast<std::uint8_t>(fieldX), static_cast<std::uint8_t>(fieldY),
            static_cast<std::uint8_t>(width), InputGroups{}, initial, result, escaped);
  closeWindow(*p.wait.page, p.wait.windows);
  if (escaped) return std::nullopt;
  return result;
}

template <typename T>
T readKeyer(CwPanel& p, T (*get)(const KeyerState&)) {
  T value{};
  p.keyer.withKeyer([&](KeyerState& k) { value = get(k); });
  return value;
}

void newLine(TypeAheadRing& ring, const RingDraw& draw) {
  ring.column = 1;
  ++ring.absoluteLine;
  if (++ring.line > kTypingLines) {
    ring.line = kTypingLines;
    ++ring.scrolled;
    if (draw.scroll) draw.scroll();
  }
}

void put(const RingDraw& draw, int column, int line, std::uint8_t ch, std::uint8_t attribute) {
  if (draw.put) draw.put(column, line, ch, attribute);
}

}  // namespace

// ---- CW functions menu ----

std::array<std::string, 7> cwMenuLines(const KeyerState& k, const CutNumbers& cut) {
  static const std::string kSpeed = sjis("ＣＷ送信速度      ");
  static const std::string kLoop = sjis("ＣＱループ間隔    ");
  static const std::string kTone = sjis("サイドトーン      ");
  static const std::string kCut = sjis("数字省略          ");
  static const std::string kMessage = sjis("メッセージ変更 ");
  static const std::string kWeight = sjis("ウエイト          ");
  static const std::string kTune = sjis("チューン");
  std::array<std::string, 7> lines = {
      kSpeed + std::to_string(keyerSpeed(k)) + " WPM",
      kLoop + rateText(k.source.loopSeconds) + " sec",
      kTone + onOffText(k.sideTone),
      kCut + cut.one + cut.nine + cut.zero,
      kMessage,
      kWeight + std::to_string(keyerWeight(k)) + " %",
      kTune,
  };
  for (auto& line : lines) line = truncateText(line, 40);
  return lines;
}

void drawSideToneIndicator(TextScreen& screen, bool on) { writeAt(screen, 44, 3, kAttrWhite, on ? "ST" : "  "); }

void speedDialog(CwPanel& p) {
  static const std::string kText = sjis("９から５０ＷＰＭの範囲で入力して下さい");
  int wpm = readKeyer<int>(p, [](const KeyerState& k) { return keyerSpeed(k); });
  auto typed = fieldDialog(p, 30, 12, 73, 15, "Set CW Speed", kText, 1, 2, 2, std::to_string(wpm));
  if (!typed) return;
  auto n = wholeNumber(*typed);
  if (!n || *n < 1 || *n > 60) return;
  p.keyer.withKeyer([&](KeyerState& k) { setSpeed(k, *n); });
  if (p.redrawSpeed) p.redrawSpeed();
}

void loopIntervalDialog(CwPanel& p) {
  double loop = readKeyer<double>(p, [](const KeyerState& k) { return k.source.loopSeconds; });
  auto typed = fieldDialog(p, 36, 12, 63, 14, "Set loop interval", "", 1, 1, 4, rateText(loop));
  std::optional<double> value;
  if (typed) value = decimalNumber(std::string_view(*typed).substr(0, typed->find(' ')));
  p.keyer.withKeyer([&](KeyerState& k) {
    if (value && std::isfinite(*value)) setLoopSeconds(k, *value);
  });
}

void toneDialog(CwPanel& p) {
  bool on = readKeyer<bool>(p, [](const KeyerState& k) { return k.sideTone; });
  if (openWindow(*p.wait.page, p.wait.windows, 49, 8, 57, 11, "Tone", kTitleColour, kFrameColour)) {
    clearWindow(*p.wait.page);
    int bar = on ? 1 : 2;
    auto draw = [&] {
      writeAt(*p.wait.page, absX(*p.wait.page, 1), absY(*p.wait.page, 1), bar == 1 ? kAttrWhite | kAttrReverse : kAttrWhite, "On ");
      writeAt(*p.wait.page, absX(*p.wait.page, 1), absY(*p.wait.page, 2), bar == 2 ? kAttrWhite | kAttrReverse : kAttrWhite, "Off");
    };
    draw();
    for (;;) {
      KeyCode key = waitKey(p.wait);
      if (characterOf(key) == 0x1B) break;
      if (key == key::up) bar = 1;
      else if (key == key::down) bar = 2;
      else if (characterOf(key) == 0x0D) {
        on = bar == 1;
        p.keyer.withKeyer([&](KeyerState& k) { setSideTone(k, on); });
        break;
      }
      draw();
    }
    closeWindow(*p.wait.page, p.wait.windows);
  }
  drawSideToneIndicator(*p.wait.page, on);
}

void cutNumberDialog(CwPanel& p) {
  CutNumbers& cut = p.messages.cut;
  std::string initial{cut.one, cut.nine, cut.zero};
  auto typed = fieldDialog(p, 29, 13, 35, 15, "190", "", 2, 1, 3, initial);
  if (!typed) return;
  char* targets[3] = {&cut.one, &cut.nine, &cut.zero};
  for (std::size_t i = 0; i < 3 && i < typed->size(); ++i)
    if ((*typed)[i] != ' ') *targets[i] = (*typed)[i];
}

void weightDialog(CwPanel& p) {
  int weight = readKeyer<int>(p, [](const KeyerState& k) { return keyerWeight(k); });
  auto typed = fieldDialog(p, 40, 12, 58, 15, "Set CW Weight", "0 to 99 %", 1, 2, 2, std::to_string(weight));
  if (!typed) return;
  auto n = wholeNumber(*typed);
  if (!n || *n > 99) return;
  p.keyer.withKeyer([&](KeyerState& k) { setWeight(k, *n); });
}

void tuneDialog(CwPanel& p) {
  static const std::string kText = sjis("       何かキーを押して下さい");
  if (const std::string refusal = p.transmitRefusal ? p.transmitRefusal() : std::string(); !refusal.empty()) {
    raiseNotice(p.wait, "Interlock", refusal);
    return;
  }
  if (!openWindow(*p.wait.page, p.wait.windows, 33, 12, 70, 14, "Tune", kTitleColour, kFrameColour)) return;
  clearWindow(*p.wait.page);
  writeIn(*p.wait.page, 1, 1, kText);
  // The key line goes off however the wait ends (a key, a fatal error).
  struct KeyUp {
    CwPanel& p;
    ~KeyUp() { p.keyer.withKeyer([](KeyerState& k) { stopSending(k); }); }
  };
  {
    p.keyer.withKeyer([](KeyerState& k) { startTune(k); });
    KeyUp up{p};
    waitKey(p.wait);
  }
  closeWindow(*p.wait.page, p.wait.windows);
}

void cwFunctionsMenu(CwSettingsState& st, CwPanel& p) {
  (void)st;
  if (!openWindow(*p.wait.page, p.wait.windows, 27, 4, 54, 13, "CW functions", kTitleColour, kFrameColour)) return;
  int bar = 1;
  auto draw = [&] {
    std::array<std::string, 7> lines;
    p.keyer.withKeyer([&](KeyerState& k) { lines = cwMenuLines(k, p.messages.cut); });
    clearWindow(*p.wait.page);
    for (int i = 0; i < 7; ++i)
      writeIn(*p.wait.page, 1, i + 1, lines[i], i + 1 == bar ? 7 | kTextReverse : 7);
    writeIn(*p.wait.page, 1, 8, "Hit ESC to exit");
  };
  draw();
  for (;;) {
    KeyCode key = waitKey(p.wait);
    if (characterOf(key) == 0x1B) break;
    if (key == key::up && bar > 1) --bar;
    else if (key == key::down && bar < 7) ++bar;
    else if (characterOf(key) == 0x0D) {
      switch (bar) {
        case 1: speedDialog(p); break;
        case 2: loopIntervalDialog(p); break;
        case 3: toneDialog(p); break;
        case 4: cutNumberDialog(p); break;
        case 5: chooseAndEditMessage(p.wait, p.messages, p.redrawLabels); break;
        case 6: weightDialog(p); break;
        case 7: tuneDialog(p); break;
      }
    }
    draw();
  }
  closeWindow(*p.wait.page, p.wait.windows);
}

// ---- fixed speed ----

void fixedSpeedToggle(CwSettingsState& st, KeyerState& k) {
  if (st.savedWpm == 0) {
    st.savedWpm = static_cast<std::uint8_t>(keyerSpeed(k));
    setSpeed(k, st.fixWpm);
  } else {
    setSpeed(k, st.savedWpm);
    st.savedWpm = 0;
  }
}

// ---- keyboard sending: the ring ----

bool isKeyboardSendingCharacter(std::uint8_t ch) {
  if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) return true;
  if (ch >= 'a' && ch <= 'z') return ch != 'c' && ch != 'p' && ch != 'r' && ch != 'y' && ch != 'u' && ch != 't';
  if (ch >= 0xA1 && ch <= 0xDF) return true;
  switch (ch) {
    case '?': case '/': case ' ': case ',': case '.': case '=': case '-': return true;
    default: return false;
  }
}

void resetRing(TypeAheadRing& ring, KeyerState& k) {
  ring = TypeAheadRing{};
  ring.breakIns = k.breakIns;
  startTyping(k);
}

namespace {

// A typed character into slot typeWriteSlot; the next slot holds the keyer.
void putInSlot(TypeAheadRing& ring, KeyerState& k, const TypedChar& typed) {
  ring.typedCharLog[ring.typeWriteSlot] = typed;
  typeIntoSlot(k, ring.typeWriteSlot, typed.character);
  ring.typeWriteSlot = nextSlot(ring.typeWriteSlot);
}

}  // namespace

bool typeIntoRing(TypeAheadRing& ring, KeyerState& k, std::uint8_t ch, const RingDraw& draw) {
  const int next = nextSlot(ring.typeWriteSlot);
  if (ring.brokenIn ? ring.pending.size() + 1 >= kTypeAheadSlots : next == ring.typeShowSlot)
    return false;  // full: 159 characters ahead of the keyer
  if (!typeableInRing(k, ch)) return false;
  const TypedChar typed{ring.column, ring.absoluteLine, ch};
  if (ch != '{') put(draw, ring.column, ring.line, ch, kTypedAttribute);
  if (++ring.column > kTypingColumns) newLine(ring, draw);
  if (ring.brokenIn) {
    ring.pending.push_back(typed);  // the paddle has bank 0 for now
  } else {
    putInSlot(ring, k, typed);
  }
  return true;
}

void followKeyer(TypeAheadRing& ring, KeyerState& k) {
  if (k.breakIns != ring.breakIns) {
    ring.breakIns = k.breakIns;
    ring.brokenIn = true;
  }
  if (!ring.brokenIn || k.sending || ring.paused) return;
  // The paddle has finished: the ring starts again where typing goes on.
  ring.brokenIn = false;
  ring.typeShowSlot = ring.typeWriteSlot;
  restartTypingAt(k, ring.typeWriteSlot);
  for (const TypedChar& typed : ring.pending) putInSlot(ring, k, typed);
  ring.pending.clear();
}

void pauseRing(TypeAheadRing& ring, KeyerState& k) {
  ring.paused = true;
  if (!ring.brokenIn) pauseSending(k);  // the paddle's own character goes on
}

void resumeRing(TypeAheadRing& ring, KeyerState& k) {
  ring.paused = false;
  if (!ring.brokenIn) resumeSending(k);  // after a break-in followKeyer starts the ring again
}

void showProgress(TypeAheadRing& ring, const KeyerState& k, const RingDraw& draw) {
  const int current = keyerSlot(k);
  for (int guard = 0; guard < kTypeAheadSlots && ring.typeShowSlot != current; ++guard) {
    const TypedChar& t = ring.typedCharLog[ring.typeShowSlot];
    const int line = t.absoluteLine - ring.scrolled;
    if (t.character != '{' && t.character != 0 && line >= 1) put(draw, t.column, line, t.character, kSentAttribute);
    ring.typeShowSlot = nextSlot(ring.typeShowSlot);
  }
}

bool undoLastTyped(TypeAheadRing& ring, KeyerState& k, const RingDraw& draw) {
  if (ring.brokenIn) {
    if (ring.pending.empty()) return false;
    const TypedChar t = ring.pending.back();
    const int line = t.absoluteLine - ring.scrolled;
    if (line < 1) return false;
    ring.pending.pop_back();
    ring.column = t.column;
    ring.line = line;
    ring.absoluteLine = t.absoluteLine;
    if (t.character != '{') put(draw, t.column, line, ' ', kTypedAttribute);
    return true;
  }
  const int last = previousSlot(ring.typeWriteSlot);
  if (ring.column == 1 && ring.line == 1) return false;
  const TypedChar t = ring.typedCharLog[last];
  const int line = t.absoluteLine - ring.scrolled;
  if (line < 1) return false;                                          // its line has scrolled away
  if (!untypeSlot(k, last)) return false;                              // sent, or the keyer is on it
  ring.typeWriteSlot = last;
  ring.column = t.column;
  ring.line = line;
  ring.absoluteLine = t.absoluteLine;
  ring.typedCharLog[last] = {};
  if (t.character != '{') put(draw, t.column, line, ' ', kTypedAttribute);
  return true;
}

void cancelTyped(TypeAheadRing& ring, KeyerState& k) {
  if (ring.brokenIn) {
    ring.pending.clear();  // the paddle's character is the operator's own
    return;
  }
  // The element under way ends whole, then the key stays up; with PTT control the PTT line stays
  // as it is for what is typed next (up, unless paused).
  cancelTyping(k, ring.typeWriteSlot);
}

void leaveRing(TypeAheadRing& ring, KeyerState& k, bool keepSending) {
  // ESC, or a ring that is paused or waits behind the paddle: nothing more goes out.
  const bool keep = keepSending && !ring.paused && !ring.brokenIn;
  endTyping(k, ring.typeWriteSlot, keep);
  if (!keep) ring = TypeAheadRing{};
}

void ringNewLine(TypeAheadRing& ring, KeyerState& k, const RingDraw& draw) {
  if (ring.column == 1) typeIntoRing(ring, k, '{', draw);
  newLine(ring, draw);
}

// ---- keyboard sending: the window and the keys ----

namespace {

constexpr int kWindowLeft = 21, kWindowTop = 10, kWindowRight = 61, kWindowBottom = 16;

std::uint8_t frameAttribute() { return frameColourToAttribute(kFrameColour); }

// What the bottom frame shows, read from the keyer.
struct FrameValues {
  int wpm = 0;
  int weight = 0;
  bool tone = false;
};

FrameValues frameValues(const KeyerState& k) { return {keyerSpeed(k), keyerWeight(k), k.sideTone}; }

// The bottom frame: speed, weight, and "tone" while the side tone is on.
void drawBottomFrame(TextScreen& s, const FrameValues& v, bool paused) {
  const std::uint8_t a = frameAttribute();
  const std::uint8_t edge = kRoundedFrameSet[6];
  for (int x = kWindowLeft + 1; x < kWindowRight; ++x) putCell(s, x, kWindowBottom, a, edge);
  writeAt(s, 23, kWindowBottom, a, padLeft(std::to_string(v.wpm), 2));
  writeAt(s, 25, kWindowBottom, a, "wpm");
  writeAt(s, 31, kWindowBottom, a, std::to_string(v.weight) + "%");
  if (v.tone) writeAt(s, 50, kWindowBottom, a, "tone");
  if (paused) writeAt(s, 55, kWindowBottom, a, "pause");
}

// The ring's drawing, kept while the keyer is held and done once it has been let go.
class DeferredDraw {
 public:
  RingDraw recorder() {
    RingDraw d;
    d.put = [this](int column, int line, std::uint8_t ch, std::uint8_t attribute) {
      steps_.push_back({false, column, line, ch, attribute});
    };
    d.scroll = [this] { steps_.push_back({true, 0, 0, 0, 0}); };
    return d;
  }
  void drawOn(TextScreen& s) {
    for (const Step& step : steps_) {
      if (step.scroll) {
        scrollUp(s, kWindowLeft + 1, kWindowTop + 1, kWindowRight - 1, kWindowBottom - 1);
      } else {
        putCell(s, step.column + kWindowLeft, step.line + kWindowTop, step.attribute, step.ch);
      }
    }
    steps_.clear();
  }

 private:
  struct Step {
    bool scroll;
    int column, line;
    std::uint8_t ch, attribute;
  };
  std::vector<Step> steps_;
};

}  // namespace

void keyboardSending(CwSettingsState& st, CwPanel& p, const QsoRecord& qso) {
  TextScreen& s = *p.wait.page;
  TypeAheadRing& ring = st.ring;
  if (!openWindow(s, p.wait.windows, kWindowLeft, kWindowTop, kWindowRight, kWindowBottom, "", kTitleColour,
                  kFrameColour))
    return;
  clearWindow(s);
  writeAt(s, 23, kWindowTop, frameAttribute(), "Keyboard");
  DeferredDraw deferred;
  const RingDraw draw = deferred.recorder();
  // Every change of the ring runs on the keyer held; what it draws is drawn after.
  auto withRing = [&](const std::function<void(KeyerState&)>& fn) {
    p.keyer.withKeyer(fn);
    deferred.drawOn(s);
  };

  bool pttUsed = false;
  auto frame = [&] {
    FrameValues v;
    p.keyer.withKeyer([&](KeyerState& k) { v = frameValues(k); });
    drawBottomFrame(s, v, ring.paused);
  };
  p.keyer.withKeyer([&](KeyerState& k) {
    resetRing(ring, k);
    pttUsed = k.pttUsed;
    setProgressShown(k, true);  // the window shows each character as it goes out
  });
  // However the loop ends, keyboard sending ends on the keyer: with what is typed still going out
  // (SHIFT RETURN, ";"), otherwise stopped.
  bool keepSending = false;
  struct Leave {
    CwPanel& p;
    TypeAheadRing& ring;
    bool& keep;
    ~Leave() { p.keyer.withKeyer([&](KeyerState& k) { leaveRing(ring, k, keep); }); }
  };
  {
    Leave leave{p, ring, keepSending};
    frame();
    // F1..F8 type their message; the ring keeps PTT up itself, so the message is not wrapped in
    // PTT codes and its own are left out, and a speed prefix would only type its digits.
    MacroContext macros = p.macros;
    macros.pttUsed = false;

    for (;;) {
      withRing([&](KeyerState& k) {
        followKeyer(ring, k);
        showProgress(ring, k, draw);
      });
      gotoXY(s, ring.column, ring.line);
      showCursor(s);
      presentScreen(s);
      if (!idleKeyReady(p.wait)) continue;
      const KeyCode key = readKey(p.wait);
      const std::uint8_t ch = characterOf(key);
      const std::uint8_t number = keyNumberOf(key);
      if (ch == 0 && number >= keynum::f1 && number < keynum::f1 + 8) {
        const int n = number - keynum::f1 + 1;
        ExpandedMessage e = expandMessage(messageText(p.messages, p.messages.currentBank, n), qso,
                                          p.messages.cut, macros);
        std::string_view text = e.text;
        if (hasSpeedPrefix(text)) text.remove_prefix(3);
        const std::string typed = pttUsed ? withoutPttCodes(text) : std::string(text);
        withRing([&](KeyerState& k) {
          for (char c : typed)
            if (c != '%') typeIntoRing(ring, k, static_cast<std::uint8_t>(c), draw);
        });
      } else if (ch == 0x1B) {
        break;
      } else if (ch == 0x0D) {
        if (shiftHeld(*p.wait.keyboard)) {
          keepSending = true;
          break;
        }
        withRing([&](KeyerState& k) { ringNewLine(ring, k, draw); });
      } else if (ch == ';') {
        keepSending = true;
        break;
      } else if (ch == 0x08) {
        withRing([&](KeyerState& k) { undoLastTyped(ring, k, draw); });
      } else if (ch == 'c') {
        p.keyer.withKeyer([&](KeyerState& k) { cancelTyped(ring, k); });
      } else if (ch == 'p') {
        p.keyer.withKeyer([&](KeyerState& k) { pauseRing(ring, k); });
        frame();
      } else if (ch == 'r') {
        p.keyer.withKeyer([&](KeyerState& k) { resumeRing(ring, k); });
        frame();
      } else if (ch == 'y' || ch == 'u') {
        p.keyer.withKeyer([&](KeyerState& k) { ch == 'y' ? speedUp(k) : speedDown(k); });
        if (p.redrawSpeed) p.redrawSpeed();
        frame();
      } else if (ch == 't') {
        bool on = false;
        p.keyer.withKeyer([&](KeyerState& k) { on = toggleSideTone(k); });
        drawSideToneIndicator(s, on);
        frame();
      } else if (isKeyboardSendingCharacter(ch)) {
        withRing([&](KeyerState& k) { typeIntoRing(ring, k, ch, draw); });
      }
    }
  }
  closeWindow(s, p.wait.windows);
}

}  // namespace tarn
