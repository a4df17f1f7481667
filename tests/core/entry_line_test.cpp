#include <gtest/gtest.h>

#include <string>

#include "core/entry_line.h"
#include "core/main_loop.h"
#include "core/tarn.h"
#include "device/host_clock.h"
#include "device/scripted_keys.h"
#include "logger_rig.h"
#include "core/qso_fields.h"
#include "../wait_steps.h"

namespace tarn {
namespace {

std::string call(const QsoRecord& q) { return std::string(q.call.data(), kCallWidth); }
std::string exchange(const QsoRecord& q) { return std::string(q.exchange.data(), kExchangeWidth); }

TEST(EntryLine, JModeInsertion) {
  struct Case { const char* typed; const char* call; int cursor; };
  for (const Case& c : {Case{"A1ABC", "JA1ABC    ", 7}, Case{"7K1ABC", "7K1ABC    ", 7}}) {
    EntryState e;
    e.jMode = true;
    QsoRecord q;
    for (const char* p = c.typed; *p; ++p) typeCallCharacter(e, q, *p);
    EXPECT_EQ(call(q), c.call) << c.typed;
    EXPECT_EQ(e.callCursor, c.cursor) << c.typed;
  }
}

TEST(EntryLine, InsertAndOverwriteInTheCallField) {
  EntryState e;
  QsoRecord q;
  for (char ch : std::string("JA1ABCDEFG")) typeCallCharacter(e, q, ch);
  EXPECT_EQ(call(q), "JA1ABCDEFG");
  EXPECT_EQ(e.callCursor, 10);
  typeCallCharacter(e, q, 'X');  // full call, cursor at 10: the 10th character is replaced
  EXPECT_EQ(call(q), "JA1ABCDEFX");
  e.callCursor = 3;
  typeCallCharacter(e, q, '2');  // insert: the rest moves right, the last character is lost
  EXPECT_EQ(call(q), "JA21ABCDEF");
  e.insertMode = false;
  e.callCursor = 1;
  typeCallCharacter(e, q, '7');
  EXPECT_EQ(call(q), "7A21ABCDEF");
}

TEST(EntryLine, ExchangeWindowScrollsAndKeepsEveryCharacter) {
  EntryState e;
  QsoRecord q;
  int width = entryLayout(true).exchangeWidth;
  EXPECT_EQ(width, 5);
  for (char ch : std::string("1234567")) EXPECT_TRUE(typeExchangeCharacter(e, q, ch, width, false));
  EXPECT_EQ(exchange(q).substr(0, 8), "1234567 ");
  EXPECT_EQ(e.exchangePosition, 8);
  EXPECT_EQ(e.exchangeColumn, 5);  // the window shows positions 4..8
  EXPECT_FALSE(typeExchangeCharacter(e, q, 'A', width, false));
  EXPECT_TRUE(typeExchangeCharacter(e, q, 'A', width, true));
  EXPECT_TRUE(typeExchangeCharacter(e, q, 'H', width, false));
  EXPECT_FALSE(typeExchangeCharacter(e, q, '-', width, true));
  e.exchangePosition = 30;  // at the last position the character replaces it and both cursors stay
  e.exchangeColumn = 3;
  EXPECT_TRUE(typeExchangeCharacter(e, q, '9', width, false));
  EXPECT_EQ(q.exchange[29], '9');
  EXPECT_EQ(e.exchangePosition, 30);
  EXPECT_EQ(e.exchangeColumn, 3);
}

TEST(EntryLine, TimeArithmeticAcrossMidnightAndMonthEndsOfTheRealCalendar) {
  struct Case { int year, month, day, time; bool later; int toMonth, toDay, toTime; };
  const Case cases[] = {
      {2028, 2, 28, 2359, true, 2, 29, 0}, {2028, 2, 29, 2359, true, 3, 1, 0}, {2028, 3, 1, 0, false, 2, 29, 2359},
      {2027, 2, 28, 2359, true, 3, 1, 0},  {2027, 3, 1, 0, false, 2, 28, 2359}, {2100, 3, 1, 0, false, 2, 28, 2359},
      {2000, 3, 1, 0, false, 2, 29, 2359}, {2026, 12, 31, 2359, true, 1, 1, 0}, {2027, 1, 1, 0, false, 12, 31, 2359},
      {2026, 4, 30, 2359, true, 5, 1, 0},  {2026, 6, 10, 1200, false, 6, 10, 1159},
      {2026, 6, 10, 1259, true, 6, 10, 1300},
  };
  for (const Case& c : cases) {
    QsoRecord q;
    q.month = static_cast<std::uint8_t>(c.month);
    q.day = static_cast<std::uint8_t>(c.day);
    q.time = static_cast<std::int16_t>(c.time);
    if (c.later) minuteLater(q, c.year);
    else minuteEarlier(q, c.year);
    const std::string what = std::to_string(c.year) + "/" + std::to_string(c.month) + "/" + std::to_string(c.day) +
                             " " + std::to_string(c.time);
    EXPECT_EQ(q.month, c.toMonth) << what;
    EXPECT_EQ(q.day, c.toDay) << what;
    EXPECT_EQ(q.time, c.toTime) << what;
  }
  // A record holds no year: a date still to come this year is of the year before.
  const LocalDateTime today{2027, 3, 1, 0, 0};
  EXPECT_EQ(qsoYear(3, 1, today), 2027);
  EXPECT_EQ(qsoYear(2, 28, today), 2027);
  EXPECT_EQ(qsoYear(3, 2, today), 2026);
  EXPECT_EQ(qsoYear(12, 31, today), 2026);
}

TEST(EntryLine, BandRing) {
  std::array<bool, kBandTableSize> all{};
  all.fill(true);
  auto variant2 = all;
  variant2[0] = false;
  auto variant3 = all;
  for (int b = 0; b <= 5; ++b) variant3[b] = false;
  EXPECT_EQ(nextBand(Band::k7, true, true, variant3), Band::k10);  // WARC ignores the enabled flags
  EXPECT_EQ(nextBand(Band::k10, true, true, all), Band::k14);
  EXPECT_EQ(nextBand(Band::k24, true, true, all), Band::k28);
  EXPECT_EQ(nextBand(Band::k10G, true, true, all), Band::k1_9);
  EXPECT_EQ(nextBand(Band::k1_9, false, true, all), Band::k10G);
  EXPECT_EQ(nextBand(Band::k14, false, true, all), Band::k10);
  EXPECT_EQ(nextBand(Band::k28, true, false, variant2), Band::k50);
  EXPECT_EQ(nextBand(Band::k10G, true, false, variant2), Band::k3_5);
  EXPECT_EQ(nextBand(Band::k3_5, false, false, variant2), Band::k10G);
  EXPECT_EQ(nextBand(Band::k10G, true, false, variant3), Band::k50);
  EXPECT_EQ(nextBand(Band::k7, true, false, all), Band::k14);
}

TEST(EntryLine, ModeCycleAndReportKeys) {
  auto cycle = [](Band band, int presses) {
    std::string out;
    Mode mode = Mode::kSsb;
    for (int i = 0; i < presses; ++i) {
      mode = nextMode(mode, band);
      out += std::string(modeLabel(mode));
    }
    return out;
  };
  EXPECT_EQ(cycle(Band::k7, 2), "CW SSB");
  EXPECT_EQ(cycle(Band::k50, 4), "CW FM AM SSB");
  EXPECT_EQ(cycle(Band::k144, 3), "CW FM SSB");
  EXPECT_EQ(cycle(Band::k1_9, 3), "CW CW CW ");
  EXPECT_EQ(nextStrength(59), 51);
  EXPECT_EQ(nextReadability(59), 19);
  EXPECT_EQ(nextReadability(19), 29);
  EXPECT_EQ(reportText(59, Mode::kCw), "599");
  EXPECT_EQ(reportText(59, Mode::kSsb), " 59");
}

TEST(EntryLine, SerialText) {
  struct Case { int serial; const char* shown; };
  for (const Case& c : {Case{0, "000 "}, Case{7, "007 "}, Case{99, "099 "}, Case{999, "999 "},
                        Case{1000, "1000"}, Case{1234, "1234"}, Case{-5, "-5"}, Case{32767, "32767"}})
    EXPECT_EQ(serialText(c.serial), c.shown) << c.serial;
}

// A Tarn with a fake screen, clock and scripted keys, for the field editors.
struct Bench {
  TextScreen screen;
  ScriptedKeys keys;
  Keyboard keyboard;
  FakeClock clock;
  Tarn t;
  ScriptedRules rules{t};
  Bench() {
    keyboard.input = &keys;
    screen.sleepMs = [](std::uint32_t) {};
    t.screen = &screen;
    t.keyboard = &keyboard;
    t.clock = &clock;
    addCoreEntryCommands(t.entryCommands);
    setClock(clock, 12, 20, 21, 5);
  }
  void type(std::string_view text) {
    for (char ch : text) keys.push(characterKey(ch));
  }
};

std::string cellsText(const TextScreen& s, int x, int y, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>(cellAt(s, x + i, y)->code);
  return out;
}

// The serial column of the entry line: cyan (reversed on the line being edited), and a shorter serial
// leaves nothing of the longer one before it.
TEST(EntryEditors, SerialOnTheEntryLine) {
  Bench b;
  b.t.settings.serial = SerialMode::kAll;
  QsoRecord q;
  q.time = 2105;
  q.serial = 1234;
  drawEntryLine(b.t, q, 23);
  EXPECT_EQ(cellsText(b.screen, 2, 23, 9), "12342105 ");
  q.serial = -5;
  drawEntryLine(b.t, q, 23);
  EXPECT_EQ(cellsText(b.screen, 2, 23, 9), "-5  2105 ");
  EXPECT_EQ(cellAt(b.screen, 2, 23)->attribute, 0xA1);
  EXPECT_EQ(cellAt(b.screen, 6, 23)->attribute, 0xE1);
  q.serial = 38;
  drawEntryLine(b.t, q, 23, true);
  EXPECT_EQ(cellsText(b.screen, 2, 23, 9), "038 2105 ");
  EXPECT_EQ(cellAt(b.screen, 2, 23)->attribute, 0xA5);
}

// Manual time mode: the month name at column 2 and the day at column 6 of row 2; CTRL P past midnight
// moves them on, and row 1 (the operator's place) is left alone.
TEST(EntryEditors, ManualDateAtTheTopLeft) {
  Bench b;
  b.t.logging.manualTime = true;
  b.t.logging.manualMonth = 2;
  b.t.logging.manualDay = 29;
  b.t.logging.manualTimeValue = 2359;
  QsoRecord& q = b.t.logging.currentQso;
  stampTime(b.t, q);
  drawIndicators(b.t, q);
  EXPECT_EQ(cellsText(b.screen, 2, 2, 6), "Feb 29");
  b.keys.push({key::ctrlP, key::enter});
  editCall(b.t, q);
  EXPECT_EQ(cellsText(b.screen, 2, 2, 6), "Mar 1 ");
  EXPECT_EQ(cellsText(b.screen, 2, 1, 8), std::string(8, ' '));
  EXPECT_EQ(q.time, 0);
}

TEST(EntryEditors, CallSpaceExchangeReturn) {
  Bench b;
  QsoRecord& q = b.t.logging.currentQso;
  b.type("JA1ABC");
  b.keys.push(key::space);
  b.type("1001");
  b.keys.push(key::enter);
  b.t.entry.callCursor = b.t.entry.exchangePosition = b.t.entry.exchangeColumn = 1;
  entryCycle(b.t, q);
  EXPECT_EQ(call(q), "JA1ABC    ");
  EXPECT_EQ(exchange(q).substr(0, 5), "1001 ");
  EXPECT_EQ(q.time, 2105);  // stamped when the call was completed
  EXPECT_EQ(b.keys.remaining(), 0u);
}

// A time set by hand in the call field stays when SPACE leaves it; "t" is the clock's stamp again.
TEST(EntryEditors, TimeSetByHandIsNotStampedOver) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    int time;
  };
  const auto digits = [](std::string_view text) {
    std::vector<KeyCode> out;
    for (char ch : text) out.push_back(characterKey(ch));
    out.push_back(key::enter);
    return out;
  };
  std::vector<KeyCode> dialog{key::v}, inPlace{key::ctrlV};
  for (KeyCode k : digits("1958")) dialog.push_back(k), inPlace.push_back(k);
  const Case cases[] = {
      {"CTRL O", {key::ctrlO, key::ctrlO}, 2058},
      {"CTRL P", {key::ctrlP}, 2101},
      {"v", dialog, 1958},
      {"CTRL V", inPlace, 1958},
      {"t after CTRL O", {key::ctrlO, key::t}, 2105},
  };
  for (const Case& c : cases) {
    Bench b;
    QsoRecord& q = b.t.logging.currentQso;
    setClock(b.clock, 12, 20, 21, 0);
    prepareQso(b.t);
    ASSERT_EQ(q.time, 2100);
    setClock(b.clock, 12, 20, 21, 5);  // the call is completed five minutes after the QSO began
    b.type("JA1ABC");
    for (KeyCode k : c.keys) b.keys.push(k);
    b.keys.push(key::space);
    b.type("1001");
    b.keys.push(key::enter);
    entryCycle(b.t, q);
    EXPECT_EQ(q.time, c.time) << c.name;
    EXPECT_EQ(b.keys.remaining(), 0u) << c.name;
    prepareQso(b.t);  // the next QSO is stamped from the clock again
    b.type("JA1XYZ 1001");
    b.keys.push(key::enter);
    setClock(b.clock, 12, 20, 21, 7);
    entryCycle(b.t, q);
    EXPECT_EQ(q.time, 2107) << c.name;
  }
}

