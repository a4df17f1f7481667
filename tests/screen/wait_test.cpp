// The one wait of the main thread over a scripted keyboard: its steps (sources in order at their
// places, then the overlays while the main screen is uncovered), how long it waits, the one guard
// against re-entry, the descriptors it watches, the background notices that take no key, and the
// keys dropped while the terminal cannot show the page.
#include "screen/wait.h"

#include "base/runtime_error.h"
#include "device/scripted_keys.h"
#include "screen/menu.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tarn {
namespace {

std::string rowText(const TextScreen& s, int y) {
  std::string out;
  for (int x = 1; x <= kScreenColumns; ++x) out += static_cast<char>(cellAt(s, x, y)->code & 0xFF);
  return out;
}

WaitSource serveOnly(std::string_view name, std::uint8_t places, std::function<void(WaitStep&)> serve) {
  return {name, places, {}, {}, {}, std::move(serve)};
}

TEST(Wait, WaitKeyStepsUntilAKeyComesAndDrawsBeforeEachWait) {
  ScriptedKeys keys;
  Keyboard keyboard{&keys};
  TextScreen screen;
  Wait wait{&screen, &keyboard};
  int steps = 0;
  wait.sources = {serveOnly("script", kEveryWait, [&](WaitStep&) {
    if (++steps == 5) keys.push(key::f1);
  })};
  int presents = 0;
  screen.present = [&](const TextScreen&) { ++presents; };
  EXPECT_EQ(waitKey(wait), key::f1);
  EXPECT_EQ(steps, 5);
  EXPECT_EQ(presents, 4) << "the screen is drawn before each wait";
  EXPECT_FALSE(idleKeyReady(wait));
  EXPECT_EQ(steps, 6);
}

// Each source at its places, in the list's order; the overlays after the sources, in theirs, only
// while the main screen is uncovered; a source's key is given in place of a typed one.
TEST(Wait, SourcesServeTheirPlacesInOrderThenTheOverlaysDraw) {
  ScriptedKeys keys;
  Keyboard keyboard{&keys};
  TextScreen screen;
  Wait wait{&screen, &keyboard};
  std::vector<std::string> done;
  wait.sources = {
      serveOnly("every", kEveryWait, [&](WaitStep&) { done.push_back("every"); }),
      serveOnly("fields", kEntryFields, [&](WaitStep&) { done.push_back("fields"); }),
      serveOnly("paddle", kCallField, [&](WaitStep& step) {
        done.push_back("paddle");
        step.given = characterKey('E');
      }),
  };
  wait.overlays = {{"first", [&](TextScreen&) { done.push_back("overlay 1"); }},
                   {"second", [&](TextScreen&) { done.push_back("overlay 2"); }}};
  const struct {
    WaitPlace place;
    std::vector<std::string> steps;
  } cases[] = {
      {kModalWait, {"every", "overlay 1", "overlay 2"}},
      {kExchangeField, {"every", "fields", "overlay 1", "overlay 2"}},
      {kCallField, {"every", "fields", "paddle", "overlay 1", "overlay 2"}},
  };
  for (const auto& c : cases) {
    done.clear();
    keys.push(key::f2);
    bool given = false;
    const KeyCode k = waitKey(wait, c.place, &given);
    EXPECT_EQ(done, c.steps) << int(c.place);
    EXPECT_EQ(given, c.place == kCallField);
    EXPECT_EQ(k, c.place == kCallField ? characterKey('E') : key::f2);
    if (c.place == kCallField) {
      EXPECT_EQ(readKey(wait), key::f2) << "the typed key stays waiting";
    }
  }
  // A window open, or the second page on show: the sources are served, nothing is drawn over it.
  for (int covered = 0; covered < 2; ++covered) {
    if (covered == 0) ASSERT_TRUE(openWindow(screen, wait.windows, 10, 5, 30, 10, "", 5, 5));
    else showPage(screen, 1);
    done.clear();
    keys.push(key::f2);
    EXPECT_EQ(waitKey(wait), key::f2);
    EXPECT_EQ(done, std::vector<std::string>{"every"});
    if (covered == 0) closeWindow(screen, wait.windows);
  }
}

// A window a source opens waits for its key without stepping again: the sources are not re-entered.
TEST(Wait, AWindowOpenedInsideAStepDoesNotStepAgain) {
  ScriptedKeys keys;
  Keyboard keyboard{&keys};
  TextScreen screen;
  Wait wait{&screen, &keyboard};
  int steps = 0;
  wait.sources = {serveOnly("asks", kEveryWait, [&](WaitStep&) {
    if (++steps > 1) return;
    keys.push({key::space, key::f3});
    noticeWindow(wait, 10, 10, 40, 13, "", "answer", 2, 5);
  })};
  EXPECT_EQ(waitKey(wait), key::f3) << "the notice took the space, the wait the next key";
  EXPECT_EQ(steps, 1);
  EXPECT_FALSE(wait.stepping);
}

// A device that notes how long each wait may last; the third wait brings a key.
struct WaitRecorder : KeyInput {
  std::vector<int> waits;
  std::optional<KeyEvent> nextKey(int) override { return std::nullopt; }
  std::optional<KeyEvent> nextKeyOrWake(int timeoutMs) override {
    waits.push_back(timeoutMs);
    if (waits.size() < 3) return std::nullopt;  // woken, or a due time passed
    KeyEvent e;
    e.code = key::f1;
    return e;
  }
  bool reportsModifiers() const override { return true; }
};

// No fixed slice: the wait lasts until the nearest due time of a source, or without limit when
// nothing is due.
TEST(Wait, TheWaitLastsUntilTheNearestDueTime) {
  WaitRecorder device;
  Keyboard keyboard{&device};
  TextScreen screen;
  Wait wait{&screen, &keyboard};
  EXPECT_EQ(waitKey(wait), key::f1);
  EXPECT_EQ(device.waits, (std::vector<int>{-1, -1, -1}));

  int clockDue = 700;
  wait.sources = {{"none due", kEveryWait, {}, {}, [] { return -1; }, {}},
                  {"clock", kEveryWait, {}, {}, [&] { return clockDue; }, {}},
                  {"sooner", kEveryWait, {}, {}, [] { return 250; }, {}},
                  {"no due time", kEveryWait, {}, {}, {}, {}}};
  device.waits.clear();
  EXPECT_EQ(waitKey(wait), key::f1);
  EXPECT_EQ(device.waits, (std::vector<int>{250, 250, 250}));
  clockDue = 0;  // due now: the wait only looks
  device.waits.clear();
  EXPECT_EQ(waitKey(wait), key::f1);
  EXPECT_EQ(device.waits, (std::vector<int>{0, 0, 0}));
}

// The CAPS toggle is no key, but it ends the wait, and the overlays draw the new state at once.
TEST(Wait, TheCapsToggleIsDrawnAtOnce) {
  struct ToggleThenKey : KeyInput {
    int waits = 0;
    std::optional<KeyEvent> nextKey(int) override { return std::nullopt; }
    std::optional<KeyEvent> nextKeyOrWake(int) override {
      KeyEvent e;
      if (++waits == 1) e.capsToggle = true;
      else e.code = key::f1;
      return e;
    }
    bool reportsModifiers() const override { return true; }
  } device;
  Keyboard keyboard{&device};
  TextScreen screen;
  Wait wait{&screen, &keyboard};
  std::vector<bool> capsDrawn;
  wait.overlays = {{"CAPS", [&](TextScreen&) { capsDrawn.push_back(capsLocked(keyboard)); }}};
  EXPECT_EQ(waitKey(wait), key::f1);
  ASSERT_GE(capsDrawn.size(), 2u);
  EXPECT_TRUE(capsDrawn.front());
  EXPECT_FALSE(capsDrawn[1]) << "drawn when the toggle came, before the next key";
}

TEST(Wait, WaitAnyKeyConsumesTheKeyAndReportsEsc) {
  ScriptedKeys keys{key::esc, key::space, key::enter, 0x3B1B};
  Keyboard keyboard{&keys};
  TextScreen screen;
  Wait wait{&screen, &keyboard};
  KeyCode got = 0;
  EXPECT_TRUE(waitAnyKey(wait, &got));
  EXPECT_EQ(got, key::esc);
  EXPECT_FALSE(waitAnyKey(wait));
  EXPECT_FALSE(waitAnyKey(wait, &got));
  EXPECT_EQ(got, key::enter);
  EXPECT_TRUE(waitAnyKey(wait)) << "any key whose character code is ESC";
  EXPECT_EQ(keys.remaining(), 0u);
}

TEST(Wait, AnExhaustedScriptFailsInsteadOfHanging) {
  ScriptedKeys keys;
  keys.setIdleLimit(100);
  Keyboard keyboard{&keys};
  TextScreen screen;
  Wait wait{&screen, &keyboard};
  EXPECT_THROW(waitKey(wait), ScriptExhausted);
  EXPECT_THROW(readKey(wait), ScriptExhausted);
}

// The device's wait watches each source's descriptor as it is now: opened, moved, closed.
TEST(Wait, DescriptorsAreWatchedAsTheDevicesOpenAndClose) {
  struct Wakes : WakeSources {
    std::map<int, int> watched;  // id -> fd
    std::map<int, std::function<void()>> calls;
    int next = 0;
    int watch(int fd, std::function<void()> onReadable) override {
      watched[++next] = fd;
      calls[next] = std::move(onReadable);
      return next;
    }
    void unwatch(int id) override { watched.erase(id); }
    std::vector<int> fds() const {
      std::vector<int> out;
      for (const auto& [id, fd] : watched) out.push_back(fd);
      return out;
    }
  } wakes;
  ScriptedKeys keys;
  Keyboard keyboard{&keys};
  TextScreen screen;
  Wait wait{&screen, &keyboard};
  wait.wakes = &wakes;
  int serialFd = -1, drained = 0;
  wait.sources = {{"keyer", kEveryWait, [] { return 7; }, [] {}, {}, {}},
                  {"serial", kEveryWait, [&] { return serialFd; }, [&] { ++drained; }, {}, {}},
                  {"no descriptor", kEveryWait, {}, {}, {}, {}}};
  auto turn = [&] { EXPECT_FALSE(idleKeyReady(wait)); };  // one empty wait of the script
  turn();
  EXPECT_EQ(wakes.fds(), std::vector<int>{7});
  serialFd = 9;
  turn();
  EXPECT_EQ(wakes.fds(), (std::vector<int>{7, 9}));
  wakes.calls[wakes.next]();
  EXPECT_EQ(drained, 1) << "the serial source's drain runs for its descriptor";
  serialFd = 11;  // opened again on another descriptor
  turn();
  EXPECT_EQ(wakes.fds(), (std::vector<int>{7, 11}));
  serialFd = -1;
  turn();
  EXPECT_EQ(wakes.fds(), std::vector<int>{7});
}

// A background notice takes no key: it shows on row 24 at the entry line's waits (not over a
// dialog's), every key typed meanwhile goes where it was going, and once it has been up long enough
// to be read the next key takes it away and the row comes back; the next notice follows.
TEST(Wait, ABackgroundNoticeTakesNoKeyAndGoesOnceRead) {
  ScriptedKeys keys;
  Keyboard keyboard{&keys};
  TextScreen screen;
  writeAt(screen, 1, 24, kAttrCyan, std::string(80, '-'));
  writeAt(screen, 1, 25, kAttrCyan, "CQ TEST");
  const std::string row24 = rowText(screen, 24), row25 = rowText(screen, 25);
  Wait wait{&screen, &keyboard};
  std::int64_t now = 1000;
  wait.nowMs = [&] { return now; };
  bool raised = false;
  wait.sources = {serveOnly("rig", kEveryWait, [&](WaitStep&) {
    if (raised) return;
    raised = true;
    raiseNotice(wait, "Rig", "RIG dummy: timed out\r\ntarn keeps the band.");
    raiseNotice(wait, "Serial line", "gone");
  })};
  keys.push(characterKey('X'));
  EXPECT_EQ(waitKey(wait), characterKey('X')) << "a dialog's wait: the key is the dialog's";
  EXPECT_EQ(rowText(screen, 24), row24) << "not shown over a dialog's wait";

  std::string typed;
  for (char c : std::string("JA1")) {
    keys.push(characterKey(c));
    typed += static_cast<char>(characterOf(waitKey(wait, kCallField, nullptr)));
    EXPECT_EQ(rowText(screen, 24), "-Rig: RIG dummy: timed out" + std::string(53, ' ') + "-");
    EXPECT_EQ(rowText(screen, 25), "tarn keeps the band." + std::string(60, ' '));
  }
  EXPECT_EQ(typed, "JA1") << "every key typed under the notice went to the field";
  now += kNoticeReadMs;
  keys.push(characterKey('X'));
  EXPECT_EQ(waitKey(wait, kCallField, nullptr), characterKey('X'));
  EXPECT_EQ(rowText(screen, 24), row24) << "read: the rows as they were";
  EXPECT_EQ(rowText(screen, 25), row25);
  keys.push(characterKey('Y'));
  EXPECT_EQ(waitKey(wait, kExchangeField, nullptr), characterKey('Y'));
  EXPECT_EQ(rowText(screen, 24).substr(1, 19), "Serial line: gone  ") << "the next notice";
  // A first line too long for the source beside it is shown alone.
  now += kNoticeReadMs;
  raiseNotice(wait, "Serial line", "COMPORT /dev/serial/by-id/usb-FTDI_FT232R cannot be opened: No such file");
  keys.push({characterKey('Z'), characterKey('Z')});
  waitKey(wait, kCallField, nullptr);
  waitKey(wait, kCallField, nullptr);
  EXPECT_EQ(rowText(screen, 24).substr(1, 20), "COMPORT /dev/serial/");
}

// While the terminal cannot show the page, keys typed are not acted on; an ESC among them is handed
// to what it must still do, once.
TEST(Wait, KeysTypedWhileThePageIsHiddenAreDropped) {
  ScriptedKeys keys;
  Keyboard keyboard{&keys};
  TextScreen screen;
  Wait wait{&screen, &keyboard};
  bool hidden = true;
  wait.pageHidden = [&] { return hidden; };
  int escapes = 0;
  wait.escapeWhileHidden = [&] { ++escapes; };
  int steps = 0;
  wait.sources = {serveOnly("terminal grows", kEveryWait, [&](WaitStep&) {
    if (++steps == 3) {
      hidden = false;
      keys.push(key::f4);
    }
  })};
  keys.push({characterKey('A'), key::esc, key::enter});
  EXPECT_FALSE(keyReady(wait));
  EXPECT_EQ(waitKey(wait), key::f4);
  EXPECT_EQ(escapes, 1);
}

}  // namespace
}  // namespace tarn
