/*
 * Pins down, byte by byte and cell by cell, what conv_databufout makes of a record, starting with
 * the character conversions it rests on. The encoding tests take the initram defaults, change the
 * fields they are about and hand the record over, together with a read side where carried bits
 * matter. Result 9 means success; the refusal tested at the end leaves both the output image and
 * the record as they were. Tests of image bytes look at a returned copy, while tests of cells or
 * recestime call the encoder directly, because it changes the record and the Images in place.
 */
#include "codec/encode.h"

#include <gtest/gtest.h>

#include <cstring>

#include "codec/pagernum.h"
#include "codec_support.h"

namespace k55 {
namespace {

using codec_test::set;

// Value-initialising before initram leaves no field indeterminate, whichever ones initram sets.
Record defaults() {
  Record rec{};
  initram(rec);
  return rec;
}

// Encodes `rec` over `img` and insists on success.
Image encoded(Record rec, Images img = {}) {
  // Both parameters are copies, so the recestime and write arrays set here never reach the caller.
  // EXPECT is used because a fatal gtest assertion cannot stand in a function that returns a
  // value.
  EXPECT_EQ(conv_databufout(rec, img), 9);
  return img.databufout;
}

// The three conversions differ in what they do outside their own character set. The channel one
// keeps digits, turns a point into E and the rest into C; the model one turns whatever is not an
// upper-case hexadecimal digit into F. So "5." gives 5E, 5E and 5F.
TEST(Conversions, TwoCharactersToOneByte) {
  struct Case {
    const char* chars;
    uint8_t hex, channel, model;
  };
  const Case cases[] = {
      {"00", 0x00, 0x00, 0x00}, {"F0", 0xF0, 0xC0, 0xF0}, {"9A", 0x9A, 0x9C, 0x9A},
      {"ED", 0xED, 0xCC, 0xED}, {"..", 0xEE, 0xEE, 0xFF}, {"  ", 0x00, 0xCC, 0xFF},
      {"5.", 0x5E, 0x5E, 0x5F}, {"FG", 0xF7, 0xCC, 0xFF}, {"a1", 0x11, 0xC1, 0xF1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chars);
    // Characters outside the hexadecimal digits give their low four bits.
    EXPECT_EQ(c2_to_b8(c.chars), c.hex);
    EXPECT_EQ(dpda_chanfreq(c.chars), c.channel);
    EXPECT_EQ(dpda_modelnum(c.chars), c.model);
  }
}

// Each character counts by its low four bits, with no check that it is a digit. ':' is 0x3A, so
// ":0" gives 10 * 10 + 0 = 100, and three 0xFF characters give 1500 + 150 + 15 = 1665, more than a
// byte can hold.
TEST(Conversions, DecimalValueOfDigitCharacters) {
  struct Case {
    const char* chars;
    uint8_t digitno;
    int16_t value;
  };
  const Case cases[] = {
      {"255", 3, 255}, {"010", 3, 10}, {"999", 3, 999},           {"43x", 2, 43},
      {":0", 2, 100},  {"00", 2, 0},   {"\xFF\xFF\xFF", 3, 1665},
  };
  for (const Case& c : cases) EXPECT_EQ(decimal_value(c.chars, c.digitno), c.value) << c.chars;
}

// Bit 7 is chidecode, bits 3 and 2 msgdisptime, bits 1 and 0 alerttime. Types 0 to 3 of
// urgcalltype set bit 6 and put the type in bits 5 and 4; type 4 clears all three. The second case
// is 0x80 + 0x40 + 0x20 + 0x04 + 0x02 = 0xE6.
TEST(Encode, Byte28) {
  struct Case {
    uint8_t urgcalltype, alerttime, msgdisptime, chidecode;
    uint8_t byte;
  };
  const Case cases[] = {
      {4, 2, 1, 1, 0x86}, {2, 2, 1, 1, 0xE6}, {0, 0, 0, 0, 0x40},
      {3, 3, 3, 0, 0x7F}, {4, 0, 0, 0, 0x00},
  };
  for (const Case& c : cases) {
    Record rec = defaults();
    rec.urgcalltype = c.urgcalltype;
    rec.alerttime = c.alerttime;
    rec.msgdisptime = c.msgdisptime;
    rec.chidecode = c.chidecode;
    EXPECT_EQ(encoded(rec)[28], c.byte) << int(c.urgcalltype);
  }
}

TEST(Encode, DecimalBytes) {
  Record rec = defaults();
  set(rec.lcdholdtime, "255");
  set(rec.lcdcontbase, "08");
  EXPECT_EQ(encoded(rec)[29], 0xFF);
  EXPECT_EQ(encoded(rec)[33], 8);
  set(rec.lcdholdtime, "010");
  EXPECT_EQ(encoded(rec)[29], 0x0A);
  set(rec.lcdholdtime, "300");  // the low 8 bits
  EXPECT_EQ(encoded(rec)[29], 300 - 256);
}

TEST(Encode, CarriedBytesAndBits) {
  Record rec = defaults();
  const uint8_t msgtype[4] = {1, 1, 0, 0};
  for (int k = 0; k < 4; ++k) rec.address[k].msgtype = msgtype[k];
  rec.repeatcall = 1;
  rec.pboxmode = 0;
  rec.pubcallno = 1;
  Images img{};
  img.databufin.fill(0xFF);
  img.databufin[30] = 0xA5;
  for (int i : {26, 27, 31, 32, 115, 116, 117, 118, 119})
    img.databufin[i] = static_cast<uint8_t>(i);
  const Image out = encoded(rec, img);
  // Address k's msgtype is bit k, so 1, 1, 0, 0 gives 3; the upper four bits are carried from
  // 0xA5.
  EXPECT_EQ(out[30], 0xA3);
  // Of the 0xFF read, only bits 5 and 6 are carried (0x60). pubcallno adds 0x10 and repeatcall
  // 0x01, while bits 7 and 2 come out as 0.
  EXPECT_EQ(out[39], 0x71);
  for (int i : {26, 27, 31, 32, 115, 116, 117, 118, 119}) EXPECT_EQ(out[i], i) << i;
  // Byte 34 of the defaults: remindalt and lowcelldelay, with bits 4 and 7 carried.
  EXPECT_EQ(out[34], 0x04 | 0x08 | 0x10 | 0x80);
  // Before any read or load the carried bytes and bits are 0.
  const Image fresh = encoded(rec);
  for (int i : {26, 27, 31, 32, 115, 116, 117, 118, 119}) EXPECT_EQ(fresh[i], 0) << i;
  EXPECT_EQ(fresh[30], 0x03);
  EXPECT_EQ(fresh[34], 0x0C);
  EXPECT_EQ(fresh[39], 0x11);
}

TEST(Encode, OptionBits) {
  struct Case {
    uint8_t Record::*field;
    uint8_t value;
    int byte;
    uint8_t bits;
  };
  const Case cases[] = {
      {&Record::gbcns, 1, 34, 0x01},      {&Record::numchar, 1, 34, 0x02},
      {&Record::remindalt, 1, 34, 0x04},  {&Record::lowcelldelay, 1, 34, 0x08},
      {&Record::dateformat, 1, 34, 0x20}, {&Record::menumodf, 1, 34, 0x40},
      {&Record::repeatcall, 2, 39, 0x02}, {&Record::pboxmode, 1, 39, 0x08},
      {&Record::pubcallno, 1, 39, 0x10},
  };
  for (const Case& c : cases) {
    Record rec = defaults();
    // Clearing all nine fields first lets both bytes be compared whole. The read side is zero
    // here, so no carried bit joins in.
    for (auto field : {&Record::gbcns, &Record::numchar, &Record::remindalt, &Record::lowcelldelay,
                       &Record::dateformat, &Record::menumodf, &Record::repeatcall,
                       &Record::pboxmode, &Record::pubcallno})
      rec.*field = 0;
    rec.*c.field = c.value;
    const Image out = encoded(rec);
    EXPECT_EQ(out[34], c.byte == 34 ? c.bits : 0) << c.byte << "/" << int(c.bits);
    EXPECT_EQ(out[39], c.byte == 39 ? c.bits : 0) << c.byte << "/" << int(c.bits);
  }
}

TEST(Encode, DisplayTypes) {
  Record rec = defaults();
  // Two bits per type with disptypea lowest: 0, 1, 2, 3 packs to 3 << 6 | 2 << 4 | 1 << 2 | 0 =
  // 0xE4.
  const uint8_t types[4][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {0, 0, 0, 0}, {3, 3, 3, 3}};
  for (int k = 0; k < 4; ++k) {
    rec.address[k].disptypea = types[k][0];
    rec.address[k].disptypeb = types[k][1];
    rec.address[k].disptypec = types[k][2];
    rec.address[k].disptyped = types[k][3];
  }
  const Image out = encoded(rec);
  EXPECT_EQ(out[35], 0xE4);
  EXPECT_EQ(out[36], 0x1B);
  EXPECT_EQ(out[37], 0x00);
  EXPECT_EQ(out[38], 0xFF);
}

TEST(Encode, Folders) {
  Record rec = defaults();
  const char* lengths[12] = {"05", "10", "99", "20", "01", "01",
                             "01", "01", "01", "01", "01", "01"};
  for (int k = 0; k < 12; ++k) {
    set(rec.pubbox[k].length, lengths[k]);
    // An active value of 0 means the folder is in use.
    rec.pubbox[k].active = (k == 0 || k == 1 || k == 3) ? 0 : 1;
  }
  Images img{};
  img.databufout.fill(0x5C);
  const Image out = encoded(rec, img);
  // Call numbers run on from one active folder to the next: 5 numbers are 0 to 4, then 10 are 5 to
  // 14. Folder 2 is inactive, so it gets 0xFF, keeps its old last byte, and its length 99 is not
  // counted; folder 3 therefore starts at 15.
  const uint8_t want[8] = {0, 4, 5, 14, 0xFF, 0x5C, 15, 34};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[40 + i], want[i]) << 40 + i;
  for (int k = 4; k < 12; ++k) {
    EXPECT_EQ(out[40 + 2 * k], 0xFF) << k;
    EXPECT_EQ(out[41 + 2 * k], 0x5C) << k;
  }

