// What the entry line takes from the rig's readings: bands by frequency, modes by name, the operator's
// own choice kept until the rig changes, and each notice once.
#include "core/rig_follow.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/tarn.h"

namespace tarn {
namespace {

TEST(RigFollow, FrequenciesAndModesOfTheBandTable) {
  struct Case { std::int64_t hz; bool warc; std::optional<Band> band; };
  for (const Case& c : {Case{1'810'000, false, Band::k1_9}, Case{7'000'000, false, Band::k7}, Case{7'300'000, false, Band::k7},
                        Case{7'300'001, false, std::nullopt}, Case{14'250'000, false, Band::k14},
                        Case{10'120'000, false, std::nullopt}, Case{10'120'000, true, Band::k10},
                        Case{18'100'000, true, Band::k18}, Case{433'000'000, false, Band::k430},
                        Case{1'295'000'000, false, Band::k1200}, Case{10'250'000'000, false, Band::k10G},
                        Case{0, false, std::nullopt}, Case{-5, false, std::nullopt}}) {
    SCOPED_TRACE(c.hz);
    EXPECT_EQ(bandOfFrequency(c.hz, c.warc), c.band);
  }
  EXPECT_EQ(modeOfRig("CW"), Mode::kCw);
  EXPECT_EQ(modeOfRig("CWR"), Mode::kCw);
  EXPECT_EQ(modeOfRig("USB"), Mode::kSsb);
  EXPECT_EQ(modeOfRig("LSB"), Mode::kSsb);
  EXPECT_EQ(modeOfRig("FM"), Mode::kFm);
  EXPECT_EQ(modeOfRig("AM"), Mode::kAm);
  EXPECT_EQ(modeOfRig("PKTUSB"), std::nullopt);
  EXPECT_EQ(rigFrequencyText(7'020'000), "7020.0kHz");
  EXPECT_EQ(rigFrequencyText(1'294'500'000), "1294500.0kHz");
  EXPECT_EQ(rigFrequencyText(10'250'000'000), "10250000kHz");
}

struct Follower {
  RigFollowState state;
  std::array<bool, kBandTableSize> enabled;
  QsoRecord q;
  Follower() { enabled.fill(true); state.name = "test"; }
  RigChange reading(std::int64_t hz, const char* mode) {
    takeRigReading(state, {true, hz, mode, ""});
    RigChange c = followRig(state, q, false, enabled);
    if (c.move.band) setBand(q, *c.move.band);
    if (c.move.mode) setMode(q, *c.move.mode);
    return c;
  }
};

TEST(RigFollow, TheOperatorsKeysStandUntilTheRigChanges) {
  Follower f;
  f.reading(7'020'000, "CW");
  EXPECT_EQ(f.q.band, kBand7);
  f.q.band = kBand21;  // the operator's band key
  f.q.mode = kModeSsb; // and mode key
  EXPECT_FALSE(f.reading(7'025'000, "CW").move.band);  // tuning inside the band moves nothing
  EXPECT_EQ(f.q.band, kBand21);
  EXPECT_EQ(f.q.mode, kModeSsb);
  f.reading(14'020'000, "CW");  // the rig changes band: it wins again
  EXPECT_EQ(f.q.band, kBand14);
  EXPECT_EQ(f.q.mode, kModeSsb);  // the rig's mode did not change
  f.reading(14'020'000, "USB");
  EXPECT_EQ(f.q.mode, kModeSsb);
  f.reading(14'020'000, "CW");
  EXPECT_EQ(f.q.mode, kModeCw);
}

TEST(RigFollow, ABandPowerLeavesOutIsToldOnceAndNotTaken) {
  Follower f;
  f.enabled[kBand21] = false;
  f.reading(7'020'000, "CW");
  RigChange c = f.reading(21'020'000, "CW");
  EXPECT_NE(c.notice.find("POWER"), std::string::npos);
  EXPECT_EQ(f.q.band, kBand7);
  EXPECT_TRUE(f.reading(21'030'000, "CW").notice.empty());
  EXPECT_TRUE(f.reading(7'030'000, "CW").notice.empty());
  EXPECT_EQ(f.q.band, kBand7);
  EXPECT_FALSE(f.reading(21'030'000, "CW").notice.empty());  // a new visit is told again
}

TEST(RigFollow, AFailureIsToldOnceUntilTheRigAnswersAgain) {
  Follower f;
  f.q.band = kBand7;
  takeRigReading(f.state, {false, 0, "", "cannot be opened (IO error)"});
  RigChange c = followRig(f.state, f.q, false, f.enabled);
  EXPECT_EQ(c.notice.rfind("RIG test: cannot be opened (IO error)", 0), 0u) << c.notice;
  takeRigReading(f.state, {false, 0, "", "stopped answering (timeout)"});
  EXPECT_TRUE(followRig(f.state, f.q, false, f.enabled).notice.empty());
  EXPECT_TRUE(followRig(f.state, f.q, false, f.enabled).notice.empty());  // nothing pending
  f.reading(14'000'000, "USB");
  EXPECT_EQ(f.q.band, kBand14);
  takeRigReading(f.state, {false, 0, "", "stopped answering (timeout)"});
  EXPECT_FALSE(followRig(f.state, f.q, false, f.enabled).notice.empty());
}

// Each change of the call field's text asks the rig for a quick reading; a wait with the same call
// does not.
TEST(RigFollow, ACallBeingTypedHurriesTheRig) {
  RigFollowState state;
  Tarn t;
  RigFollower follower(state, t);
  int hurries = 0;
  follower.callTyped = [&hurries] { ++hurries; };
  QsoRecord q;
  follower.follow(q);  // the first wait of the entry line
  const int atStart = hurries;
  follower.follow(q);
  EXPECT_EQ(hurries, atStart);
  for (const char* typed : {"J", "JA", "JA1"}) {
    std::copy(typed, typed + std::char_traits<char>::length(typed), q.call.begin());
    follower.follow(q);
    follower.follow(q);
  }
  EXPECT_EQ(hurries, atStart + 3);
}

}  // namespace
}  // namespace tarn
