#include "link/lines.h"

#include <gtest/gtest.h>

#include <map>

#include "link/ppdev_port.h"
#include "wire.h"

namespace k55 {
namespace {

struct OutputCase {
  const char* name;
  void (*op)(Link&);
  Line line;
  bool sets;
  uint32_t delay;  // counts after the change, 0 for none
};

const OutputCase kOutputs[] = {
    {"set_reset", set_reset, Line::reset, true, 0},
    {"clr_reset", clr_reset, Line::reset, false, 0},
    {"set_scl", set_scl, Line::scl, true, 49},
    {"clr_scl", clr_scl, Line::scl, false, 49},
    {"set_sda", set_sda, Line::sda, true, 49},
    {"clr_sda", clr_sda, Line::sda, false, 49},
    {"set_clock", set_clock, Line::clock, true, 0},
    {"clr_clock", clr_clock, Line::clock, false, 0},
    {"set_data_enable", set_data_enable, Line::data_enable, true, 0},
    {"clr_data_enable", clr_data_enable, Line::data_enable, false, 0},
    {"set_write_data", set_write_data, Line::write_data, true, 0},
    {"clr_write_data", clr_write_data, Line::write_data, false, 0},
    {"set_mhz_enable", set_mhz_enable, Line::mhz_enable, true, 0},
    {"clr_mhz_enable", clr_mhz_enable, Line::mhz_enable, false, 0},
    {"set_p09", set_p09, Line::p09, true, 0},
    {"clr_p09", clr_p09, Line::p09, false, 0},
    {"set_p16", set_p16, Line::p16, true, 0},
    {"clr_p16", clr_p16, Line::p16, false, 0},
};

// Each operation sets its one line, whatever the others hold, then waits
// only where the table says.
TEST(LineOperations, SetOnlyTheirLineThenWait) {
  for (const OutputCase& c : kOutputs) {
    for (const bool others : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (others ? " among high lines" : " among low lines"));
      test::Wire w;
      w.lines.fill(others);
      LineLevels expected = w.lines;
      expected[static_cast<int>(c.line)] = c.sets;
      c.op(w.link);
      EXPECT_EQ(w.lines, expected);
      EXPECT_EQ(w.now(), c.delay);
    }
  }
}

// power_detect and rd_sda give the level; read_data gives the port's
// register bit, 1 while the pin is low.
TEST(LineOperations, InputsGiveTheirLevelReadDataInverted) {
  struct Case {
    const char* name;
    uint8_t (*op)(Link&);
    Line line;
    bool inverted;
  };
  const Case cases[] = {{"power_detect", power_detect, Line::power, false},
                        {"rd_sda", rd_sda, Line::sda, false},
                        {"read_data", read_data, Line::read_data, true}};
  for (const Case& c : cases) {
    for (const bool level : {false, true}) {
      test::Wire w;
      w.input = [&](Line line) { return line == c.line ? level : !level; };
      EXPECT_EQ(c.op(w.link), level != c.inverted ? 1 : 0) << c.name << " at " << level;
    }
  }
}

// rd_sda releases SDA and waits before it samples; read_data lowers data
// enable before it samples.
TEST(LineOperations, ReadsPrepareTheirLineFirst) {
  test::Wire w;
  rd_sda(w.link);
  EXPECT_EQ(w.take(), "sda=1 wait 49 sda?");
  w.start_high({Line::data_enable});
  read_data(w.link);
  EXPECT_EQ(w.take(), "data_enable=0 read_data?");
  power_detect(w.link);
  EXPECT_EQ(w.take(), "power?");
}

TEST(LineOperations, DelayIsOneSixteenBitCount) {
  test::Wire w;
  delayusingrtc(w.link, 0x2E, 0x9B);
  delayusingrtc(w.link, 0x04, 0xA9);
  delay(w.link, 49);
  EXPECT_EQ(w.take(), "wait 11931 wait 1193 wait 49");
}

// What a PC's parallel port puts on each pin of its DB-25 connector: the
// register, the bit, and whether the bit reads 1 while the pin is low.
struct PinFact {
  Reg reg;
  int bit;
  bool inverted;
};

std::map<int, PinFact> db25_facts() {
  std::map<int, PinFact> facts;
  for (int pin = 2; pin <= 9; ++pin) facts[pin] = {Reg::data, pin - 2, false};
  facts[1] = {Reg::control, 0, true};
  facts[14] = {Reg::control, 1, true};
  facts[16] = {Reg::control, 2, false};
  facts[17] = {Reg::control, 3, true};
  facts[10] = {Reg::status, 6, false};
  facts[11] = {Reg::status, 7, true};
  facts[12] = {Reg::status, 5, false};
  facts[13] = {Reg::status, 4, false};
  facts[15] = {Reg::status, 3, false};
  return facts;
}

// The port backend's bit for each line is the one the line's pin has, an
// output's in a register the PC writes, an input's in the status; SDA is
// read back on its own pin.
TEST(ParallelPortCable, EachLineIsOnTheRegisterBitOfItsPin) {
  const std::map<int, PinFact> facts = db25_facts();
  auto check = [&](const PortBit& bit, int pin, bool driven) {
    SCOPED_TRACE(std::string(line_def(bit.line).name) + " on pin " + std::to_string(pin));
    ASSERT_EQ(facts.count(pin), 1u);
    const PinFact& fact = facts.at(pin);
    EXPECT_EQ(bit.reg, fact.reg);
    EXPECT_EQ(bit.mask, 1 << fact.bit);
    EXPECT_EQ(bit.inverted, fact.inverted);
    EXPECT_EQ(bit.reg != Reg::status, driven);
  };
  for (const LineDef& def : kLines) {
    EXPECT_EQ(port_bit(def.line).line, def.line);
    check(port_bit(def.line), def.pin, def.driven);
  }
  check(kSdaInBit, kSdaInPin, false);
}

}  // namespace
}  // namespace k55
