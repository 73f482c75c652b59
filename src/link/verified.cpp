/*
 * Judges a write by comparing the read side with the write side, spots reads that look like idle
 * lines, and counts what differs for the operator.
 */
#include "link/verified.h"

#include "link/at24c01.h"
#include "link/pcf5001.h"

namespace k55 {

bool arrays_verified(const Images& img) {
  for (int n = 1; n <= 3; ++n)
    if (cmp38(rarray(img, n), warray(img, n)) != 1) return false;
  return true;
}

bool everything_verified(const Images& img) {
  // The arrays are compared only once the image has matched.
  return verifybuf(img.databufin, img.databufout) == 1 && arrays_verified(img);
}

bool every_byte_reads_ff(const Image& image) {
  for (const uint8_t byte : image)
    if (byte != 0xFF) return false;
  return true;
}

bool every_cell_reads_one(const Cells& cells) {
  for (const uint8_t cell : cells)
    if (cell != 1) return false;
  return true;
}

bool every_cell_reads_one(const Images& img) {
  for (int n = 1; n <= 3; ++n)
    if (!every_cell_reads_one(rarray(img, n))) return false;
  return true;
}

Differing count_differences(const Images& img) {
  Differing d;
  // Each comparison adds 0 or 1, so the sum is the number of unequal bytes.
  for (size_t i = 0; i < img.databufin.size(); ++i)
    d.bytes += img.databufin[i] != img.databufout[i];
  for (int n = 1; n <= 3; ++n) {
    for (size_t c = 0; c < rarray(img, n).size(); ++c)
      d.cells += rarray(img, n)[c] != warray(img, n)[c];
  }
  return d;
}

namespace {

std::string plural(int n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

// With bytes 1 and cells 3 this gives "1 byte, 3 cells differ"; a count of 0 takes the plural too.
std::string differing_text(const Differing& d) {
  return plural(d.bytes, "byte") + ", " + plural(d.cells, "cell") + " differ";
}

}  // namespace k55
