// Whether a write took: the read side beside the write side.
#pragma once

#include "model/images.h"

namespace k55 {

// Every cell of arrays 1 to 3 read back as written.
bool arrays_verified(const Images& img);
// The image and the three arrays read back as written.
bool everything_verified(const Images& img);
// Every byte of an EEPROM read is 0xFF, as an SDA line that nobody pulls low
// reads: such a read may have found nothing on the lines.
bool every_byte_reads_ff(const Image& image);
// Every cell of an array read is 1, as an idle read-data line reads.
bool every_cell_reads_one(const Cells& cells);
// The same for all three arrays of the read side.
bool every_cell_reads_one(const Images& img);

// What k55tool tells of such reads.
inline constexpr const char* kEepromSilent =
    "every EEPROM byte read as 0xFF: nothing answered on the serial-EEPROM lines";
inline constexpr const char* kDecoderSilent =
    "every array cell read as 1: nothing answered on the PCF5001 lines";

}  // namespace k55