  // A length of 100, which only a decoded image holds as ":0", and the
  // defaults' twelve folders of one call number each.
  set(rec.pubbox[0].length, ":0");
  rec.pubbox[1].active = 1;
  rec.pubbox[3].active = 1;
  EXPECT_EQ(encoded(rec)[41], 99);
  const Image standard = encoded(defaults());
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(standard[40 + 2 * k], k);
    EXPECT_EQ(standard[41 + 2 * k], k);
  }
}

TEST(Encode, HexTextsAndHeads) {
  Record rec = defaults();
  set(rec.hellomsg, "0000000000000000000000000000");
  const Image zeros = encoded(rec);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(zeros[i], 0) << i;
  set(rec.hellomsg, "F00123456789ABCDEF0000000000");
  set(rec.msgtonea, "1234");
  set(rec.msgtoneb, "5678");
  set(rec.msgtonec, "9ABC");
  set(rec.msgtoned, "DEF0");
  set(rec.powtone, "0F0F");
  set(rec.lowcelltone, "A5A5");
  set(rec.pubbox[11].title, "01234567");
  const Image out = encoded(rec);
  const uint8_t hello[8] = {0xF0, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], hello[i]) << i;
  // Six tone texts of four digits fill bytes 14 to 25, two bytes each.
  const uint8_t tones[12] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC,
                             0xDE, 0xF0, 0x0F, 0x0F, 0xA5, 0xA5};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out[14 + i], tones[i]) << 14 + i;
  // Folder 0's default title C6E4F2B0, folder 11's new one.
  const uint8_t titles[8] = {0xC6, 0xE4, 0xF2, 0xB0, 0x01, 0x23, 0x45, 0x67};
  // Titles take four bytes per folder from byte 64, so folder 11 starts at 64 + 4 * 11 = 108.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[64 + i], titles[i]) << 64 + i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[108 + i], titles[4 + i]) << 108 + i;
  EXPECT_EQ(out[112], 0x2B);
  EXPECT_EQ(out[113], 0x2D);
  EXPECT_EQ(out[114], 0x2A);
}

