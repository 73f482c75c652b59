#include "standin/ppdev_model.h"

#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <initializer_list>

#include "standin/wires.h"

namespace k55::standin {
namespace {

struct Port : ::testing::Test {
  Wires wires;
  PpdevModel port{wires};
  int call(int client, unsigned long request, uint8_t value = 0) {
    last = value;
    return port.ioctl(client, request, &last, sizeof last);
  }
  void claim(int client) {
    port.open(client);
    ASSERT_EQ(call(client, PPEXCL), 0);
    ASSERT_EQ(call(client, PPCLAIM), 0);
  }
  uint8_t last = 0;
};

TEST_F(Port, RefusesTheRegistersUntilClaimedAndAfterRelease) {
  port.open(1);
  for (const unsigned long request : std::initializer_list<unsigned long>{
           PPRDATA, PPWDATA, PPRSTATUS, PPRCONTROL, PPWCONTROL, PPRELEASE})
    EXPECT_EQ(call(1, request), -EINVAL) << std::hex << request;
  ASSERT_EQ(call(1, PPCLAIM), 0);
  EXPECT_EQ(call(1, PPCLAIM), -EINVAL);
  EXPECT_EQ(call(1, PPEXCL), -EINVAL) << "too late once claimed without it";
  EXPECT_EQ(call(1, PPWDATA, 0x55), 0);
  EXPECT_EQ(call(1, PPRELEASE), 0);
  EXPECT_FALSE(port.claimed());
  EXPECT_EQ(call(1, PPRDATA), -EINVAL);
}

TEST_F(Port, ASecondClaimerIsRefusedWhileTheFirstHoldsItAndAfterItsClose) {
  claim(1);
  port.open(2);
  EXPECT_EQ(call(2, PPEXCL), 0);
  EXPECT_EQ(call(2, PPCLAIM), -ENXIO);
  port.close(1);
  EXPECT_FALSE(port.claimed()) << "the close releases the claim";
  EXPECT_EQ(call(2, PPCLAIM), 0);
  EXPECT_TRUE(port.claimed());
}

TEST_F(Port, ControlBitsZeroOneAndThreeReachTheirPinsInverted) {
  EXPECT_TRUE(wires.driven[1] && wires.driven[14] && wires.driven[17] && !wires.driven[16])
      << "a zero control register at start";
  claim(1);
  ASSERT_EQ(call(1, PPWCONTROL, 0x0f), 0);
  EXPECT_FALSE(wires.driven[1]);
  EXPECT_FALSE(wires.driven[14]);
  EXPECT_TRUE(wires.driven[16]);
  EXPECT_FALSE(wires.driven[17]);
  ppdev_frob_struct frob{0x04, 0x00};
  ASSERT_EQ(port.ioctl(1, PPFCONTROL, reinterpret_cast<uint8_t*>(&frob), sizeof frob), 0);
  EXPECT_FALSE(wires.driven[16]);
  EXPECT_FALSE(wires.driven[1]) << "a frob touches only its mask";
  ASSERT_EQ(call(1, PPRCONTROL), 0);
  EXPECT_EQ(last, 0x0b);
}

TEST_F(Port, DataBitsDrivePinsTwoToNineAsTheyStand) {
  claim(1);
  ASSERT_EQ(call(1, PPWDATA, 0x81), 0);
  EXPECT_TRUE(wires.driven[2]);
  EXPECT_FALSE(wires.driven[3]);
  EXPECT_TRUE(wires.driven[9]);
  EXPECT_TRUE(port.pin(9));
  ASSERT_EQ(call(1, PPRDATA), 0);
  EXPECT_EQ(last, 0x81);
}

TEST_F(Port, StatusBitSevenIsPinElevenInverted) {
  claim(1);
  wires.inputs = {{10, false}, {11, false}, {12, true}};
  ASSERT_EQ(call(1, PPRSTATUS), 0);
  EXPECT_EQ(last, 0x80 | 0x20 | 0x18);
  wires.inputs = {{10, true}, {11, true}, {12, false}};
  ASSERT_EQ(call(1, PPRSTATUS), 0);
  EXPECT_EQ(last, 0x40 | 0x18);
}

}  // namespace
}  // namespace k55::standin
