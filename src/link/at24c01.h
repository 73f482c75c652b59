// The serial EEPROM on its two-wire bus.
#pragma once

#include <cstdint>

#include "link/link.h"
#include "model/images.h"

namespace k55 {

void ini_pin(Link& link);
void release_pin(Link& link);
void e2start(Link& link);
void e2stop(Link& link);
void ack_out(Link& link);
void ack_in(Link& link);
void wr_8bits(Link& link, uint8_t dataout);
uint8_t rd_8bits(Link& link);
void dummy_wr(Link& link, uint8_t eepage, uint8_t eewadr);
void dadr_rd(Link& link, uint8_t eepage);
// S, the device address for writing, the acknowledge sampled, P: whether an
// EEPROM answers at all. The transfers never look at an acknowledge.
bool address_acknowledged(Link& link, uint8_t eepage);
void rd_page(Link& link, Image& databufin, uint8_t eepage);
void wr_8bytes(Link& link, const Image& databufout, uint8_t eepage, uint8_t eewadr, int16_t bufcnt);
void wr_page(Link& link, const Image& databufout, uint8_t eepage);
uint8_t verifybuf(const Image& databufin, const Image& databufout);

}  // namespace k55
