// Code page 437, the PC's character set, to Unicode for the terminal.
#pragma once

#include <cstdint>

namespace k55 {

// The glyph that a PC shows for a character byte. The control range shows its
// symbols (0x18 an up arrow and so on); 0x00 shows blank.
char32_t cp437_to_unicode(uint8_t byte);

}  // namespace k55
