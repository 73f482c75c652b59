// One operation per port line, and the timed delay.
#pragma once

#include <cstdint>

#include "link/link.h"

namespace k55 {

void delayusingrtc(Link& link, uint8_t cntregh, uint8_t cntregl);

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

uint8_t power_detect(Link& link);
uint8_t rd_sda(Link& link);
uint8_t read_data(Link& link);

}  // namespace k55
