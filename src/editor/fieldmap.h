// The field map: where each (mode, submode, digit) stands on the screen.
#pragma once

#include <cstdint>

#include "model/mode.h"
#include "model/settings.h"

namespace k55 {

struct System;
struct Record;

struct Place {
  int col;
  int row;
};

// What the field of a (mode, submode) holds, from its setting: a typed text
// of `width` characters of `chars`, or a choice value with its text table
// and highest value. Exactly one of text and value is set.
struct Field {
  char* text = nullptr;
  int width = 0;
  Chars chars = Chars::decimal;
  uint8_t* value = nullptr;
  const char* const* texts = nullptr;
  uint8_t highest = 0;
};

Place field_place(Mode mode, int submode, int digit);
// The field of a mode; submode is the address or folder on page 1.
Field field_of(Record& rec, Mode mode, int submode);
void locate(System& sys);

}  // namespace k55
