// Whether a write took, and whether a read found anything at all: each of
// the three arrays counts, not only the first.
#include "link/verified.h"

#include <gtest/gtest.h>

namespace k55 {
namespace {

Images all_ones() {
  Images img{};
  for (int n = 1; n <= 3; ++n) rarray(img, n).fill(1);
  return img;
}

TEST(Verified, AReadOfOnlyOnesLooksAtEveryArray) {
  EXPECT_TRUE(every_cell_reads_one(all_ones()));
  for (int n = 1; n <= 3; ++n) {
    for (int cell : {0, 37}) {
      Images img = all_ones();
      rarray(img, n)[cell] = 0;
      EXPECT_FALSE(every_cell_reads_one(img)) << "array " << n << " cell " << cell;
    }
  }
}

TEST(Verified, ADifferenceInAnyArrayOrByteFailsTheWrite) {
  Images same{};
  same.databufout[5] = same.databufin[5] = 0x5A;
  ASSERT_TRUE(everything_verified(same));
  for (int n = 1; n <= 3; ++n) {
    Images img = same;
    warray(img, n)[37] = 1;
    EXPECT_FALSE(arrays_verified(img)) << "array " << n;
    EXPECT_FALSE(everything_verified(img)) << "array " << n;
  }
  Images byte = same;
  byte.databufin[127] = 1;
  EXPECT_TRUE(arrays_verified(byte));
  EXPECT_FALSE(everything_verified(byte));
}

}  // namespace
}  // namespace k55
