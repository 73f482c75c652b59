// Whether a write took: the read side beside the write side.
#pragma once

#include "model/images.h"

namespace k55 {

// Every cell of arrays 1 to 3 read back as written.
bool arrays_verified(const Images& img);
// The image and the three arrays read back as written.
bool everything_verified(const Images& img);
// Every cell of the read side is 1, as an idle read-data line reads: such a
// read may have found nothing on the lines.
bool every_cell_reads_one(const Images& img);

}  // namespace k55
