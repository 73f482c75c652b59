#include "link/lines.h"

#include "link/cable.h"

namespace k55 {

// --- line helpers ---------------------------------------------------------

namespace {

uint8_t read_reg(Port& port, Reg reg) {
  switch (reg) {
    case Reg::data:
      return port.read_data();
    case Reg::status:
      return port.read_status();
    case Reg::control:
      return port.read_control();
  }
  throw PortError("unknown port register");
}

void write_reg(Port& port, Reg reg, uint8_t value) {
  switch (reg) {
    case Reg::data:
      port.write_data(value);
      return;
    case Reg::control:
      port.write_control(value);
      return;
    case Reg::status:
      break;
  }
  throw PortError("the status register cannot be written");
}

// Read-modify-write of the line's one bit: every other line keeps its level.
void drive(Link& link, Line line, bool level) {
  const LineDef& def = cable_line(line);
  const uint8_t value = read_reg(link.port, def.reg);
  write_reg(
      link.port, def.reg,
      level ? static_cast<uint8_t>(value | def.mask) : static_cast<uint8_t>(value & ~def.mask));
}

uint8_t sample(Link& link, uint8_t mask) {
  return (link.port.read_status() & mask) == mask ? 1 : 0;
}

}  // namespace

// --- the delay ------------------------------------------------------------

void delayusingrtc(Link& link, uint8_t cntregh, uint8_t cntregl) {
  link.clock.delay(static_cast<uint32_t>(cntregh) << 8 | cntregl);
}

void set_reset(Link& link) {
  drive(link, Line::reset, true);
}
void clr_reset(Link& link) {
  drive(link, Line::reset, false);
}

void set_scl(Link& link) {
  drive(link, Line::scl, true);
  delay_counts(link, kLineSettle);
}

void clr_scl(Link& link) {
  drive(link, Line::scl, false);
  delay_counts(link, kLineSettle);
}

void set_sda(Link& link) {
  drive(link, Line::sda, true);
  delay_counts(link, kLineSettle);
}

void clr_sda(Link& link) {
  drive(link, Line::sda, false);
  delay_counts(link, kLineSettle);
}

void set_clock(Link& link) {
  drive(link, Line::clock, true);
}
void clr_clock(Link& link) {
  drive(link, Line::clock, false);
}
void set_data_enable(Link& link) {
  drive(link, Line::data_enable, true);
}
void clr_data_enable(Link& link) {
  drive(link, Line::data_enable, false);
}
void set_write_data(Link& link) {
  drive(link, Line::write_data, true);
}
void clr_write_data(Link& link) {
  drive(link, Line::write_data, false);
}
void set_mhz_enable(Link& link) {
  drive(link, Line::mhz_enable, true);
}
void clr_mhz_enable(Link& link) {
  drive(link, Line::mhz_enable, false);
}
void set_p09(Link& link) {
  drive(link, Line::p09, true);
}
void clr_p09(Link& link) {
  drive(link, Line::p09, false);
}
void set_p16(Link& link) {
  drive(link, Line::p16, true);
}
void clr_p16(Link& link) {
  drive(link, Line::p16, false);
}

// --- inputs: the status register, each returns 0 or 1 ---------------------

uint8_t power_detect(Link& link) {
  return sample(link, cable_line(Line::power).mask);
}

uint8_t rd_sda(Link& link) {
  set_sda(link);
  return sample(link, cable_line(Line::sda).in_mask);
}

// The register bit, not the pin: the port presents pin 11 inverted.
uint8_t read_data(Link& link) {
  clr_data_enable(link);
  return sample(link, cable_line(Line::read_data).mask);
}

}  // namespace k55
