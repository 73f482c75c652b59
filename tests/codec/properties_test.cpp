// Properties of the codec over many generated records and read sides.
#include <gtest/gtest.h>

#include <cstring>

#include "codec/array3.h"
#include "codec/decode.h"
#include "codec/encode.h"
#include "codec/pagernum.h"
#include "codec/validate.h"
#include "codec_support.h"
#include "editor/folders.h"

namespace k55 {
namespace {

using codec_test::Bench;
using codec_test::differences;
using codec_test::Gen;
using codec_test::kRejectedFields;
using codec_test::set;
using codec_test::seven_digits;
using codec_test::text;

// Rounds per property; the SCOPED_TRACE(n) in each loop tells which round failed.
constexpr int kCases = 3000;

uint32_t pn_of(const Structaddr& a) {
  return static_cast<uint32_t>(std::atoi(text(a.pn).c_str()));
}

// What a pair of addresses reads back as: when their frames differ and one
// of them is inactive, the one frame stored is the first's if it is
// active, else the second's.
void expect_pair(Record& want, int first) {
  Structaddr& a = want.address[first];
  Structaddr& b = want.address[first + 1];
  const uint32_t va = pn_of(a);
  const uint32_t vb = pn_of(b);
  // With 0000016 inactive and 0000017 active the frame is 1, and both read back as 0000017. If
  // both are active the encoder has already insisted on equal frames, so the numbers stay as they
  // are.
  const uint32_t frame = a.pnenable ? (va & 7) : (vb & 7);
  set(a.pn, seven_digits((va & ~7u) | frame).c_str());
  set(b.pn, seven_digits((vb & ~7u) | frame).c_str());
}

// Plays the part of a write followed by a read: what was written becomes the read side, and the
// other members start at zero.
Images read_back(const Images& written) {
  Images img{};
  img.databufin = written.databufout;
  img.rarray1 = written.warray1;
  img.rarray2 = written.warray2;
  img.rarray3 = written.warray3;
  return img;
}

TEST(CodecProperties, DecodingWhatWasEncodedGivesTheRecordBack) {
  Gen gen(2024);
  for (int n = 0; n < kCases; ++n) {
    SCOPED_TRACE(n);
    const Record original = gen.record();
    Record rec = original;
    Images img;
    gen.noise(img.databufin);
    gen.noise(img.databufout);
    gen.noise(img.rarray3);
    gen.noise(img.warray1);
    gen.noise(img.warray2);
    gen.noise(img.warray3);
    // conv_databufout leaves the fixed cells of array 3 alone, so without this call they would
    // still hold noise.
    deflt5001warray3(img);
    ASSERT_EQ(conv_databufout(rec, img), 9);

    Record want = original;
    want.recestime = original.baudrate ? 3 : 2;
    EXPECT_EQ(differences(want, rec), std::vector<std::string>{}) << "only recestime changes";

    Record got;
    // A field that the decoder fails to set keeps 0x5A bytes and shows up as a difference.
    std::memset(&got, 0x5A, sizeof got);
    conv_databufin(got, read_back(img));
    // The image holds only 0xFF for an inactive folder, not its length, so such a folder decodes
    // as 01.
    for (Structpbox& f : want.pubbox)
      if (f.active) set(f.length, "01");
    expect_pair(want, 0);
    expect_pair(want, 2);
    set(want.chihead, "ZZ");
    set(want.enghead, "ZZ");
    set(want.clrhead, "ZZ");
    // The heads are expected as ZZ because the decoder does not give their original texts back.
    ASSERT_EQ(differences(want, got), std::vector<std::string>{});
  }
}

// `cells` with the cells in `changes` set to their values.
Cells with(Cells cells, std::initializer_list<std::pair<int, uint8_t>> changes) {
  for (auto [n, v] : changes) cells[n] = v;
  return cells;
}

// Expects cells of 0 or 1, most significant first; a larger value would spill into the
// neighbouring bits.
uint32_t field_at(const Cells& cells, int first) {
  uint32_t field = 0;
  for (int i = 0; i < 18; ++i) field = field << 1 | cells[first + i];
  return field;
}

// Index of the first address whose read field is rejected, or 9.
uint8_t expected_result(const Images& img) {
  // The field alone decides a refusal, since a refused block covers all eight frames of one field.
  // Results 7 and 8 cannot arise, because both decoded addresses of a pair take the same frame
  // cells.
  const uint32_t fields[4] = {field_at(img.rarray1, 1), field_at(img.rarray1, 20),
                              field_at(img.rarray2, 1), field_at(img.rarray2, 20)};
  for (uint8_t k = 0; k < 4; ++k)
    for (uint32_t rejected : kRejectedFields)
      if (fields[k] == rejected) return k;
  return 9;
}

TEST(CodecProperties, EncodingWhatWasDecodedGivesTheImageBack) {
  Gen gen(77);
  int passed = 0;
  for (int n = 0; n < kCases; ++n) {
    SCOPED_TRACE(n);
    Images img{};
    gen.read_side(img);
    chkdata(img);
    gen.noise(img.databufout);
    gen.noise(img.warray1);
    gen.noise(img.warray2);
    gen.noise(img.warray3);
    // Taken after chkdata, so the expectations below start from the corrected read side, and after
    // the noise, so they also know the old write side.
    const Images before = img;
    Record rec{};
    initram(rec);
    conv_databufin(rec, img);
    deflt5001warray3(img);
    const uint8_t result = conv_databufout(rec, img);
    ASSERT_EQ(result, expected_result(before));
    if (result != 9) {
      EXPECT_EQ(img.databufout, before.databufout);
      continue;
    }
    ++passed;

    Image want = before.databufin;
    // Bits 7 and 2 of byte 39 are neither carried nor held by the record, so 0xFF comes back as
    // 0x7B.
    want[39] &= static_cast<uint8_t>(~0x84);
    // A clear bit 6 decodes as urgcalltype 4 whatever bits 5 and 4 say, and type 4 is written with
    // both clear: 0xB6 comes back as 0x86.
    if (!(want[28] & 0x40)) want[28] &= static_cast<uint8_t>(~0x30);
    // The record keeps folder lengths but not positions, so active folders are packed again from
    // call number 0. If the first active folder was read as 20 to 24, its length is 5 and it comes
    // back as 0 to 4. The last byte of an inactive folder keeps what the write side held.
    uint8_t callno = 0;
    for (int k = 0; k < 12; ++k) {
      uint8_t& first = want[40 + 2 * k];
      uint8_t& last = want[41 + 2 * k];
      if (first == 0xFF) {
        last = before.databufout[41 + 2 * k];
        continue;
      }
      const uint8_t len = static_cast<uint8_t>(last - first + 1);
      first = callno;
      last = static_cast<uint8_t>(callno + len - 1);
      callno = static_cast<uint8_t>(callno + len);
    }
    // Only digits, the point (E) and C survive the channel text; the other four nibbles come back
    // as C, so 0xEB becomes 0xEC.
    auto channel = [](int nibble) {
      return nibble == 0xA || nibble == 0xB || nibble == 0xD || nibble == 0xF ? 0xC : nibble;
    };
    for (int i = 120; i <= 123; ++i)
      want[i] = static_cast<uint8_t>(channel(want[i] >> 4) << 4 | channel(want[i] & 0xF));
    want[112] = 0x2B;
    want[113] = 0x2D;
    want[114] = 0x2A;
    // Summed last, because the changes above, including the fixed head bytes, all count in the
    // checksum.
    uint8_t sum = 0;
    for (int i = 0; i < 127; ++i) sum = static_cast<uint8_t>(sum + want[i]);
    want[127] = static_cast<uint8_t>(~sum);
    ASSERT_EQ(img.databufout, want);

    EXPECT_EQ(img.warray1, before.rarray1);
    EXPECT_EQ(img.warray2, before.rarray2);
    Cells w3 = with(before.rarray3, {{23, 0},
                                     {24, 0},
                                     {6, 1},
                                     {8, 1},
                                     {37, 1},
                                     {13, 0},
                                     {14, 0},
                                     {15, 0},
                                     {16, 0},
                                     {19, 0},
                                     {21, 0},
                                     {22, 0},
                                     {36, 0}});
    // Cell 20 at 0 means no syncdelay, so the encoder skips cells 11 and 12 and they keep the
    // write side's noise. Cell 17 at 0 does the same for cell 18.
    if (before.rarray3[20] == 0)
      w3 = with(w3, {{11, before.warray3[11]}, {12, before.warray3[12]}});
    if (before.rarray3[17] == 0) w3 = with(w3, {{18, before.warray3[18]}});
    ASSERT_EQ(img.warray3, w3);
  }
  // Refused rounds skip the image comparison, so without this bound the test could pass while
  // checking almost nothing.
  EXPECT_GT(passed, kCases / 2) << "most cases should reach the image";
}

TEST(CodecProperties, EncodedImagesPassTheChecks) {
  Gen gen(5);
  for (int n = 0; n < kCases; ++n) {
    SCOPED_TRACE(n);
    Record rec = gen.record();
    // What the editor cannot change: callend and the heads.
    rec.callend = 2;
    set(rec.chihead, "2B");
    set(rec.enghead, "2D");
    set(rec.clrhead, "2A");
    // Whatever was read before is carried, and must not spoil the checks.
    Images img;
    gen.noise(img.databufin);
    gen.noise(img.databufout);
    gen.noise(img.rarray3);
    gen.noise(img.warray3);
    deflt5001warray3(img);
    ASSERT_EQ(conv_databufout(rec, img), 9);
    Images back = read_back(img);
    EXPECT_EQ(checksum126(back.databufin), back.databufin[127]);
    EXPECT_EQ(chk5001rarray3(back), 0);
    // chkdata can change what it is given, so its result 1 is backed up by comparing with a copy.
    const Images unchecked = back;
    ASSERT_EQ(chkdata(back), 1);
    EXPECT_EQ(back.databufin, unchecked.databufin);
    EXPECT_EQ(back.rarray3, unchecked.rarray3);
  }
}

// Adds up the leading run of active folders and stops at the first inactive one. The sum can reach
// 12 * 99 = 1188, well past the limit of 100.
int total_active(const Record& rec) {
  int total = 0;
  for (int k = 0; k < 12 && rec.pubbox[k].active == 0; ++k)
    total += decimal_value(rec.pubbox[k].length, 2);
  return total;
}

TEST(CodecProperties, CorrectedFoldersFollowTheRules) {
  Gen gen(9);
  for (int n = 0; n < kCases; ++n) {
    SCOPED_TRACE(n);
    Bench bench;
    Record& rec = bench.sys.rec;
    rec = gen.record();
    // Folders as the editor leaves them before a correction: a leading run of
    // active folders of any lengths, the edited one possibly 00.
    const uint8_t submode = static_cast<uint8_t>(gen.num(0, 11));
    const int active = gen.num(0, 12);
    for (int k = 0; k < 12; ++k) {
      rec.pubbox[k].active = k < active ? 0 : 1;
      // A zero length is allowed only in the edited folder or in an inactive one.
      const bool may_be_zero = k == submode || k >= active;
      gen.decimal(rec.pubbox[k].length, gen.num(may_be_zero ? 0 : 1, 99));
    }
    const Mode mode = static_cast<Mode>(gen.num(0, static_cast<int>(kLastMode)));
    bench.sys.ed.mode = mode;
    bench.sys.ed.submode = submode;
    const Record before = rec;
    // Must be asked before the correction, which changes the same record; the answer selects the
    // expectation further down.
    const bool was_in_order = chk_pboxlength(bench.sys) == 1;

    correct_pboxlength(bench.sys);
    EXPECT_EQ(chk_pboxlength(bench.sys), 1);
    EXPECT_EQ(bench.sys.ed.mode, mode);
    EXPECT_EQ(bench.sys.ed.submode, submode);
    int run = 0;
    while (run < 12 && rec.pubbox[run].active == 0) ++run;
    for (int k = run; k < 12; ++k) EXPECT_EQ(rec.pubbox[k].active, 1) << "leading run, " << k;
    for (int k = 0; k < run; ++k) EXPECT_NE(text(rec.pubbox[k].length), "00") << k;
    // This holds even when the edited folder is inactive, which the loop over the leading run
    // would not cover.
    EXPECT_NE(text(rec.pubbox[submode].length), "00");
    EXPECT_LE(total_active(rec), 100);
    if (was_in_order) {
      EXPECT_EQ(differences(before, rec), std::vector<std::string>{});
    } else if (total_active(before) > 100) {
      // Lengths 60 and 60 total 120, so after the correction the active folders must add up to
      // exactly 100, not merely to less.
      EXPECT_EQ(total_active(rec), 100) << "a cut keeps the whole budget";
    }
    for (int k = 0; k < 12; ++k) EXPECT_EQ(text(rec.pubbox[k].title), text(before.pubbox[k].title));
  }
}

// Read sides of any content: corrected once, they pass; decoded, every
// value is in its domain; encoded again, they pass the checks.
TEST(CodecProperties, AnyReadSideIsSafeAndComesOutInOrder) {
  Gen gen(31337);
  for (int n = 0; n < kCases; ++n) {
    SCOPED_TRACE(n);
    Images img;
    // Four kinds of read side take turns: all ones or all zeros, noise throughout, noise with
    // cells from gen.bits, and the output of gen.read_side. In kind 0, n % 8 is either 0, filling
    // with 0xFF, or 4, filling with 0x00.
    const int kind = n % 4;
    if (kind == 0) {
      const uint8_t fill = n % 8 == 0 ? 0xFF : 0x00;
      img.databufin.fill(fill);
      for (Cells* c : {&img.rarray1, &img.rarray2, &img.rarray3}) c->fill(fill);
    } else {
      gen.noise(img.databufin);
      for (Cells* c : {&img.rarray1, &img.rarray2, &img.rarray3}) {
        if (kind == 1)
          gen.noise(*c);
        else
          gen.bits(*c);
      }
      if (kind == 3) gen.read_side(img);
    }
    chkdata(img);
    // One pass must be enough: a second chkdata, run on a copy, has to return 1.
    Images again = img;
    ASSERT_EQ(chkdata(again), 1);

    Bench bench;
    Record& rec = bench.sys.rec;
    initram(rec);
    conv_databufin(rec, img);
    EXPECT_LE(rec.alerttime, 3);
    EXPECT_LE(rec.msgdisptime, 3);
    EXPECT_LE(rec.urgcalltype, 4);
    EXPECT_LE(rec.repeatcall, 2);
    EXPECT_LE(rec.syncdelay, 4);
    EXPECT_LE(rec.callend, 2);
    EXPECT_LE(rec.recestime, 3);
    EXPECT_EQ(rec.recestime, rec.baudrate ? 3 : 2);
    for (uint8_t v : {rec.lowcelldelay, rec.numchar, rec.gbcns, rec.baudrate, rec.remindalt,
                      rec.chidecode, rec.dateformat, rec.menumodf, rec.pubcallno, rec.pboxmode})
      EXPECT_LE(v, 1);
    for (const Structaddr& a : rec.address) {
      EXPECT_LE(a.msgtype, 1);
      EXPECT_LE(a.pnenable, 1);
      for (uint8_t t : {a.disptypea, a.disptypeb, a.disptypec, a.disptyped}) EXPECT_LE(t, 3);
    }
    const int contrast = decimal_value(rec.lcdcontbase, 2);
    EXPECT_GE(contrast, 8);
    EXPECT_LE(contrast, 63);
    // chk_pboxlength takes submode from the editor state, so the decoded folders are checked with
    // each of the twelve values.
    for (uint8_t s = 0; s < 12; ++s) {
      bench.sys.ed.submode = s;
      EXPECT_EQ(chk_pboxlength(bench.sys), 1) << "submode " << int(s);
    }

    deflt5001warray3(img);
    const uint8_t result = conv_databufout(rec, img);
    ASSERT_LE(result, 9);
    // A refusal is a valid outcome here, since arbitrary cells can hold an address that the
    // encoder rejects; there is then no new image to check.
    if (result != 9) continue;
    Images back = read_back(img);
    EXPECT_EQ(chkdata(back), 1);
    EXPECT_EQ(chk5001rarray3(back), 0);
  }
}

}  // namespace
}  // namespace k55
