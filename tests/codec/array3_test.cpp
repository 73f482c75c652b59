#include "codec/array3.h"

#include <gtest/gtest.h>

namespace k55 {
namespace {

TEST(Array3, FixedCells) {
  Images img{};
  img.warray3.fill(0x77);
  deflt5001warray3(img);
  for (int n = 0; n < 38; ++n) {
    uint8_t want = 0x77;
    if (n == 6 || n == 8 || n == 37) want = 1;
    for (int zero : {13, 14, 15, 16, 19, 21, 22, 24, 36})
      if (n == zero) want = 0;
    EXPECT_EQ(img.warray3[n], want) << "cell " << n;
  }

  // A read array 3 with the fixed values passes, the other cells and cell
  // 24 whatever they hold; any fixed cell off its value fails.
  Images read{};
  read.rarray3.fill(0xFF);
  for (int n : {13, 14, 15, 16, 19, 21, 22, 36}) read.rarray3[n] = 0;
  for (int n : {6, 8, 37}) read.rarray3[n] = 1;
  EXPECT_EQ(chk5001rarray3(read), 0);
  for (int n : {6, 8, 37, 13, 14, 15, 16, 19, 21, 22, 36}) {
    for (uint8_t wrong : {uint8_t(read.rarray3[n] ^ 1), uint8_t(2)}) {
      Images bad = read;
      bad.rarray3[n] = wrong;
      EXPECT_EQ(chk5001rarray3(bad), 1) << "cell " << n << " = " << int(wrong);
    }
  }
}

}  // namespace
}  // namespace k55
