/*
 * Checks how a seven-digit number is split into 18 field cells and three frame cells, how the
 * cells become digits again, and how encode_addresses applies the split to a record's four
 * addresses. The field is the number divided by 8 and the frame is the remainder. Addresses 1 and
 * 2 share one set of frame cells, as do 3 and 4, which is why a pair with different frames is
 * refused when both are active. The address stage tests rely on the same split that the conversion
 * tests establish first.
 */
#include "codec/pagernum.h"

#include <gtest/gtest.h>

#include <cstring>

#include "codec_support.h"

namespace k55 {
namespace {

using codec_test::Gen;
using codec_test::pn_valid;
using codec_test::set;
using codec_test::seven_digits;
using codec_test::text;

// The 18 cells of an address field, most significant bit first.
std::array<uint8_t, 18> field_cells(uint32_t field) {
  std::array<uint8_t, 18> cells{};
  // Cell 0 takes bit 17 and cell 17 takes bit 0; higher bits are dropped.
  for (int i = 0; i < 18; ++i) cells[i] = (field >> (17 - i)) & 1;
  return cells;
}

TEST(PagerNumber, EncodesOnlyTheValidRanges) {
  struct Case {
    const char* pn;
    bool accepted;
  };
  // The refused blocks below 2097152 are eight numbers wide, one field value with all its frames:
  // 0 to 7 is field 0, 2007664 to 2007671 is field 250958, and 2097144 to 2097151 is field 262143,
  // all ones. Larger numbers no longer fit in 18 + 3 bits.
  const Case cases[] = {
      {"0000000", false}, {"0000007", false}, {"0000008", true},  {"2007663", true},
      {"2007664", false}, {"2007671", false}, {"2007672", true},  {"2045055", true},
      {"2045056", false}, {"2045063", false}, {"2045064", true},  {"2097143", true},
      {"2097144", false}, {"2097151", false}, {"9999999", false}, {"1234567", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pn);
    std::array<uint8_t, 18> field;
    // 0xAA is neither 0 nor 1, so it shows both a cell written despite a refusal and a cell missed
    // on success.
    field.fill(0xAA);
    uint8_t frame[3] = {0xAA, 0xAA, 0xAA};
    ASSERT_EQ(dpda_pn(c.pn, field.data(), frame), c.accepted ? 1 : 0);
    if (!c.accepted) {
      for (uint8_t cell : field) EXPECT_EQ(cell, 0xAA);
      for (uint8_t cell : frame) EXPECT_EQ(cell, 0xAA);
      continue;
    }
    const uint32_t value = static_cast<uint32_t>(std::atoi(c.pn));
    EXPECT_EQ(field, field_cells(value >> 3));
    // Frame cells run least significant bit first, the opposite of the field cells.
    for (int j = 0; j < 3; ++j) EXPECT_EQ(frame[j], (value >> j) & 1) << "frame cell " << j;
  }
}

TEST(PagerNumber, KnownCells) {
  std::array<uint8_t, 18> field{};
  uint8_t frame[3];
  ASSERT_EQ(dpda_pn("0000008", field.data(), frame), 1);
  std::array<uint8_t, 18> only_last{};
  only_last[17] = 1;
  EXPECT_EQ(field, only_last);
  EXPECT_EQ(frame[0] | frame[1] | frame[2], 0);

  ASSERT_EQ(dpda_pn("1234567", field.data(), frame), 1);
  // 1234567 = 154320 * 8 + 7, so the three frame cells are all 1.
  EXPECT_EQ(field, field_cells(154320));
  EXPECT_EQ(frame[0] & frame[1] & frame[2], 1);
  char pn[8];
  std::memset(pn, 'x', sizeof pn);
  dadp_pn(field.data(), frame, pn);
  EXPECT_EQ(std::string(pn, 7), "1234567");
  EXPECT_EQ(pn[7], 'x') << "the terminating byte is the record's";
}

// Decoding has no range check: it also yields numbers that dpda_pn refuses, such as 0000000 and
// 2097151. Field cells of 3 with frame cells of 0 give 262143 * 8 = 2097144.
TEST(PagerNumber, DecodesAnyCells) {
  struct Case {
    uint8_t field_cell;
    uint8_t frame_cell;
    const char* pn;
  };
  // Cells other than 0 and 1 count by their low bit.
  const Case cases[] = {
      {0, 0, "0000000"}, {1, 1, "2097151"}, {0xFF, 0xFF, "2097151"},
      {2, 2, "0000000"}, {3, 0, "2097144"}, {0, 1, "0000007"},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 18> field;
    field.fill(c.field_cell);
    const uint8_t frame[3] = {c.frame_cell, c.frame_cell, c.frame_cell};
    char pn[8] = {};
    dadp_pn(field.data(), frame, pn);
    EXPECT_EQ(std::string(pn, 7), c.pn) << int(c.field_cell) << "/" << int(c.frame_cell);
  }
}

TEST(PagerNumber, RoundTripsAndRejectsOverManyNumbers) {
  Gen gen(1);
  for (int n = 0; n < 4000; ++n) {
    // Half near a border of the ranges, half anywhere up to 7 digits.
    static constexpr int kBorders[] = {8, 2007664, 2007672, 2045056, 2045064, 2097144};
    // Nine to either side spans a whole refused block and its neighbours: around 2007664 the draw
    // covers 2007655 to 2007673.
    const uint32_t value = n % 2 ? static_cast<uint32_t>(kBorders[gen.num(0, 5)] + gen.num(-9, 9))
                                 : static_cast<uint32_t>(gen.num(0, 9999999));
    const std::string pn = seven_digits(value);
    SCOPED_TRACE(pn);
    uint8_t field[18];
    uint8_t frame[3];
    ASSERT_EQ(dpda_pn(pn.c_str(), field, frame), pn_valid(value) ? 1 : 0);
    // A refused number leaves field and frame unwritten, and here they are uninitialised, so they
    // must not be decoded.
    if (!pn_valid(value)) continue;
    char back[8] = {};
    dadp_pn(field, frame, back);
    EXPECT_EQ(std::string(back, 7), pn);
  }
}

// The result is 1 for equal fields and 0 otherwise. The first, a middle and the last cell are each
// enough to break equality, while cell 18 is not looked at.
TEST(PagerNumber, CompadrComparesTheEighteenFieldCells) {
  uint8_t a[19] = {};
  uint8_t b[19] = {};
  EXPECT_EQ(compadr(a, b), 1);
  b[18] = 1;  // past the field
  EXPECT_EQ(compadr(a, b), 1);
  for (int i : {0, 9, 17}) {
    uint8_t c[19] = {};
    c[i] = 1;
    EXPECT_EQ(compadr(a, c), 0) << "cell " << i;
  }
}

// The address stage, from records with four numbers and enable flags.
struct Addresses {
  const char* pn[4];
  uint8_t enable[4];
  uint8_t result;
};

// Takes only the numbers and enable flags; c.result is the expectation that the calling test
// compares.
Record with_addresses(const Addresses& c) {
  Record rec{};
  initram(rec);
  for (int k = 0; k < 4; ++k) {
    set(rec.address[k].pn, c.pn[k]);
    rec.address[k].pnenable = c.enable[k];
  }
  return rec;
}

// Results 0 to 3 give the index of an address out of range, 7 and 8 the pair whose frames differ,
// 4 to 6 the earlier address of a duplicate, and 9 is success. Frame and duplicate rules apply
// only between active addresses. A duplicate needs the same field and the same frame: 2004000 and
// 2004001 share field 250500 but have frames 0 and 1.
TEST(AddressStage, ResultsInTheirOrder) {
  const Addresses cases[] = {
      {{"2004000", "2004008", "2004016", "2004024"}, {1, 1, 1, 1}, 9},
      // Range, address by address, before every other rule.
      {{"0000007", "0000007", "0000007", "0000007"}, {1, 1, 1, 1}, 0},
      {{"2004000", "2097144", "0000000", "0000000"}, {1, 1, 1, 1}, 1},
      {{"2004000", "2004008", "2007664", "0000000"}, {1, 1, 1, 1}, 2},
      {{"2004000", "2004008", "2004016", "9999999"}, {1, 1, 1, 1}, 3},
      // Range comes first even for an inactive address.
      {{"2004000", "2004008", "2004016", "0000000"}, {1, 1, 1, 0}, 3},
      // Frames of a pair.
      {{"0000016", "0000017", "2004016", "2004024"}, {1, 1, 1, 1}, 7},
      {{"0000016", "0000017", "2004016", "2004024"}, {1, 0, 1, 1}, 9},
      {{"0000016", "0000017", "2004016", "2004024"}, {0, 1, 1, 1}, 9},
      {{"0000016", "0000017", "2004016", "2004024"}, {0, 0, 1, 1}, 9},
      {{"2004000", "2004008", "0000016", "0000017"}, {1, 1, 1, 1}, 8},
      {{"2004000", "2004008", "0000016", "0000017"}, {1, 1, 0, 1}, 9},
      // A frame error of the first pair is found before the second pair's range.
      {{"0000016", "0000017", "0000000", "0000000"}, {1, 1, 1, 1}, 7},
      // Duplicates.
      {{"2004000", "2004000", "2004016", "2004024"}, {1, 1, 1, 1}, 4},
      {{"2004000", "2004000", "2004016", "2004024"}, {1, 0, 1, 1}, 9},
      {{"2004000", "2004008", "2004000", "2004024"}, {1, 0, 1, 0}, 4},
      {{"2004000", "2004008", "2004000", "2004024"}, {1, 0, 0, 0}, 9},
      {{"2004000", "2004008", "2004016", "2004000"}, {1, 1, 1, 1}, 4},
      {{"2004000", "2004008", "2004008", "2004024"}, {1, 1, 1, 1}, 5},
      {{"2004000", "2004008", "2004016", "2004008"}, {1, 1, 1, 1}, 5},
      {{"2004000", "2004008", "2004016", "2004008"}, {1, 1, 1, 0}, 9},
      {{"2004000", "2004008", "2004016", "2004016"}, {1, 1, 1, 1}, 6},
      {{"2004000", "2004008", "2004016", "2004016"}, {1, 1, 0, 1}, 9},
      // Equal fields on different frames are different addresses.
      {{"2004000", "2004008", "2004001", "2004009"}, {1, 1, 1, 1}, 9},
      {{"2004000", "2004008", "2004001", "2004001"}, {1, 1, 1, 1}, 6},
      // Several faults: the first in order wins.
      {{"2004000", "2004000", "2004016", "2004016"}, {1, 1, 1, 1}, 4},
      {{"2004000", "2004008", "2004008", "2004008"}, {1, 1, 1, 1}, 5},
  };
  for (const Addresses& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.pn[0] << " " << c.pn[1] << " " << c.pn[2] << " " << c.pn[3] << " enable "
                 << int(c.enable[0]) << int(c.enable[1]) << int(c.enable[2]) << int(c.enable[3]));
    const Record rec = with_addresses(c);
    Images img{};
    EXPECT_EQ(encode_addresses(rec, img), c.result);
  }
}

// A pair stores one frame, so an inactive address may differ and gives way to the active one. With
// both inactive, the second address's frame is stored, as the last case shows.
TEST(AddressStage, InactiveMemberYieldsItsFrame) {
  struct Case {
    uint8_t enable1, enable2;
    uint8_t frame;
  };
  // 0000016 is frame 0, 0000017 frame 1.
  const Case cases[] = {{1, 0, 0}, {0, 1, 1}, {0, 0, 1}};
  for (const Case& c : cases) {
    Record rec = with_addresses(
        {{"0000016", "0000017", "0000024", "0000035"}, {c.enable1, c.enable2, 0, 1}, 9});
    Images img{};
    ASSERT_EQ(encode_addresses(rec, img), 9);
    EXPECT_EQ(img.warray3[0], c.frame);
    EXPECT_EQ(img.warray3[1], 0);
    EXPECT_EQ(img.warray3[2], 0);
    // Second pair: address 3 (frame 0) inactive, address 4 (frame 3) keeps its own.
    EXPECT_EQ(img.warray3[3], 1);
    // 0000035 is 4 * 8 + 3, and frame 3 with its lowest bit first is 1, 1, 0.
    EXPECT_EQ(img.warray3[4], 1);
    EXPECT_EQ(img.warray3[5], 0);
  }
}

TEST(AddressStage, FailureKeepsTheCellsOfEarlierSteps) {
  // Address 3 invalid: addresses 1 and 2 are written, array 2 is not.
  Record rec = with_addresses({{"1234567", "1234559", "2007664", "2004024"}, {1, 1, 1, 1}, 2});
  Images img{};
  img.warray2.fill(0x55);
  img.warray3.fill(0x55);
  ASSERT_EQ(encode_addresses(rec, img), 2);
  // Both numbers have frame 7, so the first pair passes before address 3 is refused. Their fields
  // are 154320 and 154319, stored from cells 1 and 20.
  const auto a1 = field_cells(1234567 >> 3);
  const auto a2 = field_cells(1234559 >> 3);
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(img.warray1[1 + i], a1[i]) << i;
    EXPECT_EQ(img.warray1[20 + i], a2[i]) << i;
  }
  for (int j = 0; j < 3; ++j) EXPECT_EQ(img.warray3[j], 1) << "frame 7";
  // Cells 3 to 5 would take the second pair's frame; the refusal comes before they are written.
  for (int n = 3; n < 38; ++n) EXPECT_EQ(img.warray3[n], 0x55) << n;
  for (uint8_t cell : img.warray2) EXPECT_EQ(cell, 0x55);
  EXPECT_EQ(img.databufout, Image{});
  EXPECT_EQ(text(rec.address[2].pn), "2007664");
}

}  // namespace
}  // namespace k55
