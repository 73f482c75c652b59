// What both modes draw with: the colour numbers and the double-lined frame.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace k55 {

// The double line of the frame, across (code page 437).
inline constexpr char kFrameAcross = '\xCD';

// Colour 0 to 4 for what is written next; any other number changes nothing.
void color(Console& con, uint8_t colnum);
// The frame with its corners at (x1, y1) and (x2, y2); nothing when they do
// not span a box.
void dispborder(Console& con, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

}  // namespace k55
