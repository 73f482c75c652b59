// Encoding the record into the serial-EEPROM image and the write arrays.
#pragma once

#include <cstdint>

#include "model/images.h"
#include "model/record.h"

namespace k55 {

uint8_t c2_to_b8(const char* c);
uint8_t dpda_chanfreq(const char* c);
uint8_t dpda_modelnum(const char* c);
// Decimal value of 2 or 3 digit characters, each taken by its low four bits:
// a folder's length, the contrast base, the LCD hold time.
int16_t decimal_value(const char* digits, uint8_t count);
// The LCD hold time's three digits as its number (decimal_value).
int16_t dpda_lcdholdtime(const char* data3char, uint8_t digitno);
// The encoder's result when the record encodes; 0 to 8 refuse it.
inline constexpr uint8_t kEncoded = 9;

// Returns the encoding result: 0 to 8 refuse the record, kEncoded (9) is success.
uint8_t conv_databufout(Record& rec, Images& img);
// The write side of the record as every write and save builds it: the fixed
// cells of array 3 (deflt5001warray3), then conv_databufout; its result.
uint8_t encode_record(Record& rec, Images& img);

}  // namespace k55
