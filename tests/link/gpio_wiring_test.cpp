// The GPIO cable's wiring and what taking its lines says when it cannot.
#include "link/gpio_wiring.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/gpio.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "link/gpio_access.h"
#include "link/gpio_port.h"

namespace k55 {
namespace {

TEST(GpioWiring, DefaultIsTheFortyPinHeaderAndEveryWireOnce) {
  std::string error;
  const auto wiring = gpio_wiring_from(nullptr, &error);
  ASSERT_TRUE(wiring) << error;
  EXPECT_EQ(wiring->lines[static_cast<int>(Wire::reset)], 17u);
  EXPECT_EQ(wiring->lines[static_cast<int>(Wire::read_data)], 25u);
  EXPECT_EQ(wiring->sda_drive, Drive::push_pull);
  EXPECT_EQ(wiring->bias[static_cast<int>(Wire::power)], Bias::pull_down);
  EXPECT_EQ(wiring->bias[static_cast<int>(Wire::sda_in)], Bias::as_is);
  EXPECT_TRUE(gpio_wiring_from("", &error)) << "empty is unset";
}

TEST(GpioWiring, OrderIsFreeAndEachWireGetsItsLine) {
  std::string error;
  const auto wiring = parse_gpio_wiring(
      "read_data=0,power=1,sda_in=2,p16=3,p09=4,mhz_enable=5,write_data=6,data_enable=7,"
      "clock=8,sda=9,scl=10,reset=11",
      &error);
  ASSERT_TRUE(wiring) << error;
  for (int i = 0; i < kWireCount; ++i) EXPECT_EQ(wiring->lines[i], 11u - i) << kWires[i].name;
}

const std::string kDefault = kDefaultGpioWiring;

TEST(GpioWiring, DriveAndBiasesAreSetAndOneCommaMayLeadOrTrail) {
  std::string error;
  // The settings stand on both sides of the wires here, so they too may come in any order. The
  // single comma at either end is allowed, while two in a row are refused in RefusalsSayWhich.
  const auto wiring = parse_gpio_wiring(
      ",sda_drive=open-drain," + kDefault + ",power_bias=disabled,sda_in_bias=pull-up,", &error);
  ASSERT_TRUE(wiring) << error;
  EXPECT_EQ(wiring->sda_drive, Drive::open_drain);
  EXPECT_EQ(wiring->bias[static_cast<int>(Wire::power)], Bias::disabled);
  EXPECT_EQ(wiring->bias[static_cast<int>(Wire::sda_in)], Bias::pull_up);
  // A bias that the text does not name keeps its default; setting two of the inputs must not spill
  // over to the third.
  EXPECT_EQ(wiring->bias[static_cast<int>(Wire::read_data)], Bias::as_is);
  EXPECT_EQ(wiring->lines[static_cast<int>(Wire::reset)], 17u);
  EXPECT_TRUE(on_default_lines(*wiring)) << "the settings leave the lines as they were";
  // Here each wire has another line than the default one, with no setting given, so the answer
  // turns on the lines alone.
  EXPECT_FALSE(on_default_lines(*parse_gpio_wiring(
      "read_data=0,power=1,sda_in=2,p16=3,p09=4,mhz_enable=5,write_data=6,data_enable=7,"
      "clock=8,sda=9,scl=10,reset=11",
      &error)));
}

TEST(GpioWiring, RefusalsSayWhich) {
  // Nine of the twelve wires, all but reset, scl and sda. Most cases put their own entries for
  // those three in front, so that the fault under test is the only one in the text.
  const std::string rest =
      "clock=5,data_enable=6,write_data=13,mhz_enable=19,p09=26,p16=21,sda_in=23,power=24,"
      "read_data=25";
  struct Case {
    std::string text;
    std::string says;
  };
  // The first two cases hold the same clash in opposite order, and the message names the wires as
  // the text gives them. A wire given twice is refused even when its second line is free, as with
  // reset=17 and reset=4. Missing wires are gathered into one message instead of being reported
  // one at a time.
  const Case cases[] = {
      {"reset=17,scl=27,sda=17," + rest, "line 17 is given to both reset and sda"},
      {"sda=17,scl=27,reset=17," + rest, "line 17 is given to both sda and reset"},
      {"read_data=17,scl=27,sda=22,clock=5,data_enable=6,write_data=13,mhz_enable=19,p09=26,"
       "p16=21,sda_in=23,power=24,reset=17",
       "line 17 is given to both read_data and reset"},
      {"reset=17,scl=27,sda=22,reset=4," + rest, "reset is given twice"},
      {"reset=17,scl=27," + rest, "no line for sda"},
      {"reset=17," + rest, "no line for scl, sda"},
      {"", "no line for reset, scl, sda, clock"},
      {"reset=17,scl=27,sda=22,led=3," + rest, "no wire called \"led\" (the wires are reset, scl"},
      {"reset=17,scl=27,sda=x," + rest, "sda=x: not a line number"},
      {"reset=17,scl=27,sda=-1," + rest, "sda=-1: not a line number"},
      {"reset=17,scl=27,sda=," + rest, "sda=: not a line number"},
      {"reset=17,scl=27,sda 22," + rest, "\"sda 22\" is not WIRE=LINE"},
      {",," + kDefault, "\"\" is not WIRE=LINE"},
      {kDefault + ",sda_drive=weak", "sda_drive=weak: not a drive (push-pull or open-drain)"},
      {kDefault + ",sda_drive=open-drain,sda_drive=push-pull", "sda_drive is given twice"},
      {kDefault + ",power_bias=up",
       "power_bias=up: not a bias (as-is, disabled, pull-up or pull-down)"},
      {kDefault + ",power_bias=as-is,power_bias=pull-up", "power_bias is given twice"},
      {kDefault + ",reset_bias=pull-up", "reset_bias: only an input has a bias"},
      {kDefault + ",led_bias=pull-up", "no wire called \"led_bias\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_gpio_wiring(c.text, &error)) << c.text;
    // The message must begin with the expected text but may go on, as the lists of wires do. The
    // case and the full message are printed on failure, since the cases have no names.
    EXPECT_EQ(error.find(c.says), 0u) << c.text << "\n" << error;
  }
  std::string error;
  // The same refusal through gpio_wiring_from carries the variable's name in front, which
  // parse_gpio_wiring leaves out.
  EXPECT_FALSE(gpio_wiring_from("reset=17", &error));
  EXPECT_EQ(error.find("K55EEDI_GPIO: no line for scl"), 0u) << error;
}

TEST(GpioWiring, RestLevelsAreTheCables) {
  EXPECT_TRUE(rest_level(Wire::reset));
  EXPECT_TRUE(rest_level(Wire::sda));
  EXPECT_FALSE(rest_level(Wire::clock));
  EXPECT_TRUE(rest_level(Wire::p09));
  EXPECT_FALSE(rest_level(Wire::p16));
  EXPECT_FALSE(wire_def(Wire::sda_in).output);
  // The cable has two wires for SDA, sda to drive it and sda_in to read it back. Both belong to
  // the one Line::sda, so a Wire and a Line are not interchangeable as indexes.
  EXPECT_EQ(wire_def(Wire::sda_in).line, Line::sda);
}

// Line i of a request as the kernel reads it: the first attribute that names
// it, else the request's own flags; its value from the first output values
// that name it, else low.
struct Requested {
  uint32_t offset;
  uint64_t flags;
  // Means something only for an output; an input keeps the false it starts with.
  bool value;
};

Requested requested(const gpio_v2_line_request& req, int i) {
  const gpio_v2_line_config& config = req.config;
  // Masks count positions in the request, not line numbers on the chip: reset is wire 0, so with
  // the default wiring its bit is 0 although its offset is 17. The 1 is widened first because the
  // masks are 64 bits wide and an int could not be shifted that far.
  const uint64_t bit = uint64_t{1} << i;
  Requested line{req.offsets[i], config.flags, false};
  bool flags_found = false;
  bool value_found = false;
  for (uint32_t a = 0; a < config.num_attrs; ++a) {
    const gpio_v2_line_config_attribute& attr = config.attrs[a];
    if (!(attr.mask & bit)) continue;
    // The attribute's payload is a union, so the id must be checked before flags or values is
    // read. The found marks make the first match win; without them a later attribute would
    // overwrite it.
    if (attr.attr.id == GPIO_V2_LINE_ATTR_ID_FLAGS && !flags_found) {
      line.flags = attr.attr.flags;
      flags_found = true;
    }
    if (attr.attr.id == GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES && !value_found) {
      // The values use the same bit positions as the mask. The mask says that this attribute
      // speaks for the line, and the value bit then says high or low.
      line.value = (attr.attr.values & bit) != 0;
      value_found = true;
    }
  }
  return line;
}

TEST(GpioRequest, EveryOutputStartsAtItsRestLevelAndEveryInputIsAnInput) {
  std::string error;
  const GpioWiring wiring = *gpio_wiring_from(nullptr, &error);
  const gpio_v2_line_request req = gpio_line_request(wiring, "k55tool");
  EXPECT_STREQ(req.consumer, "k55tool");
  // Both counts are asserted, not just expected, because requested() indexes offsets and attrs by
  // them and would run past the arrays if they were wrong.
  ASSERT_EQ(req.num_lines, static_cast<uint32_t>(kWireCount));
  ASSERT_LE(req.config.num_attrs, static_cast<uint32_t>(GPIO_V2_LINE_NUM_ATTRS_MAX));
  for (int i = 0; i < kWireCount; ++i) {
    const Requested line = requested(req, i);
    EXPECT_EQ(line.offset, wiring.lines[i]) << kWires[i].name;
    if (kWires[i].output) {
      // Exact equality: with the default push-pull drive an output must carry no open-drain or
      // bias flag.
      EXPECT_EQ(line.flags, GPIO_V2_LINE_FLAG_OUTPUT) << kWires[i].name;
      EXPECT_EQ(line.value, rest_level(kWires[i].wire)) << kWires[i].name;
    } else {
      // Only the input bit is tested here, since an input may carry a bias flag as well. The exact
      // flags of power and read_data are checked after the loop.
      EXPECT_TRUE(line.flags & GPIO_V2_LINE_FLAG_INPUT) << kWires[i].name;
    }
  }
  EXPECT_EQ(requested(req, static_cast<int>(Wire::power)).flags,
            GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN);
  // The as-is bias adds no flag at all, which leaves the pull as the kernel finds it.
  EXPECT_EQ(requested(req, static_cast<int>(Wire::read_data)).flags, GPIO_V2_LINE_FLAG_INPUT);
}

TEST(GpioRequest, SdaOpenDrainAndEachInputsBiasReachTheirLinesOnly) {
  std::string error;
  const GpioWiring wiring = *parse_gpio_wiring(
      kDefault + ",sda_drive=open-drain,sda_in_bias=pull-up,power_bias=disabled", &error);
  const gpio_v2_line_request req = gpio_line_request(wiring, "k55eedi");
  struct Case {
    Wire wire;
    uint64_t flags;
  };
  // scl and read_data have no setting of their own in this wiring. They are here to show that
  // sda's open drain and the other inputs' biases do not reach them.
  const Case cases[] = {
      {Wire::sda, GPIO_V2_LINE_FLAG_OUTPUT | GPIO_V2_LINE_FLAG_OPEN_DRAIN},
      {Wire::scl, GPIO_V2_LINE_FLAG_OUTPUT},
      {Wire::sda_in, GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_BIAS_PULL_UP},
      {Wire::power, GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_BIAS_DISABLED},
      {Wire::read_data, GPIO_V2_LINE_FLAG_INPUT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(requested(req, static_cast<int>(c.wire)).flags, c.flags) << wire_def(c.wire).name;
  }
  EXPECT_TRUE(requested(req, static_cast<int>(Wire::sda)).value) << "released from the start";
}

std::string open_error(const std::string& path) {
  std::string error;
  EXPECT_FALSE(GpioPort::open(path, *gpio_wiring_from(nullptr, &error), "k55tool", &error)) << path;
  return error;
}

TEST(GpioPort, MissingChipAndAFileThatIsNoChipAreNamed) {
  EXPECT_EQ(
      open_error("/dev/gpiochip-none-here").find("/dev/gpiochip-none-here: no such GPIO chip"), 0u);
  // The process number keeps two runs of the tests at the same time from using one file.
  const std::string path = ::testing::TempDir() + "not-a-chip-" + std::to_string(getpid());
  // An ordinary empty file can be opened, so the failure has to come from the step after, when the
  // file is asked whether it is a chip.
  close(::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600));
  EXPECT_EQ(open_error(path), path + ": not a GPIO chip (use /dev/gpiochipN)");
  std::remove(path.c_str());
}

// Raspberry Pi OS gives the chips to group gpio, Debian to root alone: the
// advice is the one that works for the node's owner.
TEST(GpioPort, NoPermissionIsAdvisedAsTheNodeIsOwned) {
  // For a node of group gpio joining the group is enough, so the whole text is compared and no
  // udev rule is mentioned.
  EXPECT_EQ(gpio_permission_advice("gpio"),
            "no permission (join group gpio: sudo adduser $USER gpio, then log in again)");
  for (const char* group : {"root", ""}) {
    // The parts are looked for one by one: the rule, the group it needs, the trigger that applies
    // it and the user's joining. The wording between them may change, but dropping a step would
    // leave the user without access.
    const std::string advice = gpio_permission_advice(group);
    for (const char* says : {"root's alone", "60-k55eedi-gpio.rules", "addgroup --system gpio",
                             "udevadm trigger", "adduser $USER gpio"}) {
      EXPECT_NE(advice.find(says), std::string::npos) << group << ": " << advice;
    }
  }
  const std::string path = ::testing::TempDir() + "owned-" + std::to_string(getpid());
  // The temporary stream creates the file and closes it at the end of the statement, so the file
  // is there before its group is asked for.
  std::ofstream(path) << "";
  // A new file normally takes the group of the process that makes it, so the test's own group is
  // the expected answer and no special rights are needed.
  const group* own = getgrgid(getgid());
  // getgrgid gives null when the group number has no entry in the system's database, and the next
  // line reads through the pointer.
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(node_group(path), own->gr_name);
  EXPECT_EQ(node_group(path + "-missing"), "");
  std::remove(path.c_str());
}

// The failures no test machine can provoke, by their error numbers.
TEST(GpioPort, MessagesSayWhatIsWrong) {
  struct Case {
    GpioStep step;
    int err;
    const char* says;
  };
  // The step matters as well as the error number, since the same number can mean different things
  // at different steps. EACCES and EPERM read alike to the user, and a number without advice of
  // its own, such as EIO, falls back to a general text. Texts that end in an open bracket stop
  // before the detail.
  const Case cases[] = {
      {GpioStep::open, ENOENT, "no such GPIO chip"},
      {GpioStep::open, EACCES, "no permission ("},
      {GpioStep::open, EPERM, "no permission ("},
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