TEST(Encode, ChannelModelAndChecksum) {
  Record rec = defaults();
  set(rec.channelfreq, "152.250 ");
  set(rec.modelnum, "123ABC");
  Image out = encoded(rec);
  const uint8_t channel[4] = {0x15, 0x2E, 0x25, 0x0C};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(out[120 + p], channel[p]) << p;
  const uint8_t model[3] = {0x12, 0x3A, 0xBC};
  for (int p = 0; p < 3; ++p) EXPECT_EQ(out[124 + p], model[p]) << p;
  set(rec.modelnum, "EFG Z9");
  out = encoded(rec);
  EXPECT_EQ(out[124], 0xEF);
  EXPECT_EQ(out[125], 0xFF);
  EXPECT_EQ(out[126], 0xF9);
  // Byte 127 is the complement of the sum of bytes 0 to 126, so all 128 add up to 0xFF in the low
  // eight bits.
  uint8_t sum = 0;
  for (int i = 0; i < 127; ++i) sum = static_cast<uint8_t>(sum + out[i]);
  EXPECT_EQ(out[127], static_cast<uint8_t>(~sum));
}

TEST(Encode, DisableAndOptionCells) {
  struct Case {
    uint8_t callend, syncdelay, baudrate;
    // Cells 7, 9, 10, 11, 12, 17, 18, 20; 0x77 marks a cell left as it was.
    uint8_t cells[8];
    uint8_t recestime;
  };
  // Cells 7 and 10 follow baudrate. Cell 20 tells whether syncdelay is nonzero; if so, cells 11
  // and 12 hold syncdelay - 1, high bit first, so 3 gives 1, 0. Cell 17 is 0 for callend 2, which
  // leaves cell 18 unwritten; otherwise cell 18 equals callend.
  const Case cases[] = {
      {2, 0, 0, {0, 1, 0, 0x77, 0x77, 0, 0x77, 0}, 2}, {0, 1, 1, {1, 1, 1, 0, 0, 1, 0, 1}, 3},
      {1, 2, 0, {0, 1, 0, 0, 1, 1, 1, 1}, 2},          {2, 3, 1, {1, 1, 1, 1, 0, 0, 0x77, 1}, 3},
      {2, 4, 1, {1, 1, 1, 1, 1, 0, 0x77, 1}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.callend) << int(c.syncdelay) << int(c.baudrate));
    Record rec = defaults();
    rec.callend = c.callend;
    rec.syncdelay = c.syncdelay;
    rec.baudrate = c.baudrate;
    rec.recestime = 0;
    const uint8_t enable[4] = {0, 1, 1, 0};
    for (int k = 0; k < 4; ++k) rec.address[k].pnenable = enable[k];
    Images img{};
    img.warray3.fill(0x77);
    img.warray1.fill(0x77);
    img.warray2.fill(0x77);
    // 0 to 3: a carried cell keeps its low bit, the one the decoder reads.
    for (int n = 0; n < 38; ++n) img.rarray3[n] = static_cast<uint8_t>(n % 4);
    ASSERT_EQ(conv_databufout(rec, img), 9);
    EXPECT_EQ(rec.recestime, c.recestime);
    const int option[8] = {7, 9, 10, 11, 12, 17, 18, 20};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(img.warray3[option[i]], c.cells[i]) << option[i];
    // The cell read was 23 % 4 = 3, with low bit 1, so a 0 shows that this cell is written and not
    // carried.
    EXPECT_EQ(img.warray3[23], 0);
    for (int n = 25; n <= 35; ++n) EXPECT_EQ(img.warray3[n], n % 2) << n;
    // The fixed cells belong to deflt5001warray3.
    for (int n : {6, 8, 13, 14, 15, 16, 19, 21, 22, 24, 36, 37}) EXPECT_EQ(img.warray3[n], 0x77);
    // Cells 0 and 19 of arrays 1 and 2 hold the inverse of pnenable: flags 0, 1, 1, 0 become 1, 0,
    // 0, 1.
    EXPECT_EQ(img.warray1[0], 1);
    EXPECT_EQ(img.warray1[19], 0);
    EXPECT_EQ(img.warray2[0], 0);
    EXPECT_EQ(img.warray2[19], 1);
  }
}

TEST(Encode, RefusedRecordLeavesImageAndRecord) {
  Record rec = defaults();
  set(rec.address[1].pn, "0000007");
  rec.baudrate = 0;
  Images img{};
  img.databufout.fill(0x42);
  EXPECT_EQ(conv_databufout(rec, img), 1);
  // A successful call with baudrate 0 would have set recestime to 2, so the default 3 shows that
  // the refusal came first.
  EXPECT_EQ(rec.recestime, 3);
  for (uint8_t b : img.databufout) EXPECT_EQ(b, 0x42);
  // Only address 1 and its frame were written.
  EXPECT_EQ(img.warray1[0], 0);
  EXPECT_EQ(img.warray3[7], 0);
}

}  // namespace
}  // namespace k55
