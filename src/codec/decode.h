// Decoding the serial-EEPROM image and the read arrays into the record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/images.h"
#include "model/record.h"

namespace k55 {

// horl 'H' takes the high nibble, anything else the low one.
char b4_to_c1(const uint8_t* data4bit, uint8_t horl);
char dadp_chanfreq(const uint8_t* data4bit, uint8_t horl);
char dadp_modelnum(const uint8_t* data4bit, uint8_t horl);
void dadp_lcdholdtime(Record& rec, uint8_t datanum);
void dadp_lcdcontbase(Record& rec, uint8_t datanum);
void dadp_pboxlength(Record& rec, uint8_t datanum, uint8_t submode_no);
uint8_t checksum126(const Image& image);
void mov128(Image& destination, const Image& source);
void conv_databufin(Record& rec, const Images& img);

// A pager number of an active address, as the read arrays hold it.
struct PagerNumber {
  int address;     // 0 to 3
  std::string pn;  // seven digits
};
// The active addresses of the read side, address 0 first; none when every
// enable cell reads 1 (a PCF5001 that did not answer).
std::vector<PagerNumber> active_numbers(const Images& img);
// The same of the write side: the numbers a write sends.
std::vector<PagerNumber> written_numbers(const Images& img);

}  // namespace k55