// The exchange copied from the station's QSO on another band: the first character typed replaces the
// whole copy in insert and in overwrite mode; RETURN logs the copy; a cursor key first makes the copy
// the operator's to edit.
TEST(EntryEditors, TypingOverACopiedExchangeReplacesIt) {
  struct Case {
    const char* name;
    bool insert;
    std::vector<KeyCode> keys;
    const char* logged;
  };
  const auto text = [](std::string_view s) {
    std::vector<KeyCode> out;
    for (char ch : s) out.push_back(characterKey(ch));
    return out;
  };
  std::vector<KeyCode> appended{key::ctrlE};
  appended.push_back(characterKey('M'));
  const Case cases[] = {
      {"insert mode", true, text("1001H"), "1001H"},
      {"overwrite mode", false, text("1001H"), "1001H"},
      {"same number again", true, text("100110H"), "100110H"},
      {"RETURN alone", true, {}, "100110H"},
      {"CTRL E, then typed", true, appended, "100110HM"},
  };
  for (const Case& c : cases) {
    Bench b;
    b.rules.elsewhere = [](const QsoRecord&) -> std::optional<std::string> { return "100110H"; };
    b.t.parts.rules = &b.rules;
    QsoRecord& q = b.t.logging.currentQso;
    prepareQso(b.t);
    b.t.entry.insertMode = c.insert;
    b.type("JA1ABC");
    b.keys.push(key::space);
    for (KeyCode k : c.keys) b.keys.push(k);
    b.keys.push(key::enter);
    entryCycle(b.t, q);
    EXPECT_EQ(exchangeText(q), c.logged) << c.name;
    EXPECT_EQ(b.keys.remaining(), 0u) << c.name;
  }
}

