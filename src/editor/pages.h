// The two configuration pages, their values and the message line.
#pragma once

#include <cstdint>

namespace k55 {

struct System;
class Console;

void color(Console& con, uint8_t colnum);
void dispborder(Console& con, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void dispmenu(System& sys);
void dispconfig(System& sys);
void dispcommsg(System& sys, uint8_t commsg);
// Discards every key waiting; waits for none.
void clr_con(Console& con);

}  // namespace k55
