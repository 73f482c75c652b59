/*
 * Checks how a read image and its cell arrays turn into a record, first through the helpers for
 * nibbles, decimal digits, checksum and copying, then through conv_databufin as a whole. Most of
 * the whole-record tests build an image with a few chosen bytes or cells and decode it into a
 * record prefilled with 0x5A, the letter Z. A field that still shows Z was not written, which is
 * how the tests tell a decoded zero from an untouched byte.
 */
#include "codec/decode.h"

#include <gtest/gtest.h>

#include <cstring>

#include "codec_support.h"

namespace k55 {
namespace {

using codec_test::text;

// A record of marker bytes, so that what decoding leaves alone shows.
Record marked() {
  Record rec;
  std::memset(&rec, 0x5A, sizeof rec);
  return rec;
}

// Decodes into a marked record rather than an empty one, so each call starts from the same known
// contents.
Record decoded(const Images& img) {
  Record rec = marked();
  conv_databufin(rec, img);
  return rec;
}

// The other bytes stay 0, so a nonzero option can come only from the byte under test.
Images with_byte(int offset, uint8_t value) {
  Images img{};
  img.databufin[offset] = value;
  return img;
}

// The other half of each byte holds 9 or 0xA, so reading the wrong half shows up for nearly every
// value. In the channel code 10 to 13 and 15 give a space and 14 the decimal point; in the model
// code only 15 gives a space.
TEST(Nibbles, EveryValueInEveryCode) {
  const char* hex = "0123456789ABCDEF";
  const char* channel = "0123456789    . ";
  const char* model = "0123456789ABCDE ";
  for (int n = 0; n < 16; ++n) {
    const uint8_t high = static_cast<uint8_t>(n << 4 | 0x09);
    const uint8_t low = static_cast<uint8_t>(0xA0 | n);
    SCOPED_TRACE(n);
    EXPECT_EQ(b4_to_c1(&high, 'H'), hex[n]);
    EXPECT_EQ(b4_to_c1(&low, 'L'), hex[n]);
    EXPECT_EQ(b4_to_c1(&low, 0), hex[n]) << "anything but 'H' selects the low nibble";
    EXPECT_EQ(dadp_chanfreq(&high, 'H'), channel[n]);
    EXPECT_EQ(dadp_chanfreq(&low, 'L'), channel[n]);
    EXPECT_EQ(dadp_modelnum(&high, 'H'), model[n]);
    EXPECT_EQ(dadp_modelnum(&low, 'L'), model[n]);
  }
}

// The OR explains the odd two-digit texts. 159 has 15 tens, and 15 OR 0x30 is 0x3F, a question
// mark. 160 has 16 tens, whose bit is already set in 0x30, so the character falls back to 0; 255
// has 25 tens, which gives 9.
TEST(DecimalText, DigitsByRepeatedSubtraction) {
  struct Case {
    uint8_t value;
    const char* three;
    const char* two;
  };
  // Two digits keep a tens count above 9: the character is count OR 0x30.
  const Case cases[] = {
      {0, "000", "00"},   {7, "007", "07"},   {43, "043", "43"},
      {99, "099", "99"},  {100, "100", ":0"}, {159, "159", "?9"},
      {160, "160", "00"}, {200, "200", "40"}, {255, "255", "95"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.value));
    Record rec = marked();
    dadp_lcdholdtime(rec, c.value);
    dadp_lcdcontbase(rec, c.value);
    // The folder is chosen by its index, so folder 10 must keep its marker letters.
    dadp_pboxlength(rec, c.value, 11);
    EXPECT_EQ(text(rec.lcdholdtime), c.three);
    EXPECT_EQ(text(rec.lcdcontbase), c.two);
    EXPECT_EQ(text(rec.pubbox[11].length), c.two);
    EXPECT_EQ(text(rec.pubbox[10].length), "ZZ");
    // Only the digits: the terminating bytes are the record's.
    EXPECT_EQ(rec.lcdholdtime[3], 0x5A);
    EXPECT_EQ(rec.lcdcontbase[2], 0x5A);
    EXPECT_EQ(rec.pubbox[11].length[2], 0x5A);
  }
}

// The sum is kept to its low byte before the complement. 127 bytes of 0xFF add up to 32385 =
// 0x7E81, and the complement of 0x81 is 0x7E. The 126 in the name is the index of the last byte
// summed, not the count.
TEST(Checksum, ComplementOfTheSumOfTheFirst127Bytes) {
  Image image{};
  EXPECT_EQ(checksum126(image), 0xFF);
  image.fill(0xFF);
  EXPECT_EQ(checksum126(image), 0x7E);
  image[127] = 0x00;
  EXPECT_EQ(checksum126(image), 0x7E) << "byte 127 is not summed";
  Image counting{};
  for (int i = 0; i < 128; ++i) counting[i] = static_cast<uint8_t>(i);
  // 0 + 1 + ... + 126 = 8001 = 0x1F41.
  EXPECT_EQ(checksum126(counting), static_cast<uint8_t>(~0x41));
}

// The destination comes first. The source bytes run from 0x80 to 0xFF, so none equals the zeroed
// destination and a skipped byte would show.
TEST(Mov128, CopiesAllBytes) {
  Image source;
  for (int i = 0; i < 128; ++i) source[i] = static_cast<uint8_t>(0x80 + i);
  Image destination{};
  mov128(destination, source);
  EXPECT_EQ(destination, source);
}

TEST(Decode, HexTexts) {
  Images img{};
  const uint8_t head[] = {0x12, 0xAB, 0xF0, 0x0F};
  std::memcpy(&img.databufin[0], head, sizeof head);
  // Bytes 14 to 25 become 0x01, 0x11, 0x21 up to 0xB1, so each tone has its own text and swapped
  // or shifted tones are caught.
  for (int i = 14; i <= 25; ++i) img.databufin[i] = static_cast<uint8_t>(0x10 * (i - 14) + 1);
  // Each title byte holds its own offset, so the expected text tells where it was read: folder 11
  // starts at 64 + 44 = 108 = 0x6C.
  for (int i = 64; i <= 111; ++i) img.databufin[i] = static_cast<uint8_t>(i);
  const Record rec = decoded(img);
  EXPECT_EQ(text(rec.hellomsg), "12ABF00F" + std::string(20, '0'));
  EXPECT_EQ(text(rec.msgtonea), "0111");
  EXPECT_EQ(text(rec.msgtoneb), "2131");
  EXPECT_EQ(text(rec.msgtonec), "4151");
  EXPECT_EQ(text(rec.msgtoned), "6171");
  EXPECT_EQ(text(rec.powtone), "8191");
  EXPECT_EQ(text(rec.lowcelltone), "A1B1");
  EXPECT_EQ(text(rec.pubbox[0].title), "40414243");
  EXPECT_EQ(text(rec.pubbox[11].title), "6C6D6E6F");
}

// Bits 0 and 1 are the alert time, bits 2 and 3 the display time, bit 7 the decode method. The
// urgent call type is 4 while bit 6 is clear, whatever bits 4 and 5 hold; with bit 6 set it is
// their value. So 0x35 gives 4 and 0x75 gives 3.
TEST(Decode, Byte28) {
  struct Case {
    uint8_t byte;
    uint8_t alerttime, msgdisptime, urgcalltype, chidecode;
  };
  const Case cases[] = {
      {0x35, 1, 1, 4, 0}, {0x75, 1, 1, 3, 0}, {0x40, 0, 0, 0, 0},
      {0x86, 2, 1, 4, 1}, {0xE6, 2, 1, 2, 1}, {0xFF, 3, 3, 3, 1},
  };
  for (const Case& c : cases) {
    const Record rec = decoded(with_byte(28, c.byte));
    SCOPED_TRACE(int(c.byte));
    EXPECT_EQ(rec.alerttime, c.alerttime);
    EXPECT_EQ(rec.msgdisptime, c.msgdisptime);
    EXPECT_EQ(rec.urgcalltype, c.urgcalltype);
    EXPECT_EQ(rec.chidecode, c.chidecode);
  }
}

TEST(Decode, NumbersAndMessageTypes) {
  EXPECT_EQ(text(decoded(with_byte(29, 0xFF)).lcdholdtime), "255");
  EXPECT_EQ(text(decoded(with_byte(29, 7)).lcdholdtime), "007");
  EXPECT_EQ(text(decoded(with_byte(33, 63)).lcdcontbase), "63");
  // The low half is 0101, with address 1 in bit 0. The high half is all ones and must have no
  // effect.
  const Record rec = decoded(with_byte(30, 0xF5));
  const uint8_t want[4] = {1, 0, 1, 0};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(rec.address[k].msgtype, want[k]) << k;
}

// One bit set at a time: each reaches its own field and no other.
TEST(Decode, OptionBits) {
  struct Case {
    int byte;
    uint8_t value;
    uint8_t Record::*field;
    uint8_t want;
  };
  const Case cases[] = {
      {34, 0x01, &Record::gbcns, 1},      {34, 0x02, &Record::numchar, 1},
      {34, 0x04, &Record::remindalt, 1},  {34, 0x08, &Record::lowcelldelay, 1},
      {34, 0x20, &Record::dateformat, 1}, {34, 0x40, &Record::menumodf, 1},
      {39, 0x01, &Record::repeatcall, 1}, {39, 0x02, &Record::repeatcall, 2},
      {39, 0x03, &Record::repeatcall, 3}, {39, 0x08, &Record::pboxmode, 1},
      {39, 0x10, &Record::pubcallno, 1},
  };
  // Every field in this list is checked in each case, so a bit that leaks into a neighbouring
  // field is caught as well.
  uint8_t Record::*const all[] = {&Record::gbcns,        &Record::numchar,    &Record::remindalt,
                                  &Record::lowcelldelay, &Record::dateformat, &Record::menumodf,
                                  &Record::repeatcall,   &Record::pboxmode,   &Record::pubcallno};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "byte " << c.byte << " = " << int(c.value));
    const Record rec = decoded(with_byte(c.byte, c.value));
    for (auto field : all) EXPECT_EQ(rec.*field, field == c.field ? c.want : 0);
  }
  // The bits that are not interpreted change nothing.
  for (auto [byte, value] : {std::pair{34, 0x90}, std::pair{39, 0xE4}}) {
    // 0x90 and 0xE4 are the bits that the table above leaves out of bytes 34 and 39.
    const Record rec = decoded(with_byte(byte, static_cast<uint8_t>(value)));
    for (auto field : all) EXPECT_EQ(rec.*field, 0) << byte;
  }
}

