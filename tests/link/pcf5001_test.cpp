/*
 * Checks the reset, the single bits and the whole array frames of the PCF5001 code on a simulated
 * cable. A test::Wire records the line changes, waits and samples; short operations are compared
 * with that record word for word, while frames go through test::decode_frames and are judged by
 * their bits, pulses and data-enable changes. Samples are answered by the input function that a
 * test installs. Frames start from the rest levels and must leave the lines there again, because
 * the next frame relies on them.
 */
#include "link/pcf5001.h"

#include <gtest/gtest.h>

#include "wire.h"

namespace k55 {
namespace {

// Clock 0, data enable 1, write data 1, MHz enable 0, P09 1 and P16 0.
void expect_at_rest(const test::Wire& w) {
  EXPECT_FALSE(w.level(Line::clock));
  EXPECT_TRUE(w.level(Line::data_enable));
  EXPECT_TRUE(w.level(Line::write_data));
  EXPECT_FALSE(w.level(Line::mhz_enable));
  EXPECT_TRUE(w.level(Line::p09));
  EXPECT_FALSE(w.level(Line::p16));
}

// The lines as a read frame or a write frame starts from them.
test::Wire rested() {
  test::Wire w;
  // start_high sets levels without adding to the record, so a test's expected text begins with the
  // operation itself.
  w.start_high({Line::data_enable, Line::write_data, Line::p09});
  return w;
}

TEST(Pcf5001, ResetPulsesP16AndWaitsOneSecond) {
  test::Wire w;
  // Each of the six lines that reset moves starts opposite to the first level it is given: these
  // four high, data enable and P16 low. Every step is then a real change.
  w.start_high({Line::p09, Line::mhz_enable, Line::write_data, Line::clock});
  reset_5001(w.link);
  std::string expected =
      "mhz_enable=0 data_enable=1 write_data=0 clock=0 p09=0 p16=1 wait 49 p09=1 p16=0 "
      "write_data=1";
  // The second is made of 100 waits of 11931 counts, 1193100 in all, so one count is a little
  // under a microsecond.
  for (int i = 0; i < 100; ++i) expected += " wait 11931";
  EXPECT_EQ(w.take(), expected);
  expect_at_rest(w);
  // The serial-EEPROM lines are not touched.
  for (const Line line : {Line::reset, Line::scl, Line::sda}) EXPECT_FALSE(w.level(line));
}

TEST(Pcf5001, WritesOneBitWithItsTimes) {
  struct Case {
    uint8_t bitdata;
    const char* sequence;
  };
  // Only the value 1 is sent as 1. The cases 2 and 0xFF guard against a test for non-zero or for
  // the lowest bit, either of which would send 0xFF as 1.
  const Case cases[] = {
      {1, "write_data=1 wait 49 clock=1 wait 78 clock=0 wait 78"},
      {0, "write_data=0 wait 49 clock=1 wait 78 clock=0 wait 78"},
      {2, "write_data=0 wait 49 clock=1 wait 78 clock=0 wait 78"},
      {0xFF, "write_data=0 wait 49 clock=1 wait 78 clock=0 wait 78"},
  };
  for (const Case& c : cases) {
    test::Wire w;
    // Write data starts at the opposite of the level to be sent, so setting it is a change in
    // every case.
    if (c.bitdata != 1) w.start_high({Line::write_data});
    write_1bit(w.link, c.bitdata);
    EXPECT_EQ(w.take(), c.sequence) << int{c.bitdata};
  }
}

TEST(Pcf5001, ReadsOneBitWhileTheClockIsLow) {
  for (const bool pin : {false, true}) {
    test::Wire w = rested();
    w.input = [pin](Line) { return pin; };
    EXPECT_EQ(rd_1bit(w.link), pin ? 0 : 1) << "the bit is pin 11 inverted";
    // The call ends on the falling clock without waiting, and the 78 counts at the start of the
    // next call give that low phase its length. The sample is taken at the end of it, before the
    // clock rises.
    EXPECT_EQ(w.take(), "wait 78 data_enable=0 read_data? clock=1 wait 78 clock=0");
  }
}

TEST(Pcf5001, FrameStartDropsWriteDataUnderAHighClock) {
  test::Wire w = rested();
  frame_start(w.link);
  // Within a bit, write data is set while the clock is low. Here it falls while the clock is high,
  // which sets the start of a frame apart from data.
  EXPECT_EQ(w.take(), "clock=1 write_data=0 wait 49 clock=0");
}

struct ArrayCase {
  uint16_t arrayno;
  // The array number as two bits, the higher one first: array 2 goes out as 1, then 0.
  const char* number_bits;
  // Pointers to members let one loop check that a number selects its own pair of arrays.
  Cells Images::*rarray;
  Cells Images::*warray;
};
const ArrayCase kArrays[] = {
    {1, "01", &Images::rarray1, &Images::warray1},
    {2, "10", &Images::rarray2, &Images::warray2},
    {3, "11", &Images::rarray3, &Images::warray3},
};

Cells pattern(int seed) {
  Cells c{};
  // An even seed gives runs of three, 000111, and an odd seed repeats 010. For seed 5 and cell 4
  // the sum is 20 + 1 = 21, so the cell is 1.
  for (int i = 0; i < 38; ++i) c[i] = static_cast<uint8_t>((i * seed + i / 3) % 2);
  return c;
}

// Direction 0, the array number, the first pulse, a 0, the 38 cells, the
// second pulse, then 0 1 1: 45 bits with the pulses after the third and the
// forty-second; data enable never moves.
TEST(Pcf5001, WriteFrameShape) {
  for (const ArrayCase& a : kArrays) {
    SCOPED_TRACE(a.arrayno);
    test::Wire w = rested();
    Images img{};
    img.*a.warray = pattern(a.arrayno + 4);
    (img.*a.warray)[5] = 7;  // anything but 1 goes out as 0
    wr_array(w.link, img, a.arrayno);
    std::string cells;
    for (int i = 0; i < 38; ++i) cells += (img.*a.warray)[i] == 1 ? '1' : '0';
    const auto frames = test::decode_frames(w.changes);
    ASSERT_EQ(frames.size(), 1u);
    const test::Frame& f = frames[0];
    EXPECT_EQ(f.bits, std::string("0") + a.number_bits + "0" + cells + "011");
    // The first pulse follows the direction and the two number bits, 1 + 2 = 3. The second follows
    // the 0 and the 38 cells as well, 3 + 1 + 38 = 42.
    EXPECT_EQ(f.pulses_after, (std::vector<int>{3, 42}));
    ASSERT_EQ(f.pulse_lengths.size(), 2u);
    for (uint64_t len : f.pulse_lengths) EXPECT_GE(len, 11931u);
    EXPECT_TRUE(f.data_enable_low_after.empty());
    EXPECT_TRUE(f.data_enable_high_after.empty());
    expect_at_rest(w);
  }
}

// Direction 1 and the array number, a turnaround clock, 38 samples while
// data enable is low, then 1 1 1: 45 clocks. Only the numbered rarray moves.
TEST(Pcf5001, ReadFrameShapeAndCells) {
  for (const ArrayCase& a : kArrays) {
    SCOPED_TRACE(a.arrayno);
    test::Wire w = rested();
    const Cells sent = pattern(a.arrayno + 1);
    int sample = 0;
    // Each sample uses up one cell, so a sample too many or too few shows in the count checked
    // below.
    w.input = [&](Line) { return sent[sample++] != 1; };  // a cell of 1 holds pin 11 low
    Images img{};
    // No sample can give 9, so an array that still holds it was not written to.
    for (Cells* c :
         {&img.rarray1, &img.rarray2, &img.rarray3, &img.warray1, &img.warray2, &img.warray3})
      c->fill(9);
    const Images before = img;
    rd_array(w.link, img, a.arrayno);
    EXPECT_EQ(sample, 38);
    EXPECT_EQ(img.*a.rarray, sent);
    for (const ArrayCase& other : kArrays) {
      if (other.arrayno != a.arrayno) {
        EXPECT_EQ(img.*other.rarray, before.*other.rarray);
      }
      EXPECT_EQ(img.*other.warray, before.*other.warray);
    }
    const auto frames = test::decode_frames(w.changes);
    ASSERT_EQ(frames.size(), 1u);
    const test::Frame& f = frames[0];
    ASSERT_EQ(f.bits.size(), 45u);
    EXPECT_EQ(f.bits.substr(0, 3), std::string("1") + a.number_bits);
    EXPECT_EQ(f.bits.substr(42), "111");
    // Data enable falls after the three command bits and the turnaround clock, 3 + 1 = 4, and
    // rises 38 samples later, at 42.
    EXPECT_EQ(f.data_enable_low_after, std::vector<int>{4});
    EXPECT_EQ(f.data_enable_high_after, std::vector<int>{42});
    EXPECT_TRUE(f.pulses_after.empty());
    expect_at_rest(w);
  }
}

TEST(Pcf5001, NoFrameForAnArrayThatDoesNotExist) {
  for (uint16_t arrayno : {uint16_t{0}, uint16_t{4}}) {
    test::Wire w = rested();
    Images img{};
    EXPECT_THROW(rd_array(w.link, img, arrayno), std::out_of_range);
    EXPECT_THROW(wr_array(w.link, img, arrayno), std::out_of_range);
    // The number is checked before any line moves; an exception thrown later would leave a frame
    // half sent.
    EXPECT_TRUE(w.log.empty());
  }
}

TEST(Pcf5001, CopyAndCompareAllCells) {
  Cells a = pattern(3), b{};
  mov38(b, a);
  EXPECT_EQ(b, a);
  EXPECT_EQ(cmp38(a, b), 1);
  // The first, a middle and the last cell: a comparison that started late or stopped early would
  // miss one of them.
  for (int i : {0, 20, 37}) {
    Cells c = a;
    c[i] ^= 1;
    EXPECT_EQ(cmp38(a, c), 0) << i;
    EXPECT_EQ(cmp38(c, a), 0) << i;
  }
}

}  // namespace
}  // namespace k55