TEST(EntryEditors, CommandsChangeTheQsoAndUnboundKeysAreIgnored) {
  Bench b;
  QsoRecord& q = b.t.logging.currentQso;
  q.band = kBand7;
  q.mode = kModeSsb;
  b.type("JA1ABC");
  b.keys.push({key::b, key::m, key::s, key::ctrlE, key::ctrlH, key::ctrlA, key::ctrlD, key::f1, key::tab,
               key::ctrlF5, key::enter});
  q.points = 0;
  bool done = editCall(b.t, q);
  EXPECT_TRUE(done);
  EXPECT_EQ(q.band, kBand14);
  EXPECT_EQ(q.mode, kModeCw);
  EXPECT_EQ(q.rst, 51);
  EXPECT_EQ(call(q), "A1AB      ");
  EXPECT_EQ(q.points, 0);  // points set by "m" from the point table (1), then CTRL f5 down to 0
}

// The band keys that reach 1.9 MHz take CW with them, as the mode key keeps 1.9 MHz on CW; leaving it
// keeps the mode.
TEST(EntryEditors, BandKeysReachingOnePointNineTakeCw) {
  struct Case { Band from; Mode mode; KeyCode key; Band band; Mode wantMode; };
  for (const Case& c : {Case{Band::k3_5, Mode::kSsb, key::ctrlF1, Band::k1_9, Mode::kCw},
                        Case{Band::k10G, Mode::kFm, key::b, Band::k1_9, Mode::kCw},
                        Case{Band::k10G, Mode::kAm, key::ctrlF2, Band::k1_9, Mode::kCw},
                        Case{Band::k1_9, Mode::kCw, key::b, Band::k3_5, Mode::kCw},
                        Case{Band::k7, Mode::kSsb, key::ctrlF1, Band::k3_5, Mode::kSsb}}) {
    Bench b;
    b.t.logging.bandEnabled.fill(true);
    QsoRecord& q = b.t.logging.currentQso;
    setBand(q, c.from);
    setMode(q, c.mode);
    b.type("JA1ABC");
    b.keys.push({c.key, key::enter});
    editCall(b.t, q);
    EXPECT_EQ(bandOf(q), c.band) << bandLabel(c.from) << " " << modeLabel(c.mode);
    EXPECT_EQ(modeOf(q), c.wantMode) << bandLabel(c.from) << " " << modeLabel(c.mode);
  }
}

