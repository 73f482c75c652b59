// The PCF5001's clocked bit-serial interface.
#pragma once

#include <cstdint>

#include "link/link.h"
#include "model/images.h"

namespace k55 {

void reset_5001(Link& link);
void write_1bit(Link& link, uint8_t bitdata);
uint8_t rd_1bit(Link& link);
// Write data falls while the clock is high: the head of every frame.
void frame_start(Link& link);
void rd_array(Link& link, Images& img, uint16_t arrayno);
void wr_array(Link& link, const Images& img, uint16_t arrayno);
void mov38(Cells& destination, const Cells& source);
uint8_t cmp38(const Cells& startadr1, const Cells& startadr2);

}  // namespace k55
