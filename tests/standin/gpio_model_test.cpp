/*
 * Puts the kernel's own v2 request structures to a modelled GPIO chip and checks both the answers
 * and the levels that reach the cable. A line request is made on a chip descriptor and adopted by
 * a second descriptor, which then sets and reads the lines until its close lets them go. Value and
 * attribute masks count lines by their place in the request, bit 0 being the first, while the
 * recorded wires are indexed by cable pin. Tests that compare recorded changes clear the record
 * first, so that set-up steps do not count.
 */
#include "standin/gpio_model.h"

#include <gtest/gtest.h>
#include <linux/gpio.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "link/gpio_port.h"
#include "standin/wires.h"

namespace k55::standin {
namespace {

// Null text gives the default wiring. The result is dereferenced without a look at the error, so
// any text passed here must be a valid wiring.
GpioWiring wiring_of(const char* text = nullptr) {
  std::string error;
  return *gpio_wiring_from(text, &error);
}

// A std::string, so that the tests can append further settings to the default wiring with +.
const std::string kDefault = kDefaultGpioWiring;

// A chip of the given model with the cable's wires on it.
struct Bench {
  explicit Bench(const ChipModel& model = kChipModels[0], bool pulls = true,
                 const GpioWiring& wiring = wiring_of())
      : chip(wires, wiring, model, pulls) {}
  // Declared before the chip because the chip's constructor is given a reference to it: members
  // are built in this order and destroyed in reverse, so the wires outlive the chip.
  Wires wires;
  GpioModel chip;
  template <typename T>
  int call(int client, unsigned long request, T& arg) {
    // The chip takes its argument as raw bytes, as an ioctl does, and writes its answer back into
    // the same structure. It returns 0 or a negative errno value instead of setting errno.
    return chip.ioctl(client, request, reinterpret_cast<uint8_t*>(&arg), sizeof arg);
  }
  // The request made on chip descriptor `client`, adopted by `line_client`.
  int request(gpio_v2_line_request req, int client, int line_client) {
    // Stops at the first failure with the chip's answer; `client` then stays open, so a test can
    // still ask it for line info, and `line_client` has not been opened. On success the fd field
    // of this copy of the request holds the request's id, which the adopting call passes back,
    // just as the preload library does.
    chip.open(client);
    const int result = call(client, GPIO_V2_GET_LINE_IOCTL, req);
    if (result != 0) return result;
    chip.open(line_client);
    int32_t id = req.fd;
    return call(line_client, kAdoptRequest, id);
  }
  // Every wire, as the programme asks for them.
  int take(const GpioWiring& wiring = wiring_of()) {
    // Descriptor 1 is the chip and 2 the request. The set, get and release helpers below use these
    // same numbers, so a test that calls them takes the wires through here first.
    return request(gpio_line_request(wiring, "k55eedi"), 1, 2);
  }
  // The programme's wire `w` (index into the request) set to `level`.
  int set(Wire w, bool level) {
    // The same bit serves as value and mask, so the other wires of the request keep their levels.
    // This relies on the request listing its lines in the order of the Wire enumeration.
    const uint64_t bit = uint64_t{1} << static_cast<int>(w);
    gpio_v2_line_values values{level ? bit : 0, bit};
    return call(2, GPIO_V2_LINE_SET_VALUES_IOCTL, values);
  }
  bool get(Wire w) {
    const uint64_t bit = uint64_t{1} << static_cast<int>(w);
    gpio_v2_line_values values{0, bit};
    // A failed read is reported here but does not end the test; the caller then sees false, as the
    // bits started at 0.
    EXPECT_EQ(call(2, GPIO_V2_LINE_GET_VALUES_IOCTL, values), 0);
    return (values.bits & bit) != 0;
  }
  void release() {
    // The chip's descriptor goes first and leaves the request standing; the lines are let go by
    // the second close.
    chip.close(1);
    chip.close(2);
  }
};

// Lines 17 (an output at `level`) and 24 (an input), with `flags` for line
// 17 instead when given.
gpio_v2_line_request two_lines(bool level, uint64_t flags = GPIO_V2_LINE_FLAG_OUTPUT) {
  gpio_v2_line_request req{};
  req.offsets[0] = 17;
  req.offsets[1] = 24;
  req.num_lines = 2;
  std::strcpy(req.consumer, "test");
  req.config.flags = GPIO_V2_LINE_FLAG_INPUT;
  req.config.num_attrs = 2;
  req.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_FLAGS;
  req.config.attrs[0].attr.flags = flags;
  req.config.attrs[0].mask = 1;
  req.config.attrs[1].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
  req.config.attrs[1].attr.values = level ? 1 : 0;
  req.config.attrs[1].mask = 1;
  return req;
}

// Whether write data (pin 7) falls while the clock (pin 5) is high: the
// PCF5001's frame start. `clock` is the clock's level before the changes.
bool frame_start(const std::vector<std::pair<int, bool>>& changes, bool clock) {
  // Changes are walked in order, so the clock's level is the one at the moment write data falls.
  // Starting with a low clock, {5, true}, {7, false} is a frame start, while {7, false}, {5, true}
  // is not. A false entry for pin 7 counts as a fall by itself, so the list must hold real
  // changes.
  for (const auto& [pin, level] : changes) {
    if (pin == 5) clock = level;
    if (pin == 7 && !level && clock) return true;
  }
  return false;
}

TEST(GpioChip, WiredOutputsRestAtTheCablesPullsOrElseTheChipsOwn) {
  Bench pulled;
  EXPECT_TRUE(pulled.wires.driven[2]) << "reset";
  EXPECT_FALSE(pulled.wires.driven[5]) << "clock";
  EXPECT_FALSE(pulled.wires.driven[16]) << "p16";
  EXPECT_FALSE(pulled.chip.held());
  Bench bare(kChipModels[0], false);
  EXPECT_FALSE(bare.wires.driven[2]) << "reset, line 17, pulled down";
  EXPECT_TRUE(bare.wires.driven[5]) << "clock, line 5, pulled up";
}

TEST(GpioChip, ARequestDrivesItsOutputsAtOnceAndTheLineDescriptorMovesThem) {
  Bench b;
  ASSERT_EQ(b.request(two_lines(false), 1, 2), 0);
  EXPECT_TRUE(b.chip.held());
  EXPECT_FALSE(b.wires.driven[2]) << "the output value of the request";
  gpio_v2_line_values values{1, 1};
  ASSERT_EQ(b.call(2, GPIO_V2_LINE_SET_VALUES_IOCTL, values), 0);
  EXPECT_TRUE(b.wires.driven[2]);
  values = {1 << 1, 1 << 1};
  EXPECT_EQ(b.call(2, GPIO_V2_LINE_SET_VALUES_IOCTL, values), -EPERM) << "an input is not set";
  b.wires.inputs[12] = false;
  values = {0, 3};
  ASSERT_EQ(b.call(2, GPIO_V2_LINE_GET_VALUES_IOCTL, values), 0);
  EXPECT_EQ(values.bits, 1u) << "reset as driven, power low";
  EXPECT_EQ(b.call(1, GPIO_V2_LINE_GET_VALUES_IOCTL, values), -ENOTTY) << "not on the chip's";
}

TEST(GpioChip, LinesInUseAreRefusedAndNamedUntilTheRequestIsClosed) {
  Bench b;
  EXPECT_FALSE(b.chip.taken());
  ASSERT_EQ(b.request(two_lines(true), 1, 2), 0);
  EXPECT_TRUE(b.chip.taken());
  gpio_v2_line_info info{};
  info.offset = 24;
  ASSERT_EQ(b.call(1, GPIO_V2_GET_LINEINFO_IOCTL, info), 0);
  EXPECT_TRUE(info.flags & GPIO_V2_LINE_FLAG_USED);
  EXPECT_STREQ(info.consumer, "test");
  // linereq_create, gpiod_request_user: a line in two requests.
  EXPECT_EQ(b.request(two_lines(true), 3, 4), -EBUSY);
  // The two closes are tested apart because the lines belong to the request's own descriptor: a
  // programme may close the chip once it has its lines.
  b.chip.close(1);
  EXPECT_TRUE(b.chip.held()) << "the chip's close leaves the request";
  b.chip.close(2);
  EXPECT_FALSE(b.chip.held());
  // The same request that was refused above is granted now, so the refusal left nothing behind and
  // the close freed both lines.
  EXPECT_EQ(b.request(two_lines(true), 3, 4), 0);
}

TEST(GpioChip, RequestsAreCheckedAsTheKernelChecksThem) {
  struct Case {
    const char* what;  // and the kernel's function that decides it
    gpio_v2_line_request req;
    int result;
  };
  // Each case starts from a request that would be granted and spoils one thing, so the result can
  // be put down to that thing.
  std::vector<Case> cases;
  gpio_v2_line_request req = two_lines(true);
  req.offsets[1] = 17;
  cases.push_back({"a line twice (linereq_create, gpiod_request_user)", req, -EBUSY});
  req = two_lines(true);
  // Lines run from 0 to kLines - 1, so this is the first number past the end.
  req.offsets[1] = GpioModel::kLines;
  cases.push_back({"a line beyond the chip (gpio_device_get_desc)", req, -EINVAL});
  cases.push_back({"INPUT|OUTPUT (gpio_v2_line_flags_validate)",
                   two_lines(true, GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_OUTPUT), -EINVAL});
  cases.push_back({"open-drain without output (gpio_v2_line_flags_validate)",
                   two_lines(true, GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_OPEN_DRAIN),
                   -EINVAL});
  cases.push_back({"a bias without a direction (gpio_v2_line_flags_validate)",
                   two_lines(true, GPIO_V2_LINE_FLAG_BIAS_PULL_UP), -EINVAL});
  req = two_lines(true);
  req.config.num_attrs = GPIO_V2_LINE_NUM_ATTRS_MAX + 1;
  cases.push_back({"too many attributes (gpio_v2_line_config_validate)", req, -EINVAL});
  req = two_lines(true);
  req.num_lines = 0;
  cases.push_back({"no lines (linereq_create)", req, -EINVAL});
  cases.push_back({"an unknown flag (gpio_v2_line_flags_validate)",
                   two_lines(true, GPIO_V2_LINE_FLAG_OUTPUT | uint64_t{1} << 40), -EINVAL});
  cases.push_back({"edge detection on an output (gpio_v2_line_flags_validate)",
                   two_lines(true, GPIO_V2_LINE_FLAG_OUTPUT | GPIO_V2_LINE_FLAG_EDGE_RISING),
                   -EINVAL});
  req = two_lines(true);
  req.padding[2] = 1;
  cases.push_back({"the request's padding (linereq_create)", req, -EINVAL});
  req = two_lines(true);
  req.config.padding[4] = 1;
  cases.push_back({"the config's padding (gpio_v2_line_config_validate)", req, -EINVAL});
  req = two_lines(true);
  req.config.attrs[1].attr.padding = 1;
  cases.push_back({"an attribute's padding (gpio_v2_line_config_validate)", req, -EINVAL});
  req = two_lines(true);
  // Only the first two attributes are in use, so the last slot has to be all zero; a mask alone is
  // enough to have the request refused.
  req.config.attrs[GPIO_V2_LINE_NUM_ATTRS_MAX - 1].mask = 1;
  cases.push_back({"an unused attribute (gpio_v2_line_config_validate)", req, -EINVAL});
  int client = 10;
  for (const Case& c : cases) {
    Bench b;
    EXPECT_EQ(b.request(c.req, client, client + 1), c.result) << c.what;
    EXPECT_FALSE(b.chip.held()) << c.what << ": nothing is taken";
    client += 2;
  }
  Bench b;
  // A line held by another programme gives the same answer as one held by a request of this chip.
  b.chip.hold(24, "other");
  EXPECT_EQ(b.request(two_lines(true), 1, 2), -EBUSY);
  // No request has the id 99, so there is nothing for the descriptor to stand for.
  int32_t id = 99;
  EXPECT_EQ(b.call(1, kAdoptRequest, id), -EINVAL);
}

// linereq_create takes and sets up the lines in order: the ones before a
// line found held have been driven when the request is undone.
TEST(GpioChip, ARefusedRequestHasDrivenTheLinesBeforeTheRefusedOne) {
  Bench b(kChipModels[2]);  // a chip that leaves a freed line as it is
  b.chip.hold(24, "other");
  // Drops what the bench's construction recorded, leaving the refused request's own effect to be
  // counted.
  b.wires.changes.clear();
  EXPECT_EQ(b.request(two_lines(false), 1, 2), -EBUSY);
  EXPECT_FALSE(b.chip.held());
  // Reset rests high and is asked for low, which makes one change. This chip keeps the level when
  // the request is undone; one that frees lines as inputs would let the pull take reset high
  // again, a second change.
  ASSERT_EQ(b.wires.changes.size(), 1u) << "line 17, reset, driven as asked";
  EXPECT_EQ(b.wires.changes[0], std::make_pair(2, false));
  gpio_v2_line_info info{};
  info.offset = 17;
  ASSERT_EQ(b.call(1, GPIO_V2_GET_LINEINFO_IOCTL, info), 0);
  EXPECT_EQ(info.flags, GPIO_V2_LINE_FLAG_OUTPUT) << "freed, still the output it was made";
}

// gpio_desc_to_lineinfo: the bias and edge flags of the request that holds
// the line, gone when it is let go.
TEST(GpioChip, LineInfoCarriesTheRequestsBiasAndEdges) {
  Bench b;
  ASSERT_EQ(b.request(two_lines(true, GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_BIAS_PULL_UP |
                                          GPIO_V2_LINE_FLAG_EDGE_FALLING),
                      1, 2),
            0);
  gpio_v2_line_info info{};
  info.offset = 17;
  ASSERT_EQ(b.call(1, GPIO_V2_GET_LINEINFO_IOCTL, info), 0);
  EXPECT_EQ(info.flags, GPIO_V2_LINE_FLAG_USED | GPIO_V2_LINE_FLAG_INPUT |
                            GPIO_V2_LINE_FLAG_BIAS_PULL_UP | GPIO_V2_LINE_FLAG_EDGE_FALLING);
  b.chip.close(2);
  // Starts from an empty structure, so that flags left by the first answer cannot pass for the
  // second.
  info = gpio_v2_line_info{};
  info.offset = 17;
  ASSERT_EQ(b.call(1, GPIO_V2_GET_LINEINFO_IOCTL, info), 0);
  EXPECT_EQ(info.flags, GPIO_V2_LINE_FLAG_INPUT);
}

// gpio_v2_line_config_flags and gpio_v2_line_config_output_value: of two
// attributes that name a line, the first wins.
TEST(GpioChip, TheFirstAttributeThatNamesALineWins) {
  Bench b;
  gpio_v2_line_request req = two_lines(false);
  req.config.num_attrs = 4;
  req.config.attrs[2].attr.id = GPIO_V2_LINE_ATTR_ID_FLAGS;
  req.config.attrs[2].attr.flags = GPIO_V2_LINE_FLAG_INPUT;
  req.config.attrs[2].mask = 1;
  req.config.attrs[3].attr.id = GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES;
  req.config.attrs[3].attr.values = 1;
  req.config.attrs[3].mask = 1;
  b.wires.changes.clear();
  ASSERT_EQ(b.request(req, 1, 2), 0);
  gpio_v2_line_info info{};
  info.offset = 17;
  ASSERT_EQ(b.call(1, GPIO_V2_GET_LINEINFO_IOCTL, info), 0);
  EXPECT_TRUE(info.flags & GPIO_V2_LINE_FLAG_OUTPUT);
  EXPECT_FALSE(b.wires.driven[2]) << "the first value, low";
}

// linereq_get_values and linereq_set_values look only at the request's lines.
TEST(GpioChip, ValueMaskBitsBeyondTheRequestAreIgnored) {
  Bench b;
  ASSERT_EQ(b.request(two_lines(false), 1, 2), 0);
  gpio_v2_line_values values{~uint64_t{0}, 1 | uint64_t{1} << 40};
  ASSERT_EQ(b.call(2, GPIO_V2_LINE_SET_VALUES_IOCTL, values), 0);
  EXPECT_TRUE(b.wires.driven[2]);
  values = {0, uint64_t{1} << 40};
  EXPECT_EQ(b.call(2, GPIO_V2_LINE_SET_VALUES_IOCTL, values), -EINVAL) << "none of its lines";
  values = {0, ~uint64_t{0}};
  ASSERT_EQ(b.call(2, GPIO_V2_LINE_GET_VALUES_IOCTL, values), 0);
  EXPECT_EQ(values.bits & ~uint64_t{3}, 0u);
  // Bit 2 is the first place past the two lines, so the mask names none of them and the read is
  // refused like the write.
  values = {0, uint64_t{1} << 2};
  EXPECT_EQ(b.call(2, GPIO_V2_LINE_GET_VALUES_IOCTL, values), -EINVAL);
}

// What the pager sees when the programme lets the lines go at rest, and when
// it is killed mid-frame with the clock and write data high.
TEST(GpioChip, ThePagersViewAtReleaseOnEachChipModel) {
  using Changes = std::vector<std::pair<int, bool>>;
  const ChipModel& pi = kChipModels[0];
  const ChipModel& keeps = kChipModels[2];
  struct Case {
    const ChipModel& model;
    bool pulls;
    Changes at_rest;  // the programme put every line at rest first
    Changes killed;
  };
  const Case cases[] = {
      {pi, true, {}, {{5, false}, {7, true}}},
      {keeps, true, {}, {}},
      // The Pi's pulls without the cable's, freed in the request's order:
      // reset, SCL, SDA, clock, write data, P09.
      {pi, false, {{2, false}, {3, false}, {4, false}, {5, true}, {7, false}, {9, false}}, {}},
      {keeps, false, {}, {}},
  };
  for (const Case& c : cases) {
    const std::string name =
        std::string(c.model.label) + (c.pulls ? " with" : " without") + " the cable's pulls";
    for (const bool killed : {false, true}) {
      Bench b(c.model, c.pulls);
      ASSERT_EQ(b.take(), 0) << name;
      // The kill is staged as clock high and write data low. With the cable's pulls on a Pi, both
      // then return to rest: the clock falls and write data rises, so no fall of write data can
      // start a frame.
      if (killed) {
        b.set(Wire::clock, true);
        b.set(Wire::write_data, false);
      }
      // Read before the release, because frame_start needs the clock's level from before the first
      // change.
      const bool clock = b.wires.driven[5];
      b.wires.changes.clear();
      b.release();
      if (!killed) {
        EXPECT_EQ(b.wires.changes, c.at_rest) << name;
        // A frame start is expected exactly where the table lists changes at rest, which is the Pi
        // without the cable's pulls.
        EXPECT_EQ(frame_start(b.wires.changes, clock), !c.at_rest.empty()) << name;
      } else if (c.pulls) {
        EXPECT_EQ(b.wires.changes, c.killed) << name << ", killed";
        EXPECT_FALSE(frame_start(b.wires.changes, clock)) << name << ", killed";
      }
    }
  }
}

TEST(GpioChip, SdaOpenDrainHighIsTheCablesPullUpAndReadsTheDataLine) {
  struct Case {
    bool pulls;
    bool high_reads;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    Bench b(kChipModels[0], c.pulls);
    // Only the request asks for open-drain; the bench keeps the default wiring, which puts SDA on
    // the same line. Just after the request SDA is high, that is released, so its pin shows
    // whichever pull is there.
    ASSERT_EQ(b.take(*parse_gpio_wiring(kDefault + ",sda_drive=open-drain", nullptr)), 0);
    EXPECT_EQ(b.wires.driven[4], c.high_reads) << "SDA released, pulls " << c.pulls;
    ASSERT_EQ(b.set(Wire::sda, false), 0);
    EXPECT_FALSE(b.wires.driven[4]);
    ASSERT_EQ(b.set(Wire::sda, true), 0);
    EXPECT_EQ(b.wires.driven[4], c.high_reads);
    // Held high it reads its pin, the data line, as sda_in does.
    EXPECT_TRUE(b.get(Wire::sda));
    b.wires.inputs[10] = false;
    EXPECT_FALSE(b.get(Wire::sda)) << "the EEPROM pulls SDA low, pulls " << c.pulls;
    // The same steps with the default push-pull drive: high is then driven, so the pulls make no
    // difference.
    Bench push(kChipModels[0], c.pulls);
    ASSERT_EQ(push.take(), 0);
    EXPECT_TRUE(push.wires.driven[4]) << "push-pull drives high, pulls " << c.pulls;
  }
}

TEST(GpioChip, PowerReadsLowWithNoPagerOnlyWhilePulledDown) {
  std::string error;
  struct Case {
    std::string wiring;
    bool reads;
  };
  const Case cases[] = {
      {kDefault, false},
      {kDefault + ",power_bias=pull-up", true},
      {kDefault + ",power_bias=disabled", true},
  };
  for (const Case& c : cases) {
    Bench b;
    // Leaves pin 12 with nothing driving it, as when no pager is there, so the bias asked for
    // decides the reading.
    b.wires.open.insert(12);
    ASSERT_EQ(b.take(*parse_gpio_wiring(c.wiring, &error)), 0) << error;
    EXPECT_EQ(b.get(Wire::power), c.reads) << c.wiring;
    // Once the pin is driven again its level overrides the bias, so even the pulled-down line
    // reads high.
    b.wires.open.clear();
    b.wires.inputs[12] = true;
    EXPECT_TRUE(b.get(Wire::power)) << c.wiring << ": a pager drives it";
  }
}

}  // namespace
}  // namespace k55::standin
