/*
 * Drives one port model through the same ioctl requests a programme would send and checks three
 * views of the result: the return code, the byte read back, and the levels that reach the cable
 * wires. Clients are plain numbers that a test opens, claims with and closes in a chosen order.
 * Since claims, the queue of waiters and the register latches persist between requests, most steps
 * rely on the ones before them.
 */
#include "standin/ppdev_model.h"

#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <initializer_list>
#include <vector>

#include "standin/wires.h"

namespace k55::standin {
namespace {

// The wires must be declared before the port: its constructor already drives their pins and it
// keeps a reference to them.
struct Port : ::testing::Test {
  Wires wires;
  PpdevModel port{wires};
  // The one byte carries the argument in and the answer out, so a read's result must be checked
  // before the next call overwrites it. PPFCONTROL takes a larger struct, which would get -EFAULT
  // here, so tests send it directly.
  int call(int client, unsigned long request, uint8_t value = 0) {
    last = value;
    return port.ioctl(client, request, &last, sizeof last);
  }
  // Fits only a claim granted at once; one that waits fails the assertion. Opening gives the
  // client a fresh record.
  void claim(int client, bool exclusive = true) {
    port.open(client);
    if (exclusive) {
      ASSERT_EQ(call(client, PPEXCL), 0);
    }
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

TEST_F(Port, AnExclusiveClaimIsRefusedBesideAnyOtherRegisteredClientOrDriver) {
  claim(1);
  port.open(2);
  EXPECT_EQ(call(2, PPCLAIM), -ENXIO) << "none may join an exclusive client";
  port.close(1);
  EXPECT_FALSE(port.claimed()) << "the close releases the claim";
  // The earlier refusal left client 2 unregistered, so this claim goes through the registration
  // checks again.
  EXPECT_EQ(call(2, PPCLAIM), 0);
  port.open(3);
  // PPEXCL only sets a flag, so it succeeds even while client 2 holds the port; the conflict shows
  // at the claim.
  EXPECT_EQ(call(3, PPEXCL), 0);
  EXPECT_EQ(call(3, PPCLAIM), -ENXIO) << "client 2 is registered";
  port.close(2);
  port.register_driver();
  EXPECT_EQ(call(3, PPCLAIM), -ENXIO) << "lp is registered";
  port.open(4);
  EXPECT_EQ(call(4, PPCLAIM), 0) << "a plain claim beside lp";
}

// The kernel makes a second claimer wait; it is answered, in turn, when the
// holder releases the port or its descriptor closes.
TEST_F(Port, ASecondClaimWaitsUntilTheHolderLetsGo) {
  // With an exclusive holder the later claims would get -ENXIO instead of waiting.
  claim(1, false);
  port.open(2);
  port.open(3);
  EXPECT_EQ(call(2, PPCLAIM), DeviceModel::kWaits);
  EXPECT_EQ(call(3, PPCLAIM), DeviceModel::kWaits);
  EXPECT_TRUE(port.take_answered().empty());
  ASSERT_EQ(call(1, PPRELEASE), 0);
  EXPECT_EQ(port.take_answered(), std::vector<int>{2});
  EXPECT_EQ(call(2, PPWDATA, 0x01), 0) << "client 2 holds the port";
  port.close(2);
  // Only client 3 is listed, because the earlier take emptied the list.
  EXPECT_EQ(port.take_answered(), std::vector<int>{3});
  port.open(4);
  EXPECT_EQ(call(4, PPCLAIM), DeviceModel::kWaits);
  // The waiter goes first: if client 3 closed before it, the port would be granted to client 4.
  port.close(4);
  port.close(3);
  EXPECT_TRUE(port.take_answered().empty()) << "a closed waiter is dropped";
  EXPECT_FALSE(port.claimed());
}

// lp while it prints: every claim waits, and devices/active names the holder.
TEST_F(Port, ADriverThatHoldsThePortKeepsEveryClaimWaiting) {
  const auto active = [this] {
    return port.proc_files("/dev/parport1").at("/proc/sys/dev/parport/parport1/devices/active");
  };
  EXPECT_EQ(active(), "none\n");
  claim(1, false);
  EXPECT_EQ(active(), "ppdev1\n");
  // A descriptor's claim takes precedence over the driver's name in the file, so it must go before
  // "lp" can show.
  port.close(1);
  port.hold_by_driver("lp");
  EXPECT_EQ(active(), "lp\n");
  port.open(2);
  EXPECT_EQ(call(2, PPEXCL), 0);
  EXPECT_EQ(call(2, PPCLAIM), -ENXIO) << "lp is registered";
  port.open(3);
  EXPECT_EQ(call(3, PPCLAIM), DeviceModel::kWaits);
  port.close(3);
  EXPECT_TRUE(port.take_answered().empty());
  EXPECT_FALSE(port.held()) << "what lp holds is not left by the programme";
}

// parport_pc keeps each client's control lines from its release to its next
// claim; a new client starts with 0x0c. The data lines stay as they are.
TEST_F(Port, AClaimPutsBackTheClientsOwnControlLines) {
  claim(1, false);
  ASSERT_EQ(call(1, PPRCONTROL), 0);
  EXPECT_EQ(last, PpdevModel::kNewClientControl);
  EXPECT_TRUE(wires.driven[16]) << "INIT high at the claim";
  ASSERT_EQ(call(1, PPWCONTROL, 0x05), 0);
  ASSERT_EQ(call(1, PPWDATA, 0x42), 0);
  ASSERT_EQ(call(1, PPRELEASE), 0);
  port.open(2);
  ASSERT_EQ(call(2, PPCLAIM), 0);
  ASSERT_EQ(call(2, PPRCONTROL), 0);
  EXPECT_EQ(last, PpdevModel::kNewClientControl);
  ASSERT_EQ(call(2, PPRDATA), 0);
  EXPECT_EQ(last, 0x42);
  ASSERT_EQ(call(2, PPRELEASE), 0);
  // Client 1 was never closed, so its record still holds the 0x05 saved at its release.
  ASSERT_EQ(call(1, PPCLAIM), 0);
  ASSERT_EQ(call(1, PPRCONTROL), 0);
  EXPECT_EQ(last, 0x05);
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
  // (0x0f & ~0x04) ^ 0x00 leaves 0x0b; pin 16 is not inverted, so clearing its bit takes it low.
  ppdev_frob_struct frob{0x04, 0x00};
  ASSERT_EQ(port.ioctl(1, PPFCONTROL, reinterpret_cast<uint8_t*>(&frob), sizeof frob), 0);
  EXPECT_FALSE(wires.driven[16]);
  EXPECT_FALSE(wires.driven[1]) << "a frob touches only its mask";
  ASSERT_EQ(call(1, PPRCONTROL), 0);
  EXPECT_EQ(last, 0x0b);
}

// (control & ~mask) ^ value: a value bit outside the mask flips its line.
TEST_F(Port, AFrobFlipsTheValueBitsOutsideItsMask) {
  struct Case {
    uint8_t control, mask, value, after;
  };
  // First case: 0x0a & ~0x03 is 0x08, and ^ 0x06 gives 0x0e, bit 2 being flipped from outside the
  // mask. In the last, 0xf0 has no control bits, so only the mask acts: 0x05 becomes 0x01.
  for (const Case& c : {Case{0x0a, 0x03, 0x06, 0x0e}, Case{0x0f, 0x0f, 0x00, 0x00},
                        Case{0x00, 0x00, 0x0f, 0x0f}, Case{0x05, 0x04, 0xf0, 0x01}}) {
    claim(1);
    ASSERT_EQ(call(1, PPWCONTROL, c.control), 0);
    ppdev_frob_struct frob{c.mask, c.value};
    ASSERT_EQ(port.ioctl(1, PPFCONTROL, reinterpret_cast<uint8_t*>(&frob), sizeof frob), 0);
    ASSERT_EQ(call(1, PPRCONTROL), 0);
    EXPECT_EQ(last, c.after) << std::hex << int{c.control} << " " << int{c.mask} << " "
                             << int{c.value};
    // Without this close the next round's claim would get -EINVAL, as client 1 would still be the
    // holder.
    port.close(1);
  }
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
  // Pin 11 low gives 0x80 and pin 12 high gives 0x20; 0x18 is pins 13 and 15, which the inputs
  // leave out and which are expected to read high.
  EXPECT_EQ(last, 0x80 | 0x20 | 0x18);
  wires.inputs = {{10, true}, {11, true}, {12, false}};
  ASSERT_EQ(call(1, PPRSTATUS), 0);
  EXPECT_EQ(last, 0x40 | 0x18);
}

}  // namespace
}  // namespace k55::standin
