// One operation per cable line, and the timed delay.
#pragma once

#include <cstdint>

#include "link/link.h"

namespace k55 {

// Waits `counts` clocks of the PC's interval timer.
void delay(Link& link, uint32_t counts);
// The same, with the count as its high and low bytes.
void delayusingrtc(Link& link, uint8_t cntregh, uint8_t cntregl);

// The delays of the line operations, in timer counts.
inline constexpr uint16_t kLineSettle = 0x0031;  // 49: after each SCL or SDA change, PCF5001 set-up
inline constexpr uint16_t kHalfBit = 0x004E;     // 78: PCF5001 clock high, clock low
inline constexpr uint16_t kBusTake = 0x04A9;     // 1193: reset low before the bus is taken
inline constexpr uint16_t kLongWait = 0x2E9B;    // 11931: MHz-enable pulse, reset step, page write

void set_reset(Link& link);
void clr_reset(Link& link);
void set_scl(Link& link);
void clr_scl(Link& link);
void set_sda(Link& link);
void clr_sda(Link& link);
void set_clock(Link& link);
void clr_clock(Link& link);
void set_data_enable(Link& link);
void clr_data_enable(Link& link);
void set_write_data(Link& link);
void clr_write_data(Link& link);
void set_mhz_enable(Link& link);
void clr_mhz_enable(Link& link);
void set_p09(Link& link);
void clr_p09(Link& link);
void set_p16(Link& link);
void clr_p16(Link& link);

// The inputs, each 0 or 1: read_data gives the port's register bit, which
// is 1 while the pin is low.
uint8_t power_detect(Link& link);
uint8_t rd_sda(Link& link);
uint8_t read_data(Link& link);

}  // namespace k55
