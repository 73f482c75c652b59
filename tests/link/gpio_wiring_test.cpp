// The GPIO cable's wiring and what taking its lines says when it cannot.
#include "link/gpio_wiring.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "link/gpio_port.h"

namespace k55 {
namespace {

TEST(GpioWiring, DefaultIsTheFortyPinHeaderAndEveryWireOnce) {
  std::string error;
  const auto wiring = gpio_wiring_from(nullptr, &error);
  ASSERT_TRUE(wiring) << error;
  EXPECT_EQ((*wiring)[static_cast<int>(Wire::reset)], 17u);
  EXPECT_EQ((*wiring)[static_cast<int>(Wire::read_data)], 25u);
  EXPECT_TRUE(gpio_wiring_from("", &error)) << "empty is unset";
}

TEST(GpioWiring, OrderIsFreeAndEachWireGetsItsLine) {
  std::string error;
  const auto wiring = parse_gpio_wiring(
      "read_data=0,power=1,sda_in=2,p16=3,p09=4,mhz_enable=5,write_data=6,data_enable=7,"
      "clock=8,sda=9,scl=10,reset=11",
      &error);
  ASSERT_TRUE(wiring) << error;
  for (int i = 0; i < kWireCount; ++i) EXPECT_EQ((*wiring)[i], 11u - i) << kWires[i].name;
}

TEST(GpioWiring, RefusalsSayWhich) {
  const std::string rest =
      "clock=5,data_enable=6,write_data=13,mhz_enable=19,p09=26,p16=21,sda_in=23,power=24,"
      "read_data=25";
  struct Case {
    std::string text;
    std::string says;
  };
  const Case cases[] = {
      {"reset=17,scl=27,sda=17," + rest, "line 17 is given to both reset and sda"},
      {"reset=17,scl=27,sda=22,reset=4," + rest, "reset is given twice"},
      {"reset=17,scl=27," + rest, "no line for sda"},
      {"reset=17," + rest, "no line for scl, sda"},
      {"", "no line for reset, scl, sda, clock"},
      {"reset=17,scl=27,sda=22,led=3," + rest, "no wire called \"led\" (the wires are reset, scl"},
      {"reset=17,scl=27,sda=x," + rest, "sda=x: not a line number"},
      {"reset=17,scl=27,sda=-1," + rest, "sda=-1: not a line number"},
      {"reset=17,scl=27,sda=," + rest, "sda=: not a line number"},
      {"reset=17,scl=27,sda 22," + rest, "\"sda 22\" is not WIRE=LINE"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_gpio_wiring(c.text, &error)) << c.text;
    EXPECT_EQ(error.find(c.says), 0u) << c.text << "\n" << error;
  }
  std::string error;
  EXPECT_FALSE(gpio_wiring_from("reset=17", &error));
  EXPECT_EQ(error.find("K55EEDI_GPIO: no line for scl"), 0u) << error;
}

TEST(GpioWiring, RestLevelsAreTheCables) {
  EXPECT_TRUE(rest_level(Wire::reset));
  EXPECT_TRUE(rest_level(Wire::sda));
  EXPECT_FALSE(rest_level(Wire::clock));
  EXPECT_TRUE(rest_level(Wire::p09));
  EXPECT_FALSE(rest_level(Wire::p16));
  EXPECT_FALSE(wire_def(Wire::sda_in).output());
  EXPECT_EQ(wire_def(Wire::p16).reg, Reg::control);
}

std::string open_error(const std::string& path) {
  std::string error;
  EXPECT_FALSE(GpioPort::open(path, *gpio_wiring_from(nullptr, &error), &error)) << path;
  return error;
}

TEST(GpioPort, MissingChipAndAFileThatIsNoChipAreNamed) {
  EXPECT_EQ(
      open_error("/dev/gpiochip-none-here").find("/dev/gpiochip-none-here: no such GPIO chip"), 0u);
  const std::string path = ::testing::TempDir() + "not-a-chip-" + std::to_string(getpid());
  close(::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600));
  EXPECT_EQ(open_error(path), path + ": not a GPIO chip (use /dev/gpiochipN)");
  std::remove(path.c_str());
}

// The failures no test machine can provoke, by their error numbers.
TEST(GpioPort, MessagesSayWhatIsWrong) {
  struct Case {
    GpioStep step;
    int err;
    const char* says;
  };
  const Case cases[] = {
      {GpioStep::open, ENOENT, "no such GPIO chip"},
      {GpioStep::open, EACCES, "no permission (join group gpio"},
      {GpioStep::open, EPERM, "no permission (join group gpio"},
      {GpioStep::chip, ENOTTY, "not a GPIO chip"},
      {GpioStep::request, EBUSY, "a line of the wiring is in use"},
      {GpioStep::request, EINVAL, "cannot request the lines ("},
      {GpioStep::open, EIO, "cannot open ("},
  };
  for (const Case& c : cases) {
    const std::string message = gpio_open_message("/dev/gpiochip0", c.step, c.err);
    EXPECT_EQ(message.find(std::string("/dev/gpiochip0: ") + c.says), 0u) << message;
  }
}

}  // namespace
}  // namespace k55