// The cursor and editing keys of both fields, run through the field editors (no serials: a window of
// 9 characters onto the exchange).
TEST(EntryEditors, CursorAndEditingKeys) {
  const std::string thirty = "123456789012345678901234567890";
  struct Case {
    EntryField field;
    std::string text;
    int pos, col;
    std::vector<KeyCode> keys;
    std::string want;
    int wantPos, wantCol;
  };
  const EntryField C = EntryField::kCall, X = EntryField::kExchange;
  const Case cases[] = {
      {C, "", 1, 1, {key::ctrlE}, "", 2, 0},
      {C, "JA1ABC", 1, 1, {key::e}, "JA1ABC", 7, 0},
      {C, "JA1ABCDEFG", 1, 1, {key::ctrlE}, "JA1ABCDEFG", 10, 0},
      {C, "JA1ABC", 5, 1, {key::a}, "JA1ABC", 1, 0},
      {C, "JA1ABC", 9, 1, {key::ctrlF, key::right, key::ctrlF}, "JA1ABC", 10, 0},
      {C, "JA1ABC", 3, 1, {key::ctrlB, key::l, key::left}, "JA1ABC", 1, 0},
      {C, "JA1ABC", 3, 1, {key::d}, "JA ABC", 4, 0},
      {C, "JA1ABC", 3, 1, {key::c}, "JA", 3, 0},
      {C, "JA1ABC", 4, 1, {key::bs}, "JAABC", 3, 0},
      {C, "JA1ABC", 1, 1, {key::ctrlH}, "JA1ABC", 1, 0},
      {C, "JA1ABC", 3, 1, {key::del}, "JAABC", 3, 0},
      {C, "JA1ABC", 5, 1, {key::w}, "", 1, 0},
      {X, "", 1, 1, {key::ctrlE}, "", 2, 2},
      {X, "1001101H", 1, 1, {key::e}, "1001101H", 9, 9},
      {X, "100110112345", 1, 1, {key::ctrlE}, "100110112345", 13, 9},
      {X, thirty, 1, 1, {key::ctrlE}, thirty, 30, 9},
      {X, "1001", 4, 4, {key::a}, "1001", 1, 1},
      {X, "1001", 3, 3, {key::bs}, "101", 2, 2},
      {X, "100110112345", 13, 1, {key::ctrlH}, "10011011234", 12, 1},
      {X, thirty, 10, 9, {key::right, key::ctrlF}, thirty, 12, 9},
      {X, thirty, 29, 9, {key::right, key::right}, thirty, 30, 9},
      {X, thirty, 5, 1, {key::left, key::ctrlB, key::l}, thirty, 2, 1},
      {X, "1001", 2, 2, {key::ctrlD}, "101", 2, 2},
      {X, "1001", 2, 2, {key::c}, "1", 2, 2},
      {X, "1001", 3, 3, {key::ctrlW}, "", 1, 1},
      {X, "1001", 2, 2, {key::d, key::ctrlL}, "1001", 2, 2},  // not commands of the exchange field
  };
  for (const Case& c : cases) {
    Bench b;
    QsoRecord& q = b.t.logging.currentQso;
    if (c.field == C) setField(q.call, c.text);
    else setField(q.exchange, c.text);
    EntryState& e = b.t.entry;
    (c.field == C ? e.callCursor : e.exchangePosition) = c.pos;
    e.exchangeColumn = c.col;
    b.t.logging.lastCall.fill(' ');
    setField(b.t.logging.lastCall, "JA9ZZZ");
    for (KeyCode k : c.keys) b.keys.push(k);
    b.keys.push(key::enter);
    if (c.field == C) editCall(b.t, q);
    else editExchange(b.t, q);
    std::string trace = c.text + " @" + std::to_string(c.pos) + " key " + keyLabel(c.keys.front());
    std::string got = c.field == C ? call(q) : exchange(q);
    EXPECT_EQ(got.substr(0, got.find_last_not_of(' ') + 1), c.want) << trace;
    EXPECT_EQ(c.field == C ? e.callCursor : e.exchangePosition, c.wantPos) << trace;
    if (c.field == X) {
      EXPECT_EQ(e.exchangeColumn, c.wantCol) << trace;
    }
  }
}

