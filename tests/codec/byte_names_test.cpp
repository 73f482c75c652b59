// Naming the setting each byte and cell holds.
#include "codec/byte_names.h"

#include <gtest/gtest.h>

namespace k55 {
namespace {

// The cases sit mostly at the borders of each range, where an offset wrong by one would show.
// Folder k has its call numbers at 40 + 2k and 41 + 2k and its title from 64 + 4k, so folder 11
// ends at 63 and 111. A byte shared by several settings lists them from the lowest bits up.
TEST(ByteNames, EveryByteNamesWhatTheImageKeepsThere) {
  struct Case {
    int byte;
    const char* setting;
  };
  const Case cases[] = {
      {0, "Hello message"},
      {13, "Hello message"},
      {14, "Message tone A"},
      {17, "Message tone B"},
      {21, "Message tone D"},
      {22, "Power on tone"},
      {25, "Low cell tone"},
      {26, "not interpreted"},
      {28, "Alert time, Msg. display time, Urgent call type, Chi. decode method"},
      {29, "LCD hold time"},
      {33, "LCD contrast base"},
      {36,
       "Address 2 Disp. type A, Address 2 Disp. type B, Address 2 Disp. type C, "
       "Address 2 Disp. type D"},
      {40, "Pub. folder 0 first call number"},
      {63, "Pub. folder 11 last call number"},
      {64, "Pub. folder 0 Title"},
      {111, "Pub. folder 11 Title"},
      {115, "not interpreted"},
      {120, "Channel frequency"},
      {126, "Model number"},
      {127, "Checksum"},
  };
  for (const Case& c : cases) EXPECT_EQ(setting_of_byte(c.byte), c.setting) << c.byte;
}

// The second argument is a mask. 0x09 selects bits 0 and 3 of byte 34 and so names two settings,
// while a bit without a setting gives the same text as an unused byte.
TEST(ByteNames, BitsNameOnlyTheirOwnSettings) {
  EXPECT_EQ(setting_of_bits(30, 0x04), "Address 3 Message type");
  EXPECT_EQ(setting_of_bits(30, 0x10), "not interpreted");
  EXPECT_EQ(setting_of_bits(34, 0x20), "Date format");
  EXPECT_EQ(setting_of_bits(34, 0x09), "Character ROM type, Low cell delay");
  EXPECT_EQ(setting_of_bits(39, 0x02), "Repeat call check");
  EXPECT_EQ(setting_of_bits(39, 0x40), "not interpreted");
  EXPECT_EQ(setting_of_bits(28, 0x40), "Urgent call type");
}

// Arrays 1 and 2 hold two addresses each, in blocks of 19 cells: the active flag at cell 0 or 19,
// then 18 cells of the number.
TEST(ByteNames, CellsNameTheAddressOrOption) {
  struct Case {
    int array;
    int cell;
    const char* setting;
  };
  const Case cases[] = {
      {1, 0, "Address 1 Active"},
      {1, 1, "Address 1 PN"},
      {1, 18, "Address 1 PN"},
      {1, 19, "Address 2 Active"},
      {1, 37, "Address 2 PN"},
      {2, 0, "Address 3 Active"},
      {2, 20, "Address 4 PN"},
      {3, 2, "PN frame of addresses 1 and 2"},
      {3, 3, "PN frame of addresses 3 and 4"},
      {3, 7, "Baud rate"},
      {3, 10, "Receive time"},
      {3, 20, "Sync. delay"},
      {3, 18, "Call end"},
      {3, 6, "fixed cell (1)"},
      {3, 36, "fixed cell (0)"},
      {3, 24, "not interpreted"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(setting_of_cell(c.array, c.cell), c.setting) << c.array << " " << c.cell;
}

// Each step adds a difference that comes earlier in the order and leaves the later ones in place,
// so the text must switch to the new one. Image bytes come before the arrays, and array 2 before
// array 3.
TEST(ByteNames, DescribesTheFirstDifferenceInVerificationOrder) {
  Images img;
  EXPECT_EQ(describe_difference(img), "");
  img.warray3[7] = 1;
  EXPECT_EQ(describe_difference(img), "Baud rate (array 3 cell 7): wrote 1, read 0");
  img.rarray2[5] = 1;
  EXPECT_EQ(describe_difference(img), "Address 3 PN (array 2 cell 5): wrote 0, read 1");
  // 0x86 and 0x87 differ in bit 0 only, so just one of the four settings in byte 28 is named.
  img.databufout[28] = 0x86;
  img.databufin[28] = 0x87;
  EXPECT_EQ(describe_difference(img), "Alert time (EEPROM byte 28): wrote 0x86, read 0x87");
  img.databufout[16] = 0xCF;
  img.databufin[16] = 0xCE;
  EXPECT_EQ(describe_difference(img), "Message tone B (EEPROM byte 16): wrote 0xCF, read 0xCE");
}

}  // namespace
}  // namespace k55
