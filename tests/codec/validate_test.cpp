/*
 * Checks the image test chkdata and the folder budget pair chk_pboxlength and correct_pboxlength
 * against tables of damage, verdict and mended state. A table case of chkdata compares all of
 * databufin and rarray3 with the damaged image plus the named mends, so a stray change fails as
 * well as a missed one. The verdict tells how the image was on entry, and a repeated call must
 * give 1. The budget cases call the check before the correction, which changes what the check
 * reads.
 */
#include "codec/validate.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "codec_support.h"
#include "editor/folders.h"

namespace k55 {
namespace {

using codec_test::Bench;
using codec_test::set;
using codec_test::text;

// A read side that passes every check: twelve folders of one call number,
// contrast 43, the head bytes, 1200 baud with its receive time, callend 2.
Images clean() {
  Images img{};
  img.databufin[33] = 43;
  // Folder k is a first and a last value at bytes 40 + 2k and 41 + 2k. Folder 3 gets 3 and 3 in
  // bytes 46 and 47, a length of 1.
  for (int k = 0; k < 12; ++k) {
    img.databufin[40 + 2 * k] = static_cast<uint8_t>(k);
    img.databufin[41 + 2 * k] = static_cast<uint8_t>(k);
  }
  img.databufin[112] = 0x2B;
  img.databufin[113] = 0x2D;
  img.databufin[114] = 0x2A;
  img.rarray3[7] = 1;
  img.rarray3[9] = 1;
  img.rarray3[10] = 1;
  return img;
}

// A null mend says chkdata must leave the damaged image as it is, which goes with result 1 in
// these tables.
struct Check {
  const char* name;
  std::function<void(Images&)> damage;  // applied to clean()
  uint8_t result;
  std::function<void(Images&)> mend;  // applied to clean() + damage: what chkdata must leave
};

void run(const std::vector<Check>& checks) {
  for (const Check& c : checks) {
    SCOPED_TRACE(c.name);
    Images img = clean();
    c.damage(img);
    // The copy is taken after the damage and before the call, so mend needs to name just the bytes
    // chkdata should put right.
    Images want = img;
    if (c.mend) c.mend(want);
    EXPECT_EQ(chkdata(img), c.result);
    EXPECT_EQ(img.databufin, want.databufin);
    EXPECT_EQ(img.rarray3, want.rarray3);
    EXPECT_EQ(chkdata(img), 1) << "a corrected image passes";
  }
}

auto byte_is(int offset, uint8_t value) {
  return [=](Images& img) { img.databufin[offset] = value; };
}

// Bytes not listed keep their clean() values: folders({0xFF, 0, 0, 0}) sets bytes 40 to 43 and
// leaves folders 2 to 11 valid.
auto folders(std::vector<int> bytes) {
  return [=](Images& img) {
    for (size_t i = 0; i < bytes.size(); ++i)
      img.databufin[40 + i] = static_cast<uint8_t>(bytes[i]);
  };
}

// One bad folder costs all twelve: the mend is the clean() layout, not a repair of the folder at
// fault.
void reset_folders(Images& img) {
  for (int k = 0; k < 12; ++k) {
    img.databufin[40 + 2 * k] = static_cast<uint8_t>(k);
    img.databufin[41 + 2 * k] = static_cast<uint8_t>(k);
  }
}

TEST(Chkdata, CleanImagePasses) {
  Images img = clean();
  const Images before = img;
  EXPECT_EQ(chkdata(img), 1);
  EXPECT_EQ(img.databufin, before.databufin);
  EXPECT_EQ(img.rarray3, before.rarray3);
}

TEST(Chkdata, ContrastRepeatCallAndHeads) {
  // The accepted contrast runs from 8 to 63, tested on both sides of each end. In byte 39 the low
  // two bits may not both be set; the mend clears them and keeps the rest, 0x83 becoming 0x80.
  run({
      {"contrast 7", byte_is(33, 7), 0, byte_is(33, 43)},
      {"contrast 8", byte_is(33, 8), 1, nullptr},
      {"contrast 63", byte_is(33, 63), 1, nullptr},
      {"contrast 64", byte_is(33, 64), 0, byte_is(33, 43)},
      {"contrast 255", byte_is(33, 255), 0, byte_is(33, 43)},
      {"repeat call 3", byte_is(39, 0x83), 0, byte_is(39, 0x80)},
      {"repeat call 2", byte_is(39, 0x82), 1, nullptr},
      {"head 112 0x0A", byte_is(112, 0x0A), 0, byte_is(112, 0x2B)},
      {"head 112 0x41", byte_is(112, 0x41), 1, nullptr},
      {"head 113 0x00", byte_is(113, 0x00), 0, byte_is(113, 0x2D)},
      {"head 113 0x0E", byte_is(113, 0x0E), 0, byte_is(113, 0x2D)},
      {"head 114 0x04", byte_is(114, 0x04), 0, byte_is(114, 0x2A)},
      {"head 114 0x0F", byte_is(114, 0x0F), 0, byte_is(114, 0x2A)},
      {"head 114 0x01", byte_is(114, 0x01), 1, nullptr},
  });
}

TEST(Chkdata, FolderRanges) {
  const std::vector<int> inactive_rest(24, 0xFF);
  auto with_rest = [&](std::vector<int> head) {
    // Fills up to 24 bytes with inactive folders, so four values bring 20 bytes of 0xFF.
    head.insert(head.end(), inactive_rest.begin(), inactive_rest.begin() + (24 - head.size()));
    return head;
  };
  // A length is last - first + 1 and the active lengths may total 100: 0 to 49 and 50 to 99 give
  // 50 + 50, while 50 to 100 gives 51 and a total of 101. The pair 200 and 56 totals 256, which a
  // sum kept in one byte would take for 0.
  run({
      {"active, active, then inactive", folders(with_rest({0, 0, 1, 1})), 1, nullptr},
      {"all inactive", folders(std::vector<int>(24, 0xFF)), 1, nullptr},
      {"inactive first", folders({0xFF, 0, 0, 0}), 0, reset_folders},
      {"active after inactive", folders(with_rest({0, 0, 0xFF, 0, 2, 2})), 0, reset_folders},
      {"50 and 50", folders(with_rest({0, 49, 50, 99})), 1, nullptr},
      {"50 and 51", folders(with_rest({0, 49, 50, 100})), 0, reset_folders},
      {"one folder of 100", folders(with_rest({0, 99})), 1, nullptr},
      {"length 0", folders(with_rest({10, 9})), 0, reset_folders},
      {"last below first", folders(with_rest({10, 5})), 0, reset_folders},
      {"200 and 56", folders(with_rest({0, 199, 200, 255})), 0, reset_folders},
      {"gaps and any start", folders(with_rest({90, 99, 3, 3})), 1, nullptr},
      // Length 1 by wrap-around, but the range falls.
      {"wrapping range", folders(with_rest({0xFE, 0xFE, 0x10, 0x0F})), 0, reset_folders},
  });
}

TEST(Chkdata, Array3Pairings) {
  auto cells = [](std::vector<std::pair<int, uint8_t>> values) {
    return [=](Images& img) {
      for (auto [n, v] : values) img.rarray3[n] = v;
    };
  };
  // Traced for cell 7 = 3: its low bit is 1, so cells 9 and 10 must be 1,1; cell 9 goes from 0xFF
  // to 1 and cell 10 already fits. Cell 7 = 2 has low bit 0, wants 1,0 and clears cell 10.
  run({
      {"1200 baud with 1,0", cells({{10, 0}}), 0, cells({{10, 1}})},
      {"512 baud with 1,1", cells({{7, 0}}), 0, cells({{10, 0}})},
      {"512 baud with 1,0", cells({{7, 0}, {10, 0}}), 1, nullptr},
      {"512 baud with 0,0", cells({{7, 0}, {9, 0}, {10, 0}}), 0, cells({{9, 1}})},
      // Cells of a damaged file: cell 7 counts by its low bit.
      {"cell 7 = 3", cells({{7, 3}, {9, 0xFF}}), 0, cells({{9, 1}})},
      {"cell 7 = 2", cells({{7, 2}}), 0, cells({{10, 0}})},
      {"callend cells 1,1", cells({{17, 1}, {18, 1}}), 0, cells({{17, 0}, {18, 0}})},
      {"callend cells 2,0", cells({{17, 2}}), 0, cells({{17, 0}})},
      {"callend cell 18 alone", cells({{18, 1}}), 1, nullptr},
  });
}

TEST(Chkdata, EveryCorrectionAtOnce) {
  Images img{};
  img.databufin.fill(0xFF);
  img.rarray3.fill(0xFF);
  EXPECT_EQ(chkdata(img), 0);
  EXPECT_EQ(img.databufin[33], 43);
  // 0xFF with its low two bits cleared; the upper six survive.
  EXPECT_EQ(img.databufin[39], 0xFC);
  // All twelve first bytes 0xFF pass the folder tests.
  for (int k = 0; k < 12; ++k) EXPECT_EQ(img.databufin[40 + 2 * k], 0xFF);
  EXPECT_EQ(img.databufin[112], 0xFF);
  EXPECT_EQ(img.rarray3[9], 1);
  EXPECT_EQ(img.rarray3[10], 1);
  EXPECT_EQ(img.rarray3[17], 0);
  EXPECT_EQ(img.rarray3[18], 0);
  EXPECT_EQ(chkdata(img), 1);
}

// Folders given as lengths, with the first `active` of them active.
struct Folders {
  std::vector<const char*> lengths;
  int active;
};

void put(Record& rec, const Folders& f) {
  for (int k = 0; k < 12; ++k) {
    set(rec.pubbox[k].length, k < static_cast<int>(f.lengths.size()) ? f.lengths[k] : "01");
    // The flag is inverted: 0 marks an active folder, 1 an inactive one.
    rec.pubbox[k].active = k < f.active ? 0 : 1;
  }
}

TEST(FolderCorrection, ChecksAndMends) {
  struct Case {
    Folders before;
    uint8_t submode;
    uint8_t check;
    Folders after;
  };
  // The budget of 100 is spent from folder 0 on. 40, 40, 40 leaves 20 for the third, which is cut
  // to that; 50, 50, 10 leaves nothing, so the third goes inactive with its length kept. With 99,
  // 00, 01 and folder 1 being edited, 00 first becomes 01, and that uses up the budget before
  // folder 2.
  const Case cases[] = {
      {{{"40", "40", "40"}, 3}, 0, 0, {{"40", "40", "20"}, 3}},
      {{{"50", "50", "10"}, 3}, 0, 0, {{"50", "50", "10"}, 2}},
      {{{"50", "50"}, 2}, 0, 1, {{"50", "50"}, 2}},
      {{{"99", "01", "05"}, 3}, 0, 0, {{"99", "01", "05"}, 2}},
      {{{"90", "20"}, 12}, 5, 0, {{"90", "10"}, 2}},
      {{{"01"}, 12}, 11, 1, {{"01"}, 12}},
      // The edited folder may not be 00, active or not.
      {{{"10", "00", "10"}, 3}, 1, 0, {{"10", "01", "10"}, 3}},
      {{{"10", "00", "10"}, 1}, 1, 0, {{"10", "01", "10"}, 1}},
      {{{"99", "00"}, 2}, 1, 0, {{"99", "01"}, 2}},
      {{{"99", "00", "01"}, 3}, 1, 0, {{"99", "01"}, 2}},
      // Only folders before the first inactive one count.
      {{{"60", "60"}, 1}, 0, 1, {{"60", "60"}, 1}},
      // A decoded 100 is ":0": the whole budget in one folder.
      {{{":0", "01"}, 2}, 0, 0, {{":0", "01"}, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "submode " << int(c.submode) << ", " << c.before.lengths[0]
                                      << " first, " << c.before.active << " active");
    Bench bench;
    initram(bench.sys.rec);
    put(bench.sys.rec, c.before);
    bench.sys.ed.mode = Mode::FolderActive;
    bench.sys.ed.submode = c.submode;
    EXPECT_EQ(chk_pboxlength(bench.sys), c.check);
    correct_pboxlength(bench.sys);
    Record want{};
    initram(want);
    put(want, c.after);
    for (int k = 0; k < 12; ++k) {
      EXPECT_EQ(text(bench.sys.rec.pubbox[k].length), text(want.pubbox[k].length)) << k;
      EXPECT_EQ(bench.sys.rec.pubbox[k].active, want.pubbox[k].active) << k;
    }
    EXPECT_EQ(chk_pboxlength(bench.sys), 1);
    EXPECT_EQ(bench.sys.ed.mode, Mode::FolderActive);
    EXPECT_EQ(bench.sys.ed.submode, c.submode);
  }
}

TEST(FolderCorrection, RedrawsTheMendedValues) {
  Bench bench;
  initram(bench.sys.rec);
  put(bench.sys.rec, {{"40", "40", "40"}, 3});
  bench.sys.ed.mode = Mode::FolderLength;
  bench.sys.ed.submode = 4;
  // The test draws nothing before this call. Folder 2 is the one cut to 20 while submode is 4, so
  // the redraw has to reach beyond the edited folder.
  correct_pboxlength(bench.sys);
  // Row 15 holds the lengths of folders 0 to 5.
  const std::string lengths = bench.con.screen().row_text(15);
  EXPECT_NE(lengths.find("40"), std::string::npos) << lengths;
  EXPECT_NE(lengths.find("20"), std::string::npos) << lengths;
  EXPECT_EQ(bench.sys.ed.mode, Mode::FolderLength);
  EXPECT_EQ(bench.sys.ed.submode, 4);
}

TEST(FolderCorrection, InactiveFromAFolderOn) {
  struct Case {
    uint8_t wheremode;
    int active;  // folders left active
  };
  // Folders from index wheremode on go inactive, so 5 leaves 0 to 4 active; 12 and 255 lie past
  // the last folder and change nothing.
  for (const Case& c : {Case{0, 0}, Case{5, 5}, Case{11, 11}, Case{12, 12}, Case{255, 12}}) {
    Record rec{};
    initram(rec);
    inact_hafterpbox(rec, c.wheremode);
    for (int k = 0; k < 12; ++k)
      EXPECT_EQ(rec.pubbox[k].active, k < c.active ? 0 : 1) << int(c.wheremode) << "/" << k;
  }
}

}  // namespace
}  // namespace k55
