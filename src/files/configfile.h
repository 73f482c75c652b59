// The 242-byte configuration file: the image, then arrays 1, 2 and 3.
#pragma once

#include <cstdint>

namespace k55 {

uint8_t fileexist(const char* fnamestartadr);
// mode is "wb" or "ab".
uint8_t savefile(const char* fnamestartadr, const uint8_t* startadr, const char* mode,
                 uint8_t howmany);
uint8_t loadfile(const char* fnamestartadr, uint8_t* startadr, int32_t offset, uint8_t howmany);

}  // namespace k55
