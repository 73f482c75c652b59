#include "codec/pagernum.h"

namespace k55 {

namespace {

constexpr int kFieldCells = 18;
constexpr int kFrameCells = 3;

// Cells hold 0 or 1; a damaged file can bring any byte, and such a cell
// counts by its low bit.
uint32_t cell_bit(uint8_t cell) {
  return cell & 1u;
}

// Value of seven digit characters, each by its low four bits.
uint32_t pn_value(const char* disppn) {
  uint32_t value = 0;
  for (int i = 0; i < 7; ++i) value = value * 10 + (static_cast<uint8_t>(disppn[i]) & 0x0Fu);
  return value;
}

bool pn_in_range(uint32_t value) {
  if (value <= 7) return false;
  if (value >= 2007664 && value <= 2007671) return false;
  if (value >= 2045056 && value <= 2045063) return false;
  return value < 2097144;
}

bool same_frame(const uint8_t* a, const uint8_t* b) {
  for (int j = 0; j < kFrameCells; ++j)
    if (a[j] != b[j]) return false;
  return true;
}

void copy_frame(uint8_t* destination, const uint8_t* source) {
  for (int j = 0; j < kFrameCells; ++j) destination[j] = source[j];
}

bool active(const Structaddr& a) {
  return a.pnenable != 0;
}

// When the two addresses of a pair disagree on the frame they share, the
// inactive one gives way. Returns false when both are active.
bool pair_frame_rule(const Structaddr& first, const Structaddr& second, uint8_t* frame,
                     const uint8_t* first_frame) {
  if (same_frame(frame, first_frame) || !active(first)) return true;
  if (active(second)) return false;
  copy_frame(frame, first_frame);
  return true;
}

bool same_active(const Structaddr& a, const uint8_t* adr_a, const Structaddr& b,
                 const uint8_t* adr_b) {
  return active(a) && active(b) && compadr(adr_a, adr_b) == 1;
}

}  // namespace

void dadp_pn(const uint8_t* datapn, const uint8_t* frame, char* disppn) {
  uint32_t value = 0;
  for (int i = 0; i < kFieldCells; ++i) value |= cell_bit(datapn[i]) << (20 - i);
  for (int j = 0; j < kFrameCells; ++j) value |= cell_bit(frame[j]) << j;
  for (int i = 0; i < 7; ++i) disppn[i] = 0;
  static constexpr uint32_t kPowers[6] = {1000000, 100000, 10000, 1000, 100, 10};
  for (int i = 0; i < 6; ++i) {
    uint8_t count = 0;
    while (value >= kPowers[i]) {
      value -= kPowers[i];
      ++count;
    }
    disppn[i] = static_cast<char>('0' + count);
  }
  disppn[6] = static_cast<char>('0' + value);
}

uint8_t dpda_pn(const char* disppn, uint8_t* datapn, uint8_t* frame) {
  uint32_t value = pn_value(disppn);
  if (!pn_in_range(value)) return 0;
  for (int j = 0; j < kFrameCells; ++j) frame[j] = static_cast<uint8_t>((value >> j) & 1u);
  const uint32_t field = value >> 3;
  for (int i = 0; i < kFieldCells; ++i)
    datapn[kFieldCells - 1 - i] = static_cast<uint8_t>((field >> i) & 1u);
  return 1;
}

uint8_t compadr(const uint8_t* adr1, const uint8_t* adr2) {
  for (int i = 0; i < kFieldCells; ++i)
    if (adr1[i] != adr2[i]) return 0;
  return 1;
}

uint8_t encode_addresses(const Record& rec, Images& img) {
  const Structaddr* a = rec.address;
  uint8_t* w1 = img.warray1.data();
  uint8_t* w2 = img.warray2.data();
  uint8_t* w3 = img.warray3.data();
  uint8_t tmpframeno[kFrameCells];

  if (!dpda_pn(a[0].pn, w1 + 1, w3)) return 0;
  copy_frame(tmpframeno, w3);
  if (!dpda_pn(a[1].pn, w1 + 20, w3)) return 1;
  if (!pair_frame_rule(a[0], a[1], w3, tmpframeno)) return 7;

  if (!dpda_pn(a[2].pn, w2 + 1, w3 + 3)) return 2;
  copy_frame(tmpframeno, w3 + 3);
  if (!dpda_pn(a[3].pn, w2 + 20, w3 + 3)) return 3;
  if (!pair_frame_rule(a[2], a[3], w3 + 3, tmpframeno)) return 8;

  if (same_active(a[0], w1 + 1, a[1], w1 + 20)) return 4;
  // Addresses of different pairs clash only when they are on the same frame.
  if (same_frame(w3, w3 + 3)) {
    if (same_active(a[0], w1 + 1, a[2], w2 + 1)) return 4;
    if (same_active(a[0], w1 + 1, a[3], w2 + 20)) return 4;
    if (same_active(a[1], w1 + 20, a[2], w2 + 1)) return 5;
    if (same_active(a[1], w1 + 20, a[3], w2 + 20)) return 5;
  }
  if (same_active(a[2], w2 + 1, a[3], w2 + 20)) return 6;
  return kEncoded;
}

// 0 to 3: the address out of range; 4 to 6: address 1 to 3 the same as a
// later one; 7 and 8: the frames of addresses 1 and 2, or 3 and 4, differ.
Refused refused(uint8_t code) {
  if (code <= 3) return {Refusal::AddrRange, code};
  if (code <= 6) return {Refusal::SameAddr, code - 4};
  return {Refusal::Frames, code == 7 ? 0 : 2};
}

const char* refusal_text(Refusal why) {
  switch (why) {
    case Refusal::AddrRange:
      return kAddrRangeText;
    case Refusal::SameAddr:
      return kSameAddrText;
    case Refusal::Frames:
      break;
  }
  return kFramesText;
}

}  // namespace k55
