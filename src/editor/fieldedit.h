// Applying one key to the field under the cursor.
#pragma once

#include <cstdint>

namespace k55 {

struct System;

void setconfig(System& sys);
void toggledata(uint8_t* data, uint8_t maxdata);
void ror_smoddig(uint8_t* smoddig, uint8_t maxlength, uint8_t leftright);
void inputdigit(System& sys, char* data, uint8_t* dig, int maxdigit);

}  // namespace k55
