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
  return verifybuf(img.databufin, img.databufout) == 1 && arrays_verified(img);
}

bool every_cell_reads_one(const Images& img) {
  for (int n = 1; n <= 3; ++n)
    for (const uint8_t cell : rarray(img, n))
      if (cell != 1) return false;
  return true;
}

}  // namespace k55
