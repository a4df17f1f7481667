// The station window, the talk line, the band occupancy warning and the interlock as the program wires
// them: on a position without the station network, and on one whose network is a fake link fed as the
// station network's serve feeds it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/station_figures.h"
#include "app/station_network.h"
#include "app/station_tools.h"
#include "program_rig.h"
#include "rules/dupe_check.h"

namespace tarn {
namespace {

TEST(StationProgram, WindowAndTalkOfAPositionWithoutTheNetwork) {
  ProgramRig r("station_alone");
  r.keys.key(key::enter);  // the title box
  r.keys.type("JA1ABC 100110H\r");
  r.keys.key(key::grphA);
  r.keys.shot("station_alone");
  r.keys.key(key::esc);
  r.keys.key(key::grphQ);
  r.keys.type("QRV ON 7\r");
  r.keys.type("JA1");  // typed while the notice is up: the call field takes it
  r.keys.shot("talk_not_sent");
  r.keys.keys({key::ctrlK, key::grphX, key::enter});
  EXPECT_EQ(r.run({"DEMO"}), 1);
  r.expectShot("station_alone");
  const std::string& notSent = r.keys.shots["talk_not_sent"];
  EXPECT_NE(notSent.find("Talk: not sent: no station network (NET none)"), std::string::npos) << notSent;
  EXPECT_NE(notSent.find("JA1"), std::string::npos) << notSent;
}

// What the position hands its link.
struct FakeLink : StationLink {
  std::vector<LinkMessage> sent;
  void publish(const std::string& topic, const std::string& payload, bool retain) override {
    sent.push_back({topic, payload, retain});
  }
  LinkInbox take(std::size_t) override { return {}; }
  int wakeDescriptor() const override { return -1; }
  std::size_t unacknowledged() override { return 0; }
  // The own presences published, decoded.
  std::vector<Presence> presences() const {
    std::vector<Presence> out;
    for (const LinkMessage& m : sent)
      if (auto d = decodePresence(m.payload).presence) out.push_back(*d);
    return out;
  }
};

constexpr const char* kGroup = "JA1ZZZ";

LinkMessage presenceOf(const std::string& name, Band band, Mode mode, bool sending, std::int64_t clockMs) {
  Presence p;
  p.group = kGroup;
  p.name = name;
  p.op = "JH1ABC";
  p.band = band;
  p.mode = mode;
  p.sending = sending;
  p.qsos = 12;
  p.clockMs = clockMs;
  return {presenceTopic(kGroup, name), encodePresence(p), false};
}

// Position RUN with NETLOCK on; MULT is on 1.9 MHz CW, sending: the entry line is told the band is
// held, F1 is refused with the holder named, a talk line from MULT (escape sequences in it) shows on
// row 24 as characters and in the station window; with the network down F1 sends and the status
// window says the interlock is off.
TEST(StationProgram, PresenceTalkOccupancyAndInterlockThroughTheStationNetworksFeed) {
  setenv("TZ", "UTC", 1);
  tzset();
  ProgramRig r("station_fed");
  FakeLink link;
  auto feed = [&](std::vector<LinkMessage> messages, bool connected) {
    Program::StationFeed& f = r.p.stationFeed;
    for (auto& m : messages) f.passed.push_back(std::move(m));
    f.connections = 1;
    f.connected = connected;
    f.reason = connected ? "" : "connection refused";
  };
  std::vector<std::string> notices;
  auto takeNotices = [&] {
    for (const WaitNotice& n : r.p.t.wait.notices) notices.push_back(n.source + ": " + n.text);
  };
  r.keys.key(key::enter);  // the title box
  r.keys.call([&] {
    r.p.t.settings.netName = "RUN";
    r.p.t.settings.netLock = true;
    startPresenceOn(r.p, link, kGroup);
    feed({presenceOf("MULT", Band::k1_9, Mode::kCw, true, stationClockMs(r.clock))}, true);
  });
  r.keys.type("JA1");
  r.keys.call([&] {
    const std::vector<Presence> own = link.presences();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own.back().name, "RUN");
    EXPECT_EQ(own.back().band, Band::k1_9);
    EXPECT_FALSE(own.back().sending);
  });
  r.keys.key(key::f1);
  r.keys.call([&] {
    EXPECT_FALSE(r.p.keyer.sending) << "MULT holds the transmitter";
    feed({{talkTopic(kGroup), encodeTalk({kGroup, "MULT", stationClockMs(r.clock), "QSY\x1b[2J 7.025"}), false}}, true);
  });
  r.keys.type("ABC");
  r.keys.call(takeNotices);
  r.keys.key(key::grphA);
  r.keys.shot("station_fed");
  r.keys.key(key::esc);
  r.keys.key(key::esc);  // the main menu, with the station window before the exit
  r.keys.shot("main_menu");
  r.keys.key(key::esc);
  r.keys.call([&] { feed({}, false); });
  r.keys.type("X");
  r.keys.shot("interlock_off");
  r.keys.key(key::f1);
  r.keys.call([&] { EXPECT_TRUE(r.p.keyer.sending) << "the network is down: nothing holds the transmitter"; });
  r.keys.keys({key::esc, key::ctrlK, key::grphX, key::enter});
  EXPECT_EQ(r.run({"DEMO"}), 1);
  EXPECT_EQ(notices, (std::vector<std::string>{"Band: 1.9 CW: MULT is there", "Interlock: MULT holds the transmitter",
                                              "MULT: QSY\x1b[2J 7.025"}));
  r.expectShot("station_fed");
  EXPECT_NE(r.keys.shots["main_menu"].find("局内の状況"), std::string::npos) << r.keys.shots["main_menu"];
  const std::string& off = r.keys.shots["interlock_off"];
  EXPECT_NE(off.find("interlock off: network down"), std::string::npos) << off;
  EXPECT_EQ(off.find('\x1b'), std::string::npos);
}

// A QSO another position logged on 1.9 MHz in CW at 21:30, a point.
QsoRecord multQso(const std::string& call, const std::string& exchange) {
  QsoRecord q;
  setField(q.call, call);
  setField(q.exchange, exchange);
  q.band = kBand1_9;
  q.mode = kModeCw;
  q.points = 1;
  q.time = 2130;
  return q;
}

// The station's multipliers as the position shows them: another position worked 100110 on 1.9 MHz, so
// Needed says it is worked on the band and the multiplier status window marks it.
struct FakeStation : StationQsos {
  StationFigures figures;
  std::optional<std::string> workedAt(const QsoRecord&) override { return std::nullopt; }
  std::optional<std::string> exchangeElsewhere(const QsoRecord&) override { return std::nullopt; }
  const Statistics* statistics() const override { return &figures.statistics; }
  MultiplierList* multipliers() override { return &figures.list; }
};

TEST(StationProgram, NeededAndTheMultiplierStatusShowTheStationsMultipliers) {
  ProgramRig r("station_needed");
  FakeStation station;
  r.keys.key(key::enter);  // the title box
  r.keys.call([&] {
    const QsoRecord elsewhere = multQso("JA2BBB", "100110H");
    rebookStation(station.figures, r.p.t.multipliers, r.p.t.settings, r.p.t.ruleSwitches, r.p.t.log.nodes, {});
    bookStationQso(station.figures, r.p.t.settings, r.p.t.ruleSwitches, "MULT", elsewhere);
    r.p.t.parts.station = &station;
  });
  r.keys.type("JA1XYZ 100110");
  r.keys.key(key::f9);
  r.keys.shot("needed");
  r.keys.key(key::esc);
  r.keys.key(key::grphZ);
  r.keys.shot("status");
  r.keys.key(key::esc);
  r.keys.call([&] { r.p.t.parts.station = nullptr; });
  r.keys.key(key::f9);
  r.keys.shot("needed_alone");
  r.keys.key(key::esc);
  r.keys.key(key::grphZ);
  r.keys.shot("status_alone");
  r.keys.key(key::esc);
  r.keys.keys({key::ctrlK, key::grphX, key::enter});
  EXPECT_EQ(r.run({"DEMO"}), 1);
  const std::string& needed = r.keys.shots["needed"];
  EXPECT_NE(needed.find("このバンドでは交信"), std::string::npos) << needed;
  EXPECT_NE(needed.find(" 1.9           144 Needed"), std::string::npos) << needed;
  const std::string& alone = r.keys.shots["needed_alone"];
  EXPECT_NE(alone.find(" 1.9 Needed    144 Needed"), std::string::npos) << alone;
  // The prefecture grid of 1.9 MHz: Tokyo shown worked (another colour) only with the station's multipliers.
  const std::string& status = r.keys.shots["status"];
  const std::string& statusAlone = r.keys.shots["status_alone"];
  EXPECT_EQ(status.substr(0, status.find("--")), statusAlone.substr(0, statusAlone.find("--"))) << "same text";
  EXPECT_NE(status, statusAlone) << "the worked prefecture is marked only with the station's multipliers";
}

// The station's figures as the program wires them, fed as the station network's serve feeds them:
// MULT logged nine QSOs this minute, 100110 among them, on 1.9 MHz. A QSO logged here with 100110 is
// no new multiplier, one with 100104 is until MULT's earlier 100104 comes; the status table's rate and
// the Info window count MULT's QSOs (QSOs, score, claim) until the position stands alone again.
TEST(StationProgram, MultipliersInfoRatesAndTheInfoWindowCountTheStation) {
  ProgramRig r("station_figures");
  r.keys.key(key::enter);  // the title box
  r.keys.call([&] {
    attachStationFigures(r.p);
    std::vector<StationChange> came;
    for (int i = 0; i < 9; ++i) {
      const QsoRecord q = multQso(std::string("JA2BB") + static_cast<char>('A' + i), "100110H");
      r.p.station.net.view["MULT"].push_back(q);
      came.push_back({StationChangeKind::kAdded, "MULT", static_cast<std::size_t>(i), {}, q});
    }
    followStationFigures(r.p, came);
  });
  r.keys.wait(60);
  r.keys.type("JA1XYZ 100110H\r");
  r.keys.shot("worked_elsewhere");
  r.keys.call([&] {
    EXPECT_EQ(r.p.t.log.nodes.back().qso.newMulti, 1) << "the log's own mark stays the position's";
    EXPECT_DOUBLE_EQ(r.p.t.rates.rate10, 0.0) << "the position alone has one QSO";
    EXPECT_EQ(textAt(r.p.screen, 48, 4, 6), " 600.0") << "ten QSOs of the station in 60 s";
  });
  r.keys.type("JA1ABC 100104M\r");
  r.keys.shot("new");
  // MULT's QSO of 100104 logged a minute before JA1ABC comes late; an edit of JA1XYZ shows the line
  // of the last QSO again, as the station's tables now stand.
  r.keys.call([&] {
    const QsoRecord q = multQso("JA2CCC", "100104H");
    r.p.station.net.view["MULT"].push_back(q);
    const StationChange came{StationChangeKind::kAdded, "MULT", 9, {}, q};
    followStationFigures(r.p, std::span(&came, 1));
  });
  r.keys.keys({key::up, key::up, key::enter, key::space, key::ctrlW});   // edit mode, JA1XYZ's exchange
  r.keys.type("100110M\r");
  r.keys.shot("edited");
  r.keys.key(key::esc);
  r.keys.key(key::grphI);
  r.keys.shot("info");
  r.keys.key(key::esc);
  r.keys.call([&] { r.p.t.parts.station = nullptr; });
  r.keys.key(key::grphI);
  r.keys.shot("info_alone");
  r.keys.key(key::esc);
  r.keys.keys({key::ctrlK, key::grphX, key::enter});
  EXPECT_EQ(r.run({"DEMO"}), 1);
  const std::string& known = r.keys.shots["worked_elsewhere"];
  EXPECT_EQ(known.find("New Multiplier !"), std::string::npos) << known;
  const std::string& fresh = r.keys.shots["new"];
  EXPECT_NE(fresh.find("New Multiplier !"), std::string::npos) << fresh;
  const std::string& edited = r.keys.shots["edited"];
  EXPECT_NE(edited.find("100110M"), std::string::npos) << edited;
  EXPECT_EQ(edited.find("New Multiplier !"), std::string::npos) << edited;
  // 12 QSOs of a point each, two multipliers on 1.9 MHz; the position alone: 2 QSOs.
  const std::string& info = r.keys.shots["info"];
  EXPECT_NE(info.find("Total QSO (SSB/CW) :       12 (   0/  12)"), std::string::npos) << info;
  EXPECT_NE(info.find("Total Score        :       24"), std::string::npos) << info;
  EXPECT_NE(info.find("Claimed, no # :       24"), std::string::npos) << info;
  const std::string& alone = r.keys.shots["info_alone"];
  EXPECT_NE(alone.find("Total QSO (SSB/CW) :        2 (   0/   2)"), std::string::npos) << alone;
  EXPECT_NE(alone.find("Claimed, no # :        4"), std::string::npos) << alone;
}

// The other positions' QSOs as the station network holds them, a duplicate of the station where
// one of them worked the call on the band.
struct FakeOthers : StationQsos {
  std::map<std::string, std::vector<QsoRecord>> view;
  std::optional<std::string> workedAt(const QsoRecord& q) override {
    for (const auto& [position, records] : view)
      for (const QsoRecord& r : records)
        if (r.band == q.band && dupeKey(r) == dupeKey(q)) return position;
    return std::nullopt;
  }
  std::optional<std::string> exchangeElsewhere(const QsoRecord&) override { return std::nullopt; }
  const std::map<std::string, std::vector<QsoRecord>>* otherPositions() const override { return &view; }
};

QsoRecord otherQso(std::string_view call, std::string_view exchange, int time) {
  QsoRecord q;
  setField(q.call, call);
  setField(q.exchange, exchange);
  q.band = kBand1_9;
  q.mode = kModeCw;
  q.rst = 59;
  q.points = 1;
  q.month = 12;
  q.day = 20;
  q.time = static_cast<std::int16_t>(time);
  return q;
}

std::string fileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Another position's QSOs in the program: the DUPE report of a station worked only there shows that
// position's QSO with its name (not the own log's last QSO); edit mode shows the own log as alone until
// TAB switches it to the station's log in time order, where another position's QSO is marked and every
// change key on it is refused naming its position, while an own QSO there still changes. Without the
// station network TAB does nothing in edit mode.
TEST(StationProgram, EditModeShowsTheStationsLogAndChangesOnlyOwnQsos) {
  ProgramRig r("station_edit");
  FakeOthers others;
  others.view = {{"MULT", {otherQso("JA2XYZ", "100110H", 2130)}}, {"P2", {otherQso("JA3QQQ", "100104M", 2129)}}};
  const std::filesystem::path log = r.dir / "DEMO.bin";
  r.keys.key(key::enter);  // the title box
  r.keys.type("JA1ABC 100110H\r");
  r.keys.wait(60);
  r.keys.type("JA1DEF 100104M\r");
  r.keys.key(key::up);
  r.keys.shot("alone");
  r.keys.key(key::tab);
  r.keys.shot("alone_tab");
  r.keys.key(key::esc);
  r.keys.call([&] { r.p.t.parts.station = &others; });
  r.keys.type("JA2XYZ ");
  r.keys.shot("dupe_elsewhere");
  r.keys.key(key::space);
  r.keys.key(key::up);
  r.keys.shot("own_log");
  r.keys.key(key::tab);
  r.keys.shot("station_edit_log");
  r.keys.call([&] { others.view["MULT"].push_back(otherQso("JA4NEW", "100105L", 2132)); });   // it comes meanwhile
  r.keys.key(key::up);   // onto MULT's JA2XYZ
  r.keys.shot("on_mult");
  std::string before;
  r.keys.call([&] { before = fileBytes(log); });
  r.keys.key(key::enter);
  r.keys.shot("refused");
  for (KeyCode refusedKey : {key::del, key::ctrlY, key::ins, key::b, key::m}) {
    r.keys.key(key::space);   // closes the refusal before, and does nothing else
    r.keys.key(refusedKey);
  }
  r.keys.shot("refused_last");
  r.keys.key(key::space);
  r.keys.call([&] {
    EXPECT_EQ(fileBytes(log), before) << "nothing of the own log changed";
    EXPECT_EQ(callText(others.view.at("MULT")[0]), "JA2XYZ");
    EXPECT_EQ(r.p.t.log.nodes.size(), 2u);
  });
  r.keys.keys({key::up, key::enter, key::space, key::ctrlW});   // the own JA1ABC: its exchange changed
  r.keys.type("100113P\r");
  r.keys.shot("own_changed");
  r.keys.call([&] {
    ASSERT_EQ(r.p.t.log.nodes.size(), 2u);
    EXPECT_EQ(exchangeText(r.p.t.log.nodes[0].qso), "100113P");
    EXPECT_EQ(fileBytes(log).substr(0, kRecordSize), std::string(reinterpret_cast<const char*>(encodeRecord(r.p.t.log.nodes[0].qso).data()), kRecordSize));
  });
  r.keys.key(key::tab);
  r.keys.shot("back_to_own");
  r.keys.key(key::esc);
  r.keys.shot("left");
  r.keys.keys({key::ctrlK, key::grphX, key::enter});
  EXPECT_EQ(r.run({"DEMO"}), 1);

  const auto& shots = r.keys.shots;
  EXPECT_EQ(shots.at("alone"), shots.at("alone_tab")) << "TAB does nothing without the station network";
  const std::string dupe = rowOfScreen(shots.at("dupe_elsewhere"), 24);
  EXPECT_NE(dupe.find("2130 JA2XYZ"), std::string::npos) << dupe;
  EXPECT_NE(dupe.find("MULT"), std::string::npos) << dupe;
  EXPECT_EQ(dupe.find("JA1DEF"), std::string::npos) << dupe;
  // Until TAB edit mode shows the own log as it did alone (the DUPE report's call aside).
  EXPECT_EQ(rowOfScreen(shots.at("own_log"), 21), rowOfScreen(shots.at("alone"), 21));
  EXPECT_EQ(rowOfScreen(shots.at("own_log"), 22), rowOfScreen(shots.at("alone"), 22));
  EXPECT_EQ(rowOfScreen(shots.at("own_log"), 24), rowOfScreen(shots.at("alone"), 24));
  r.expectShot("station_edit_log");
  const std::string& onMult = shots.at("on_mult");
  EXPECT_NE(rowOfScreen(onMult, 24).find("station log: at MULT, read-only"), std::string::npos) << onMult;
  EXPECT_NE(rowOfScreen(onMult, 20).find("2130 JA2XYZ"), std::string::npos) << onMult;
  EXPECT_NE(rowOfScreen(onMult, 22).find("2132 JA4NEW"), std::string::npos) << onMult;
  for (const char* shot : {"refused", "refused_last"})
    EXPECT_NE(rowOfScreen(shots.at(shot), 24).find("read-only: logged at MULT"), std::string::npos) << shots.at(shot);
  const std::string& changed = shots.at("own_changed");
  EXPECT_NE(rowOfScreen(changed, 19).find("2130 JA1ABC    599100113P"), std::string::npos) << changed;
  EXPECT_NE(rowOfScreen(changed, 20).find("2130 JA2XYZ"), std::string::npos) << changed;
  EXPECT_EQ(rowOfScreen(shots.at("back_to_own"), 21).substr(0, 45), rowOfScreen(changed, 19).substr(0, 45));   // the log window's part
  EXPECT_EQ(rowOfScreen(shots.at("back_to_own"), 24), rowOfScreen(shots.at("alone"), 24)) << "the frame as it was";
  EXPECT_EQ(rowOfScreen(shots.at("left"), 24), rowOfScreen(shots.at("alone"), 24));
}

// The CheckCall panel of a position of the station lists another position's QSO of the call on a band
// the own log has not worked, marked with that position; once it stands alone, the own log's only.
TEST(StationProgram, CheckCallPanelListsTheOtherPositionsQsos) {
  ProgramRig r("station_check_call");
  FakeOthers others;
  others.view = {{"MULT", {otherQso("JA2XYZ", "100110H", 2125)}}};
  r.keys.key(key::enter);  // the title box
  r.keys.call([&] { r.p.t.parts.station = &others; });
  r.keys.key(key::grphP);
  r.keys.type("JA2XYZ");
  r.keys.shot("station", true);
  r.keys.call([&] {
    for (int x = 72; x <= 74; ++x) EXPECT_EQ(cellAt(r.p.screen, x, 4)->attribute, kAttrMagenta) << x;
    r.p.t.parts.station = nullptr;
  });
  r.keys.key(key::bs);
  r.keys.type("Z");
  r.keys.shot("alone");
  r.keys.keys({key::grphP, key::ctrlK, key::grphX, key::enter});
  EXPECT_EQ(r.run({"DEMO"}), 1);
  const std::string& station = r.keys.shots["station"];
  EXPECT_NE(rowOfScreen(station, 4).find("1.9  2125 JA2XYZ    100110H MUL"), std::string::npos) << station;
  const std::string& alone = r.keys.shots["alone"];
  EXPECT_NE(rowOfScreen(alone, 3).find("CheckCall"), std::string::npos) << alone;
  EXPECT_EQ(alone.find("2125 JA2XYZ"), std::string::npos) << alone;
}

// A catch-up of thousands of QSOs is booked a step at a time, so the keys between the steps wait for
// no more than one step's share.
TEST(StationProgram, AManyQsosCatchUpIsBookedAStepAtATime) {
  ProgramRig r("station_catch_up");
  attachStationFigures(r.p);
  std::vector<StationChange> came(kFiguresPerStep + 1);
  for (std::size_t i = 0; i < came.size(); ++i) {
    came[i].position = "MULT";
    setField(came[i].after.call, "JA2BBB");
    came[i].after.band = kBand7;
  }
  EXPECT_TRUE(followStationFigures(r.p, came)) << "one left for the next step";
  EXPECT_EQ(r.p.station.figures->statistics.qsoCount[kBand7], static_cast<int>(kFiguresPerStep));
  EXPECT_FALSE(followStationFigures(r.p, {}));
  EXPECT_EQ(r.p.station.figures->statistics.qsoCount[kBand7], static_cast<int>(kFiguresPerStep + 1));
}

}  // namespace
}  // namespace tarn
