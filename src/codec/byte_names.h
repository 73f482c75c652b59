// Which setting each byte of the serial-EEPROM image and each cell of the
// PCF5001 arrays holds, by the labels of the configuration screens, so that a
// difference between two memories can be told in the operator's terms. The
// labels and places are the table of settings'.
#pragma once

#include <cstdint>
#include <string>

#include "model/images.h"

namespace k55 {

// Every setting that image byte 0 to 127 holds, joined by ", ".
std::string setting_of_byte(int byte);
// Only the settings whose bits lie in `mask`.
std::string setting_of_bits(int byte, uint8_t mask);
// The setting that cell 0 to 37 of array 1 to 3 holds.
std::string setting_of_cell(int array, int cell);

// The words for the two sides of a difference: what went out and what came
// back of a write, or a file's content beside the pager's, which a
// comparison neither wrote nor read back.
struct Sides {
  const char* out;
  const char* in;
};
inline constexpr Sides kWriteSides{"wrote", "read"};
inline constexpr Sides kCompareSides{"the file holds", "the pager holds"};

// "Alert time (EEPROM byte 28): wrote 0x86, read 0xFF": the settings named
// are those of the bits that differ.
std::string describe_byte_difference(int byte, uint8_t wrote, uint8_t read,
                                     Sides sides = kWriteSides);
// "Baud rate (array 3 cell 7): wrote 1, read 0".
std::string describe_cell_difference(int array, int cell, uint8_t wrote, uint8_t read,
                                     Sides sides = kWriteSides);
// The first difference between the write side and the read side, in the
// order a verification compares them (image, then arrays 1 to 3); empty when
// they agree.
std::string describe_difference(const Images& img, Sides sides = kWriteSides);

}  // namespace k55
