// The bytes and cells of the read side that the programme carries without
// interpreting them, as k55tool shows and compares them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/images.h"

namespace k55 {

// One uninterpreted byte, bit group or cell of the read side.
struct Carried {
  std::string name;  // "byte 30 bits 7-4", "array 3 cell 23"
  uint32_t value;    // the bits moved down to bit 0
  int digits;        // hexadecimal digits to show
};
std::vector<Carried> carried_of(const Images& img);
std::string hex(uint32_t value, int digits);

}  // namespace k55
