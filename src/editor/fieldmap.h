// The field map: where each (mode, submode, digit) stands on the screen.
#pragma once

#include <cstdint>

namespace k55 {

struct System;
struct Record;

struct Place {
  int col;
  int row;
};

// What the field of a (mode, submode) holds: a typed text, or a choice value
// with its text table and highest value. Exactly one of text and value is set.
struct Field {
  char* text = nullptr;
  uint8_t* value = nullptr;
  const char* const* texts = nullptr;
  uint8_t highest = 0;
};

inline constexpr int kLastMode = 34;
inline constexpr int kFirstPage2Mode = 10;

Place field_place(int mode, int submode, int digit);
// The field of mode 0 to 34; submode is the address or folder on page 1.
Field field_of(Record& rec, int mode, int submode);
void locate(System& sys);

}  // namespace k55