// CTRL K clears the QSO in either field; CTRL L copies the last call into the call field.
TEST(EntryEditors, ClearQsoAndLastCall) {
  Bench b;
  QsoRecord& q = b.t.logging.currentQso;
  setField(b.t.logging.lastCall, "JA9ZZZ");
  setField(q.call, "JA1ABC");
  setField(q.exchange, "1001");
  q.memoNo = 3;
  b.t.entry.exchangePosition = b.t.entry.exchangeColumn = 5;
  b.keys.push({key::k, key::enter});
  editExchange(b.t, q);
  EXPECT_EQ(call(q), std::string(10, ' '));
  EXPECT_EQ(exchange(q), std::string(30, ' '));
  EXPECT_EQ(q.memoNo, 0);
  EXPECT_EQ(b.t.entry.exchangePosition, 1);
  EXPECT_EQ(b.t.entry.exchangeColumn, 1);
  b.keys.push({key::ctrlL, key::enter});
  editCall(b.t, q);
  EXPECT_EQ(call(q), "JA9ZZZ    ");
}

TEST(EntryEditors, FlagAndLogWithShiftReturn) {
  Bench b;
  QsoRecord& q = b.t.logging.currentQso;
  b.rules.valid = [](const QsoRecord&) { return false; };
  b.t.parts.rules = &b.rules;
  setField(q.exchange, "10");
  b.type("JA1ABC");
  b.keys.push(key::enter, true);
  EXPECT_TRUE(editCall(b.t, q));
  EXPECT_EQ(exchange(q).substr(0, 4), "#10 ");
  EXPECT_TRUE(exchangeIsValid(b.t, q));
}

