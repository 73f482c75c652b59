// Pager numbers and the PCF5001 array cells that hold them: conversion, and
// the address rules with their encoding results.
#pragma once

#include <cstdint>

#include "codec/encode.h"
#include "model/images.h"
#include "model/record.h"

namespace k55 {

// Writes seven decimal digits from 18 address-field cells and 3 frame cells.
void dadp_pn(const uint8_t* datapn, const uint8_t* frame, char* disppn);
// Returns 1 and writes the cells, or 0 (nothing written) for a number outside
// the valid ranges.
uint8_t dpda_pn(const char* disppn, uint8_t* datapn, uint8_t* frame);
// 1 when the 18 address-field cells are equal.
uint8_t compadr(const uint8_t* adr1, const uint8_t* adr2);
// The address stage of the encoder: results 0 to 8 refuse, kEncoded passes.
uint8_t encode_addresses(const Record& rec, Images& img);

// Why the encoder refused a record, as the message line says it.
inline constexpr const char* kAddrRangeText =
    " Adr. input err! (Range: 0000008-2007663, 2007672-2045055, 2045064-2097143)";
inline constexpr const char* kSameAddrText = " Same address error!  Please re-enter the address.";
inline constexpr const char* kFramesText =
    " Frames of Adr 1 & 2 must be same!  Frames of Adr 3 & 4 must be same!";

enum class Refusal { AddrRange, SameAddr, Frames };
struct Refused {
  Refusal why;
  int address;  // the address at fault, 0 to 3
};
// What a refusing result (0 to 8) of the encoder means.
Refused refused(uint8_t code);
const char* refusal_text(Refusal why);

}  // namespace k55
