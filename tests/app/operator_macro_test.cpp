// The operator list as the program wires it: "$O" sends the CW or phone text of the QSO's operator.
#include <gtest/gtest.h>

#include "app/program.h"
#include "device/host_clock.h"

namespace tarn {
namespace {

TEST(OperatorMacro, CwOrPhoneTextOfTheQsosOperator) {
  FakeClock clock;
  Program p(clock);
  wireProgram(p, [](const std::string&) {});
  EXPECT_EQ(p.messages.operatorText(2, true), "");   // no operator list: nothing
  std::string name = "JA1ABC";
  name.resize(20, ' ');
  std::string power = "M";
  power.resize(10, ' ');
  std::string phone = "TARO";
  phone.resize(20, ' ');
  p.tools.operators = readOperatorList(name + power + phone + "HIROSHI\r\n");
  EXPECT_EQ(p.messages.operatorText(2, true), "HIROSHI");
  EXPECT_EQ(p.messages.operatorText(2, false), "TARO");
  EXPECT_EQ(p.messages.operatorText(1, true), "");   // the anonymous operator has no texts
  EXPECT_EQ(p.messages.operatorText(0, true), "");
  EXPECT_EQ(p.messages.operatorText(3, true), "");   // past the list
  EXPECT_EQ(p.messages.operatorText(200, false), "");
}

}  // namespace
}  // namespace tarn
