// Terminal keys to BIOS key words: the US-layout scan codes of the printable
// characters and control bytes, and the escape sequences of the terminal keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace k55 {

// The word a PC keyboard gives for an ASCII byte (0x01 to 0x7E, Ctrl+letter
// included); 0 for a byte no key gives.
uint16_t ascii_key_word(uint8_t ch);
// The word for Alt+letter: the letter's scan code, character byte 0.
uint16_t alt_key_word(uint8_t ch);

}  // namespace k55
