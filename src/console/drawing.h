// What both modes draw with: the colour numbers, the double-lined frame and
// the fixed texts of a page.
#pragma once

#include <cstdint>
#include <span>

#include "console/console.h"
#include "console/screen.h"

namespace k55 {

// The double line of the frame, across (code page 437).
inline constexpr char kFrameAcross = '\xCD';

// Colour 0 to 4 for what is written next; any other number changes nothing.
void color(Console& con, uint8_t colnum);
// The frame with its corners at (x1, y1) and (x2, y2); nothing when they do
// not span a box.
void dispborder(Console& con, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// A fixed text of a page and where it starts.
struct Label {
  int col;
  int row;
  const char* text;
};
// Writes each label at its place, in the colour in force.
void draw_labels(Screen& s, std::span<const Label> labels);

}  // namespace k55