// Each type takes two bits, with type A lowest. 0xE4 is 11 10 01 00 in binary, so A to D read 0,
// 1, 2, 3.
TEST(Decode, DisplayTypes) {
  Images img{};
  const uint8_t bytes[4] = {0xE4, 0x1B, 0x00, 0xFF};  // 3 2 1 0, 0 1 2 3, ...
  std::memcpy(&img.databufin[35], bytes, 4);
  const Record rec = decoded(img);
  const uint8_t want[4][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {0, 0, 0, 0}, {3, 3, 3, 3}};
  for (int k = 0; k < 4; ++k) {
    const Structaddr& a = rec.address[k];
    EXPECT_EQ(a.disptypea, want[k][0]) << k;
    EXPECT_EQ(a.disptypeb, want[k][1]) << k;
    EXPECT_EQ(a.disptypec, want[k][2]) << k;
    EXPECT_EQ(a.disptyped, want[k][3]) << k;
  }
}

// The length is last - first + 1 within one byte, so 200 to 10 wraps to 67 and 5 to 4 gives 0. A
// first number of 0xFF makes the folder inactive with the length 01, whatever the last number is;
// 0xFF as the last number has no such meaning.
TEST(Decode, Folders) {
  struct Case {
    uint8_t first, last;
    uint8_t active;
    const char* length;
  };
  const Case cases[] = {
      {10, 19, 0, "10"},  {5, 4, 0, "00"},       {0, 0, 0, "01"},    {0, 99, 0, ":0"},
      {0xFF, 7, 1, "01"}, {0xFF, 0xFF, 1, "01"}, {200, 10, 0, "67"}, {0xFE, 0xFF, 0, "02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.first) << "-" << int(c.last));
    // The folder under test is folder 5; the others stay apart from it.
    Images img{};
    for (int k = 0; k < 12; ++k) {
      img.databufin[40 + 2 * k] = 0xFF;
      // From 0xFF to 0x33 the plain formula would give 53, so the expected 01 proves that it is
      // not used for inactive folders.
      img.databufin[41 + 2 * k] = 0x33;
    }
    img.databufin[50] = c.first;
    img.databufin[51] = c.last;
    const Record rec = decoded(img);
    for (int k = 0; k < 12; ++k) {
      const bool tested = k == 5;
      EXPECT_EQ(rec.pubbox[k].active, tested ? c.active : 1) << k;
      EXPECT_EQ(text(rec.pubbox[k].length), tested ? c.length : "01") << k;
      EXPECT_EQ(rec.pubbox[k].length[2], 0x5A) << k;
    }
  }
}

// The channel nibbles 4 E C A B D F 9 give the digit 4, the point, five spaces and the digit 9.
// The model nibbles A F F 3 E 0 give two spaces after the A.
TEST(Decode, ChannelAndModel) {
  Images img{};
  const uint8_t channel[4] = {0x4E, 0xCA, 0xBD, 0xF9};
  const uint8_t model[3] = {0xAF, 0xF3, 0xE0};
  std::memcpy(&img.databufin[120], channel, 4);
  std::memcpy(&img.databufin[124], model, 3);
  const Record rec = decoded(img);
  EXPECT_EQ(text(rec.channelfreq), "4.     9");
  EXPECT_EQ(text(rec.modelnum), "A  3E0");
}

// The three heads keep their marker letters because decoding does not write them, so a caller who
// needs them has to fill them in by other means. The same goes for the terminators checked below.
TEST(Decode, HeadsTerminatorsAndTheImageStayAsTheyWere) {
  Images img;
  // Multiplying by 7 modulo 256 gives 128 different bytes, so the image is varied without being
  // random.
  for (int i = 0; i < 128; ++i) img.databufin[i] = static_cast<uint8_t>(i * 7);
  img.rarray3.fill(1);
  const Images before = img;
  const Record rec = decoded(img);
  EXPECT_EQ(text(rec.chihead), "ZZ");
  EXPECT_EQ(text(rec.enghead), "ZZ");
  EXPECT_EQ(text(rec.clrhead), "ZZ");
  for (const char* end :
       {&rec.hellomsg[28], &rec.msgtonea[4], &rec.lowcelltone[4], &rec.lcdholdtime[3],
        &rec.lcdcontbase[2], &rec.channelfreq[8], &rec.modelnum[6], &rec.address[0].pn[7],
        &rec.address[3].pn[7], &rec.pubbox[0].title[8], &rec.pubbox[11].title[8]})
    EXPECT_EQ(*end, 0x5A);
  EXPECT_EQ(img.databufin, before.databufin);
  EXPECT_EQ(img.rarray3, before.rarray3);
}

// Call end is 2 while cell 17 is 0, otherwise the value of cell 18. Sync. delay is 0 while cell 20
// is 0, otherwise 1 plus twice cell 11 plus cell 12, so cells 20 and 11 give 3. Receive time is
// twice cell 9 plus cell 10.
TEST(Decode, ArrayFields) {
  struct Case {
    std::initializer_list<int> ones;  // cells of array 3 holding 1
    uint8_t callend, syncdelay, baudrate, recestime;
  };
  const Case cases[] = {
      {{}, 2, 0, 0, 0},         {{18}, 2, 0, 0, 0},     {{17}, 0, 0, 0, 0},
      {{17, 18}, 1, 0, 0, 0},   {{11, 12}, 2, 0, 0, 0}, {{20}, 2, 1, 0, 0},
      {{20, 12}, 2, 2, 0, 0},   {{20, 11}, 2, 3, 0, 0}, {{20, 11, 12}, 2, 4, 0, 0},
      {{7}, 2, 0, 1, 0},        {{10}, 2, 0, 0, 1},     {{9}, 2, 0, 0, 2},
      {{7, 9, 10}, 2, 0, 1, 3},
  };
  for (const Case& c : cases) {
    Images img{};
    for (int n : c.ones) img.rarray3[n] = 1;
    const Record rec = decoded(img);
    SCOPED_TRACE(::testing::Message() << "case with " << c.ones.size() << " ones, first "
                                      << (c.ones.size() ? *c.ones.begin() : -1));
    EXPECT_EQ(rec.callend, c.callend);
    EXPECT_EQ(rec.syncdelay, c.syncdelay);
    EXPECT_EQ(rec.baudrate, c.baudrate);
    EXPECT_EQ(rec.recestime, c.recestime);
  }
}

// A number is the field times 8 plus the frame of its pair. Field 1 with frame 1 gives 9, field
// 2^17 with frame 1 gives 1048577, and 262143 * 8 + 4 = 2097148. Fields start with their highest
// bit, frames with their lowest, so cell 5 counts 4.
TEST(Decode, PagerNumbersAndEnableFlags) {
  Images img{};
  // Address 1: field 1, address 2: field 2^17, address 3: all ones, address 4: 0.
  img.rarray1[18] = 1;
  img.rarray1[20] = 1;
  for (int i = 1; i <= 18; ++i) img.rarray2[i] = 1;
  img.rarray3[0] = 1;  // frame of addresses 1 and 2: 1
  img.rarray3[5] = 1;  // frame of addresses 3 and 4: 4
  // Enable cells are inverted: the 1 here and in the next line disables addresses 2 and 3, while
  // addresses 1 and 4 keep their 0 and are enabled.
  img.rarray1[19] = 1;
  img.rarray2[0] = 1;
  const Record rec = decoded(img);
  EXPECT_EQ(text(rec.address[0].pn), "0000009");
  EXPECT_EQ(text(rec.address[1].pn), "1048577");
  EXPECT_EQ(text(rec.address[2].pn), "2097148");
  EXPECT_EQ(text(rec.address[3].pn), "0000004");
  const uint8_t enable[4] = {1, 0, 0, 1};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(rec.address[k].pnenable, enable[k]) << k;
}

// Cells other than 0 and 1, which only a damaged file holds, count by their
// low bit everywhere.
TEST(Decode, CellsCountByTheirLowBit) {
  Images img{};
  // 0xFE is nonzero but even, so it reads as 0: the number is empty and address 1 is enabled. A
  // test for nonzero would get both wrong.
  img.rarray1.fill(0xFE);
  img.rarray2.fill(0xFF);
  img.rarray3.fill(0x02);
  // Both values are odd, so cells 17 and 18 read as 1 and call end becomes 1.
  img.rarray3[17] = 0x03;
  img.rarray3[18] = 0x81;
  const Record rec = decoded(img);
  EXPECT_EQ(text(rec.address[0].pn), "0000000");
  EXPECT_EQ(text(rec.address[2].pn), "2097144");
  EXPECT_EQ(rec.address[0].pnenable, 1);
  EXPECT_EQ(rec.address[2].pnenable, 0);
  EXPECT_EQ(rec.callend, 1);
  EXPECT_EQ(rec.syncdelay, 0);
  EXPECT_EQ(rec.baudrate, 0);
  EXPECT_EQ(rec.recestime, 0);
}

}  // namespace
}  // namespace k55
