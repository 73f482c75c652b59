#include "codec/array3.h"

namespace k55 {

int fixed_cell3(int cell) {
  for (const FixedCell& f : kFixedCells3)
    if (f.cell == cell) return f.value;
  return -1;
}

// Cell 24 is written as 0 but not checked when read, so it is no fixed cell.
void deflt5001warray3(Images& img) {
  for (const FixedCell& f : kFixedCells3) img.warray3[f.cell] = f.value;
  img.warray3[24] = 0;
}

// Exact values: a cell holding anything but its fixed value is out of order.
uint8_t chk5001rarray3(const Images& img) {
  for (const FixedCell& f : kFixedCells3)
    if (img.rarray3[f.cell] != f.value) return 1;
  return 0;
}

}  // namespace k55
