// The cells of PCF5001 array 3 that always hold the same value: set in
// every write side, checked in every read.
#pragma once

#include <array>
#include <cstdint>

#include "model/images.h"

namespace k55 {

// A cell of array 3 that always holds the same value.
struct FixedCell {
  int cell;
  uint8_t value;
};
inline constexpr std::array<FixedCell, 11> kFixedCells3 = {{{6, 1},
                                                            {8, 1},
                                                            {13, 0},
                                                            {14, 0},
                                                            {15, 0},
                                                            {16, 0},
                                                            {19, 0},
                                                            {21, 0},
                                                            {22, 0},
                                                            {36, 0},
                                                            {37, 1}}};
// The value of a fixed cell of array 3, or -1 for a cell that is not fixed.
int fixed_cell3(int cell);

// Sets the fixed cells of warray3, and cell 24 to 0.
void deflt5001warray3(Images& img);
// 0 when the fixed cells of rarray3 are in order, 1 otherwise.
uint8_t chk5001rarray3(const Images& img);

}  // namespace k55
