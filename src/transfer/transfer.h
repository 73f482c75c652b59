// The transfers of both programmes, each one sequence of the lines: the whole
// pager (serial EEPROM and the three arrays) and the arrays alone, read, or
// written and read back. Each tells `observer` (none when null) of its size
// before it starts and of what it read.
#pragma once

#include <string>

#include "link/link.h"
#include "model/images.h"
#include "transfer/observer.h"

namespace k55 {

// reset_5001, ini_pin, the image into databufin, arrays 1 to 3 into the read
// side, release_pin.
void read_pager(Link& link, Images& img, CommandObserver* observer);
// reset_5001, ini_pin, databufout and the write arrays written, then read
// back into the read side, release_pin. True when everything read back as
// written.
bool write_and_verify(Link& link, Images& img, CommandObserver* observer);
// reset_5001, arrays 1 to 3 into the read side.
void read_arrays(Link& link, Images& img, CommandObserver* observer);
// reset_5001, the write arrays written, then read back into the read side.
// True when every cell read back as written.
bool write_arrays_and_verify(Link& link, Images& img, CommandObserver* observer);

// What shows that nothing answered a read of the whole pager (the EEPROM
// first), or empty when the read looks sound.
std::string nothing_answered(const Images& img);

}  // namespace k55
