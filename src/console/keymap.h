// Terminal keys to BIOS key words: the US-layout scan codes of the printable
// characters and control bytes, and the escape sequences of the terminal keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace k55 {

// The word a PC keyboard gives for an ASCII byte (0x01 to 0x7E, Ctrl+letter
// included; 0x7F, which terminals send for Backspace, gives Backspace); 0 for
// a byte no key gives.
uint16_t ascii_key_word(uint8_t ch);
// The word for Alt+letter: the letter's scan code, character byte 0. Alt with
// another printable key likewise, the digit row with its own codes 0x78 to
// 0x83; 0 for a byte no key gives.
uint16_t alt_key_word(uint8_t ch);
// The word of a terminal key's escape sequence in the plain form that the key
// decoder reduces it to: "ESC [ n ~" with the key number only, "ESC [ x" and
// "ESC O x" with the final byte only (modifiers dropped), "ESC [ [ x" as the
// Linux console sends it. Nothing for a sequence no key of ours sends.
std::optional<uint16_t> sequence_key_word(std::string_view seq);

}  // namespace k55
