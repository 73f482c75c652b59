// Whether a write took: the read side beside the write side.
#pragma once

#include "model/images.h"

namespace k55 {

// Every cell of arrays 1 to 3 read back as written.
bool arrays_verified(const Images& img);
// The image and the three arrays read back as written.
bool everything_verified(const Images& img);

}  // namespace k55
