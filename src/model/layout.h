// The 242-byte layout of a configuration file, of the virtual pager's memory
// and of a backup: the image, then arrays 1, 2 and 3.
#pragma once

#include <array>
#include <cstdint>

#include "model/images.h"

namespace k55 {

inline constexpr int kImageBytes = 128;
inline constexpr int kArrayBytes = 38;
inline constexpr int kConfigBytes = kImageBytes + 3 * kArrayBytes;

// Where array `arrayno` (1 to 3) begins.
constexpr int array_offset(int arrayno) {
  return kImageBytes + (arrayno - 1) * kArrayBytes;
}

using ConfigBytes = std::array<uint8_t, kConfigBytes>;

// The read side (databufin, rarray1 to rarray3) in the layout.
ConfigBytes read_side_bytes(const Images& img);
// The write side (databufout, warray1 to warray3) in the layout.
ConfigBytes write_side_bytes(const Images& img);
// The read side from bytes in the layout.
void place_read_side(const ConfigBytes& bytes, Images& img);

}  // namespace k55
