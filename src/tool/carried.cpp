/*
 * Lists the uninterpreted parts of a configuration's read side as named values, and formats values
 * in hexadecimal. The entries come in the same order with the same names for every image, so two
 * lists can be compared entry by entry.
 */
#include "tool/carried.h"

#include <cstdio>

namespace k55 {

namespace {

Carried bits(int byte, const Image& in, int high, int low) {
  // For bits 7-4 the mask is (1 << 4) - 1 = 0xF, so a byte of 0xA5 yields 0xA. One hexadecimal
  // digit holds a group of four bits at most.
  const uint32_t mask = (1u << (high - low + 1)) - 1;
  std::string name = "byte " + std::to_string(byte);
  name += high == low ? " bit " + std::to_string(high)
                      : " bits " + std::to_string(high) + "-" + std::to_string(low);
  return {name, (in[byte] >> low) & mask, 1};
}

Carried whole_byte(int byte, const Image& in, const char* what = nullptr) {
  std::string name = "byte " + std::to_string(byte);
  if (what != nullptr) name += std::string(" (") + what + ")";
  return {name, in[byte], 2};
}

}  // namespace

std::vector<Carried> carried_of(const Images& img) {
  const Image& in = img.databufin;
  std::vector<Carried> all = {whole_byte(26, in),
                              whole_byte(27, in),
                              bits(30, in, 7, 4),
                              whole_byte(31, in),
                              whole_byte(32, in),
                              bits(34, in, 4, 4),
                              bits(34, in, 7, 7),
                              bits(39, in, 2, 2),
                              bits(39, in, 6, 5),
                              bits(39, in, 7, 7),
                              whole_byte(112, in, "chihead"),
                              whole_byte(113, in, "enghead"),
                              whole_byte(114, in, "clrhead")};
  for (int b = 115; b <= 119; ++b) all.push_back(whole_byte(b, in));
  for (int c = 23; c <= 35; ++c)
    all.push_back({"array 3 cell " + std::to_string(c), img.rarray3[c], 2});
  return all;
}

// `digits` is a minimum: 5 with 2 digits gives "0x05", while a wider value is shown whole.
std::string hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

}  // namespace k55
