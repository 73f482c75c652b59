// The pager's memories as the programme holds them: the serial-EEPROM image
// and the PCF5001 arrays, each with a read side, a write side and saved copies.
#pragma once

#include <array>
#include <cstdint>

namespace k55 {

using Image = std::array<uint8_t, 128>;  // byte 127 is the checksum
using Cells = std::array<uint8_t, 38>;   // one bit per cell, cell 0 first on the wire

struct Images {
  Image databufin{};      // read side: last read or loaded
  Image databufout{};     // write side: built by the encoder
  Image tempdatabufin{};  // saved copy of databufin
  Cells rarray1{}, rarray2{}, rarray3{};
  Cells warray1{}, warray2{}, warray3{};
  Cells tarray1{}, tarray2{}, tarray3{};
};

// Size of a configuration file and of the virtual pager's memory: the image
// followed by arrays 1, 2 and 3.
inline constexpr int kConfigBytes = 128 + 3 * 38;

}  // namespace k55
