/*
 * Moves and samples the cable's lines one at a time through link.cable, and waits through
 * link.clock. Changes to SCL and SDA include their settling time; the other outputs return at
 * once, so the caller adds the delay, as pcf5001.cpp does. Two inputs first move an output: rd_sda
 * raises SDA, read_data lowers data enable, and both leave it so.
 */
#include "link/lines.h"

namespace k55 {

// --- the delay ------------------------------------------------------------

void delay(Link& link, uint32_t counts) {
  link.clock.delay(counts);
}

// The high byte is widened before the shift: 0x04 and 0xA9 give 0x04A9, 1193 counts.
void delayusingrtc(Link& link, uint8_t cntregh, uint8_t cntregl) {
  delay(link, static_cast<uint32_t>(cntregh) << 8 | cntregl);
}

// --- outputs --------------------------------------------------------------

void set_reset(Link& link) {
  link.cable.set(Line::reset, true);
}
void clr_reset(Link& link) {
  link.cable.set(Line::reset, false);
}

// The two-wire lines each wait the settling time after they move.
void set_scl(Link& link) {
  link.cable.set(Line::scl, true);
  delay(link, kLineSettle);
}
void clr_scl(Link& link) {
  link.cable.set(Line::scl, false);
  delay(link, kLineSettle);
}
void set_sda(Link& link) {
  link.cable.set(Line::sda, true);
  delay(link, kLineSettle);
}
void clr_sda(Link& link) {
  link.cable.set(Line::sda, false);
  delay(link, kLineSettle);
}

void set_clock(Link& link) {
  link.cable.set(Line::clock, true);
}
void clr_clock(Link& link) {
  link.cable.set(Line::clock, false);
}
void set_data_enable(Link& link) {
  link.cable.set(Line::data_enable, true);
}
void clr_data_enable(Link& link) {
  link.cable.set(Line::data_enable, false);
}
void set_write_data(Link& link) {
  link.cable.set(Line::write_data, true);
}
void clr_write_data(Link& link) {
  link.cable.set(Line::write_data, false);
}
void set_mhz_enable(Link& link) {
  link.cable.set(Line::mhz_enable, true);
}
void clr_mhz_enable(Link& link) {
  link.cable.set(Line::mhz_enable, false);
}
void set_p09(Link& link) {
  link.cable.set(Line::p09, true);
}
void clr_p09(Link& link) {
  link.cable.set(Line::p09, false);
}
void set_p16(Link& link) {
  link.cable.set(Line::p16, true);
}
void clr_p16(Link& link) {
  link.cable.set(Line::p16, false);
}

// --- inputs ---------------------------------------------------------------

uint8_t power_detect(Link& link) {
  return link.cable.get(Line::power) ? 1 : 0;
}

uint8_t rd_sda(Link& link) {
  // SDA has to be high and settled before sampling, or the level read back would be this side's
  // own low.
  set_sda(link);
  return link.cable.get(Line::sda) ? 1 : 0;
}

// The register bit, not the pin: the port presents pin 11 inverted.
uint8_t read_data(Link& link) {
  // Done again for each bit; rd_array raises data enable after the last cell.
  clr_data_enable(link);
  return link.cable.get(Line::read_data) ? 0 : 1;
}

}  // namespace k55
