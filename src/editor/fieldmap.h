// The field map: where each (mode, submode, digit) stands on the screen.
#pragma once

namespace k55 {

struct System;

struct Place {
  int col;
  int row;
};

Place field_place(int mode, int submode, int digit);
void locate(System& sys);

}  // namespace k55
