// The station window and the talk line as the program wires them, on a position without the station
// network: GRPH A shows this position alone (its band, mode and QSOs as the logger stands) and says
// there is no network; GRPH Q takes a line and tells, without taking a key, that it was not sent.
#include <gtest/gtest.h>

#include "program_rig.h"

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

}  // namespace
}  // namespace tarn
