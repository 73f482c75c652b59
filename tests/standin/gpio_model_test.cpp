#include "standin/gpio_model.h"

#include <gtest/gtest.h>
#include <linux/gpio.h>

#include <cerrno>
#include <cstring>

#include "standin/wires.h"

namespace k55::standin {
namespace {

GpioWiring default_wiring() {
  std::string error;
  return *gpio_wiring_from(nullptr, &error);
}

struct Chip : ::testing::Test {
  Wires wires;
  GpioModel chip{wires, default_wiring()};
  template <typename T>
  int call(int client, unsigned long request, T& arg) {
    return chip.ioctl(client, request, reinterpret_cast<uint8_t*>(&arg), sizeof arg);
  }
  // Lines 17 (reset, an output at `level`) and 24 (power, an input) on a
  // request adopted by descriptor `line_client`.
  int request(int client, int line_client, bool level) {
    gpio_v2_line_request req{};
    req.offsets[0] = 17;
    req.offsets[1] = 24;
    req.num_lines = 2;
    std::strcpy(req.consumer, "test");
    req.config.flags = GPIO_V2_LINE_FLAG_INPUT;
    req.config.num_attrs = 2;
    req.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_FLAGS;
    req.config.attrs[0].attr.flags = GPIO_V2_LINE_FLAG_OUTPUT;
    req.config.attrs[0].mask = 1;
    req.config.attrs[1].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
    req.config.attrs[1].attr.values = level ? 1 : 0;
    req.config.attrs[1].mask = 1;
    chip.open(client);
    const int result = call(client, GPIO_V2_GET_LINE_IOCTL, req);
    if (result != 0) return result;
    chip.open(line_client);
    int32_t id = req.fd;
    return call(line_client, kAdoptRequest, id);
  }
};

TEST_F(Chip, WiredOutputsRestAtTheCablesLevelsUntilRequested) {
  EXPECT_TRUE(wires.driven[2]) << "reset";
  EXPECT_FALSE(wires.driven[5]) << "clock";
  EXPECT_FALSE(wires.driven[16]) << "p16";
  EXPECT_FALSE(chip.held());
}

TEST_F(Chip, ARequestDrivesItsOutputsAtOnceAndTheLineDescriptorMovesThem) {
  ASSERT_EQ(request(1, 2, false), 0);
  EXPECT_TRUE(chip.held());
  EXPECT_FALSE(wires.driven[2]) << "the output value of the request";
  gpio_v2_line_values values{1, 1};
  ASSERT_EQ(call(2, GPIO_V2_LINE_SET_VALUES_IOCTL, values), 0);
  EXPECT_TRUE(wires.driven[2]);
  values = {1 << 1, 1 << 1};
  EXPECT_EQ(call(2, GPIO_V2_LINE_SET_VALUES_IOCTL, values), -EPERM) << "an input is not set";
  wires.inputs[12] = false;
  values = {0, 3};
  ASSERT_EQ(call(2, GPIO_V2_LINE_GET_VALUES_IOCTL, values), 0);
  EXPECT_EQ(values.bits, 1u) << "reset as driven, power low";
  EXPECT_EQ(call(1, GPIO_V2_LINE_GET_VALUES_IOCTL, values), -ENOTTY) << "not on the chip's";
}

TEST_F(Chip, LinesInUseAreRefusedAndNamedUntilTheRequestIsClosed) {
  ASSERT_EQ(request(1, 2, true), 0);
  gpio_v2_line_info info{};
  info.offset = 24;
  ASSERT_EQ(call(1, GPIO_V2_GET_LINEINFO_IOCTL, info), 0);
  EXPECT_TRUE(info.flags & GPIO_V2_LINE_FLAG_USED);
  EXPECT_STREQ(info.consumer, "test");
  EXPECT_EQ(request(3, 4, true), -EBUSY);
  chip.close(1);
  EXPECT_TRUE(chip.held()) << "the chip's close leaves the request";
  chip.close(2);
  EXPECT_FALSE(chip.held());
  EXPECT_TRUE(wires.driven[2]) << "a released line keeps its level";
  EXPECT_EQ(request(3, 4, true), 0);
}

TEST_F(Chip, RequestsThatCannotBeAreRefused) {
  chip.hold(24, "other");
  EXPECT_EQ(request(1, 2, true), -EBUSY);
  chip.open(5);
  gpio_v2_line_request req{};
  req.num_lines = 2;
  req.offsets[0] = req.offsets[1] = 3;
  EXPECT_EQ(call(5, GPIO_V2_GET_LINE_IOCTL, req), -EINVAL) << "a line twice";
  req.offsets[1] = GpioModel::kLines;
  EXPECT_EQ(call(5, GPIO_V2_GET_LINE_IOCTL, req), -EINVAL) << "a line beyond the chip";
  int32_t id = 99;
  EXPECT_EQ(call(5, kAdoptRequest, id), -EINVAL);
}

}  // namespace
}  // namespace k55::standin
