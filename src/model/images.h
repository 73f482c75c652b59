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

// Folder k (0 to 11) keeps its first and last call numbers in these bytes
// of the image.
constexpr int folder_first_byte(int k) {
  return 40 + 2 * k;
}
constexpr int folder_last_byte(int k) {
  return 41 + 2 * k;
}

// Array `arrayno` (1 to 3) of each side, by number; std::out_of_range for
// any other number.
inline constexpr std::array<Cells Images::*, 3> kReadArrays = {&Images::rarray1, &Images::rarray2,
                                                               &Images::rarray3};
inline constexpr std::array<Cells Images::*, 3> kWriteArrays = {&Images::warray1, &Images::warray2,
                                                                &Images::warray3};
inline Cells& rarray(Images& img, int arrayno) {
  return img.*kReadArrays.at(arrayno - 1);
}
inline const Cells& rarray(const Images& img, int arrayno) {
  return img.*kReadArrays.at(arrayno - 1);
}
inline Cells& warray(Images& img, int arrayno) {
  return img.*kWriteArrays.at(arrayno - 1);
}
inline const Cells& warray(const Images& img, int arrayno) {
  return img.*kWriteArrays.at(arrayno - 1);
}

// The write side as a copy of the read side: a file written as it stands.
inline void write_as_read(Images& img) {
  img.databufout = img.databufin;
  for (int n = 1; n <= 3; ++n) warray(img, n) = rarray(img, n);
}
// The read side as a copy of the write side: what a write that took reads back.
inline void read_as_written(Images& img) {
  img.databufin = img.databufout;
  for (int n = 1; n <= 3; ++n) rarray(img, n) = warray(img, n);
}

}  // namespace k55
