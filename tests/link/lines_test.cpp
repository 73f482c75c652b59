#include "link/lines.h"

#include <gtest/gtest.h>

#include "wire.h"

namespace k55 {
namespace {

struct OutputCase {
  const char* name;
  void (*op)(Link&);
  bool control;  // else the data register
  uint8_t mask;
  bool sets;
  uint32_t delay;  // counts after the change, 0 for none
};

const OutputCase kOutputs[] = {
    {"set_reset", set_reset, false, 0x01, true, 0},
    {"clr_reset", clr_reset, false, 0x01, false, 0},
    {"set_scl", set_scl, false, 0x02, true, 49},
    {"clr_scl", clr_scl, false, 0x02, false, 49},
    {"set_sda", set_sda, false, 0x04, true, 49},
    {"clr_sda", clr_sda, false, 0x04, false, 49},
    {"set_clock", set_clock, false, 0x08, true, 0},
    {"clr_clock", clr_clock, false, 0x08, false, 0},
    {"set_data_enable", set_data_enable, false, 0x10, true, 0},
    {"clr_data_enable", clr_data_enable, false, 0x10, false, 0},
    {"set_write_data", set_write_data, false, 0x20, true, 0},
    {"clr_write_data", clr_write_data, false, 0x20, false, 0},
    {"set_mhz_enable", set_mhz_enable, false, 0x40, true, 0},
    {"clr_mhz_enable", clr_mhz_enable, false, 0x40, false, 0},
    {"set_p09", set_p09, false, 0x80, true, 0},
    {"clr_p09", clr_p09, false, 0x80, false, 0},
    {"set_p16", set_p16, true, 0x04, true, 0},
    {"clr_p16", clr_p16, true, 0x04, false, 0},
};

// Each operation moves its one bit and keeps every other bit of both
// registers, whatever they held, then waits only where the table says.
TEST(LineOperations, ChangeOnlyTheirBitThenWait) {
  for (const OutputCase& c : kOutputs) {
    for (uint8_t before : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x5A}}) {
      SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(before));
      test::Wire w;
      w.data = before;
      w.control = before;
      c.op(w.link);
      const uint8_t expected = c.sets ? before | c.mask : before & ~c.mask;
      EXPECT_EQ(c.control ? w.control : w.data, expected);
      EXPECT_EQ(c.control ? w.data : w.control, before);
      EXPECT_EQ(w.now(), c.delay);
    }
  }
}

TEST(LineOperations, InputsReturnOnlyZeroOrOne) {
  struct Case {
    const char* name;
    uint8_t (*op)(Link&);
    uint8_t mask;
  };
  const Case cases[] = {{"power_detect", power_detect, 0x20},
                        {"rd_sda", rd_sda, 0x40},
                        {"read_data", read_data, 0x80}};
  for (const Case& c : cases) {
    for (int status = 0; status < 256; ++status) {
      test::Wire w;
      w.status = [status] { return static_cast<uint8_t>(status); };
      EXPECT_EQ(c.op(w.link), (status & c.mask) ? 1 : 0) << c.name << " status " << status;
    }
  }
}

// rd_sda releases SDA and waits before it samples; read_data lowers data
// enable before it samples.
TEST(LineOperations, ReadsPrepareTheirLineFirst) {
  test::Wire w;
  rd_sda(w.link);
  EXPECT_EQ(w.take(), "sda=1 wait 49 status?");
  w.data = 0xFF;
  read_data(w.link);
  EXPECT_EQ(w.take(), "data_enable=0 status?");
  power_detect(w.link);
  EXPECT_EQ(w.take(), "status?");
}

TEST(LineOperations, DelayIsOneSixteenBitCount) {
  test::Wire w;
  delayusingrtc(w.link, 0x2E, 0x9B);
  delayusingrtc(w.link, 0x04, 0xA9);
  EXPECT_EQ(w.take(), "wait 11931 wait 1193");
}

}  // namespace
}  // namespace k55
