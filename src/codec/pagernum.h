// Pager numbers and the PCF5001 array cells that hold them: conversion, the
// address rules with their encoding results, and the fixed cells of array 3.
#pragma once

#include <array>
#include <cstdint>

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
// The encoder's result when the record encodes; 0 to 8 refuse it.
inline constexpr uint8_t kEncoded = 9;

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

// A cell of array 3 that always holds the same value.
struct FixedCell {
  int cell;
  uint8_t value;
};
inline constexpr std::array<FixedCell, 11> kFixedCells3 = {{{6, 1},
                                                            {8, 1},
                                                            {13, 0},
                                                            {14, 0},
                                                            {15, 0},
                                                            {16, 0},
                                                            {19, 0},
                                                            {21, 0},
                                                            {22, 0},
                                                            {36, 0},
                                                            {37, 1}}};
// The value of a fixed cell of array 3, or -1 for a cell that is not fixed.
int fixed_cell3(int cell);

// Sets the fixed cells of warray3, and cell 24 to 0.
void deflt5001warray3(Images& img);
// 0 when the fixed cells of rarray3 are in order, 1 otherwise.
uint8_t chk5001rarray3(const Images& img);

}  // namespace k55
