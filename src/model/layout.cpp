/*
 * Flattens one side of the memories into the file layout and spreads such bytes back over the read
 * side.
 */
#include "model/layout.h"

#include <algorithm>

namespace k55 {

namespace {

ConfigBytes side_bytes(const Image& image, const std::array<Cells Images::*, 3>& arrays,
                       const Images& img) {
  ConfigBytes bytes{};
  std::copy(image.begin(), image.end(), bytes.begin());
  // Array 1 lands at offset 128, array 2 at 166 and array 3 at 204, which ends at 242.
  for (int n = 1; n <= 3; ++n) {
    const Cells& cells = img.*arrays[n - 1];
    std::copy(cells.begin(), cells.end(), bytes.begin() + array_offset(n));
  }
  return bytes;
}

}  // namespace

ConfigBytes read_side_bytes(const Images& img) {
  return side_bytes(img.databufin, kReadArrays, img);
}

ConfigBytes write_side_bytes(const Images& img) {
  return side_bytes(img.databufout, kWriteArrays, img);
}

// The write side and the saved copies keep what they held.
void place_read_side(const ConfigBytes& bytes, Images& img) {
  std::copy_n(bytes.begin(), kImageBytes, img.databufin.begin());
  for (int n = 1; n <= 3; ++n)
    std::copy_n(bytes.begin() + array_offset(n), kArrayBytes, rarray(img, n).begin());
}

}  // namespace k55