// "#" makes an exchange pass only in its first word taken from position 1: a leading blank leaves the
// first word empty, so " #12" is checked like any other exchange (and refused here).
TEST(EntryEditors, HashPassesOnlyInTheFirstWordFromPositionOne) {
  Bench b;
  b.rules.valid = [](const QsoRecord&) { return false; };
  b.t.parts.rules = &b.rules;
  struct Case { const char* exchange; bool valid; };
  for (const Case& c : {Case{"#12", true}, Case{"12#H", true}, Case{"#", true}, Case{" #12", false},
                        Case{"  #", false}, Case{"12 #", false}, Case{"1001H", false}}) {
    QsoRecord q;
    setField(q.exchange, c.exchange);
    EXPECT_EQ(exchangeIsValid(b.t, q), c.valid) << "'" << c.exchange << "'";
  }
}

// The notice of an invalid exchange: rule and yellow text on row 24 while it waits, the row given back.
TEST(EntryEditors, InvalidExchangeNoticeOnRow24) {
  Bench b;
  b.t.commandLine.frameColour = 3;
  writeAt(b.screen, 1, 24, kAttrCyan, std::string(80, 'Z'));
  const TextPage before = activeCells(b.screen);
  std::string shown;
  std::uint8_t textAttribute = 0, ruleAttribute = 0;
  onEveryStep(b.t.wait, [&] {
    shown = cellsText(b.screen, 1, 24, 31);
    textAttribute = cellAt(b.screen, 2, 24)->attribute;
    ruleAttribute = cellAt(b.screen, 29, 24)->attribute;
  });
  b.keys.push(characterKey('x'));
  invalidExchangeNotice(b.t);
  EXPECT_EQ(shown, "ZInvalid number" + std::string(14, '\x95') + "ZZ");
  EXPECT_EQ(textAttribute, kAttrYellow);
  EXPECT_EQ(ruleAttribute, 3);
  EXPECT_EQ(activeCells(b.screen), before);
  EXPECT_EQ(b.keys.remaining(), 0u);
}

TEST(EntryEditors, InvalidExchangeIsNotLoggedUntilCorrected) {
  Bench b;
  QsoRecord& q = b.t.logging.currentQso;
  b.rules.valid = [](const QsoRecord& r) { return exchangeText(r) == "1001"; };
  b.t.parts.rules = &b.rules;
  b.type("JA1ABC ");
  b.type("100");
  b.keys.push(key::enter);
  b.keys.push(characterKey('x'));  // the key that closes the first notice
  b.keys.push(characterKey('y'));  // and the second
  b.type("1");
  b.keys.push(key::enter);
  entryCycle(b.t, q);
  EXPECT_EQ(exchangeText(q), "1001");
  EXPECT_EQ(b.keys.remaining(), 0u);
}

}  // namespace
}  // namespace tarn
