// BIOS key words that the handlers compare as whole words.
#pragma once

#include <cstdint>

namespace k55::key {

inline constexpr uint16_t F1 = 0x3B00;
inline constexpr uint16_t F2 = 0x3C00;
inline constexpr uint16_t F3 = 0x3D00;
inline constexpr uint16_t F4 = 0x3E00;
inline constexpr uint16_t Esc = 0x011B;
inline constexpr uint16_t Up = 0x4800;
inline constexpr uint16_t Down = 0x5000;
inline constexpr uint16_t Left = 0x4B00;
inline constexpr uint16_t Right = 0x4D00;
inline constexpr uint16_t PgUp = 0x4900;
inline constexpr uint16_t PgDn = 0x5100;
inline constexpr uint16_t Space = 0x3920;
inline constexpr uint16_t FullStop = 0x342E;
inline constexpr uint16_t Enter = 0x1C0D;
inline constexpr uint16_t Backspace = 0x0E08;
inline constexpr uint16_t Tab = 0x0F09;
inline constexpr uint16_t Y = 0x1559;
inline constexpr uint16_t One = 0x0231;
inline constexpr uint16_t Zero = 0x0B30;
inline constexpr uint16_t PadOne = 0x4F31;
inline constexpr uint16_t PadZero = 0x5230;

}  // namespace k55::key

namespace k55 {

// Case folding of both key loops: a lower-case character byte takes 0x20 off the whole word.
inline uint16_t fold_case(uint16_t word) {
  const uint8_t ch = word & 0xFF;
  return ch >= 0x61 && ch <= 0x7A ? static_cast<uint16_t>(word - 0x20) : word;
}

}  // namespace k55
