/*
 * Runs the two-wire EEPROM routines on a recording wire and compares what they did to the lines
 * with expected text. A test sets the starting levels, calls a routine on the wire's link, then
 * reads either the raw steps with their waits or the starts, bytes and stops decoded from the
 * level changes. Where the device has to answer, the input callback supplies one level per sample.
 * The decoded text shows what the master drives, so an acknowledge slot in which it releases SDA
 * appears as 1 even when the callback answers 0.
 */
#include "link/at24c01.h"

#include <gtest/gtest.h>

#include <deque>

#include "link/lines.h"
#include "wire.h"

namespace k55 {
namespace {

// Every step of each primitive, from levels at which each step is a change.
TEST(TwoWire, PrimitivesRunTheirLineSequences) {
  // `high` lists the lines at 1 beforehand: e2stop first pulls scl and sda low, so both start
  // high, while e2start raises both itself and needs none. In `sequence`, "sda?" marks a sample of
  // the input.
  struct Case {
    const char* name;
    void (*op)(Link&);
    std::initializer_list<Line> high;
    const char* sequence;
  };
  const Case cases[] = {
      {"e2start", e2start, {}, "sda=1 wait 49 scl=1 wait 49 sda=0 wait 49 scl=0 wait 49"},
      {"e2stop",
       e2stop,
       {Line::scl, Line::sda},
       "scl=0 wait 49 sda=0 wait 49 scl=1 wait 49 sda=1 wait 49"},
      {"ack_out", ack_out, {Line::sda}, "sda=0 wait 49 scl=1 wait 49 scl=0 wait 49 sda=1 wait 49"},
      {"ack_in", ack_in, {}, "scl=1 wait 49 sda=1 wait 49 sda? scl=0 wait 49"},
      {"ini_pin",
       ini_pin,
       {Line::reset, Line::scl, Line::sda},
       "reset=0 wait 1193 scl=0 wait 49 sda=0 wait 49 scl=1 wait 49 sda=1 wait 49"},
      {"release_pin",
       release_pin,
       {Line::scl, Line::sda},
       "scl=0 wait 49 sda=0 wait 49 scl=1 wait 49 sda=1 wait 49 reset=1"},
  };
  for (const Case& c : cases) {
    test::Wire w;
    w.start_high(c.high);
    c.op(w.link);
    EXPECT_EQ(w.take(), c.sequence) << c.name;
  }
}

TEST(TwoWire, SendsBytesMostSignificantBitFirst) {
  // Only 0x01 proves the bit order: 00, A5 and FF read the same from either end, but 01 sent
  // backwards would decode as 80.
  for (uint8_t byte : {uint8_t{0x00}, uint8_t{0xA5}, uint8_t{0x01}, uint8_t{0xFF}}) {
    test::Wire w;
    w.start_high({Line::scl, Line::sda});  // bus idle
    e2start(w.link);
    wr_8bits(w.link, byte);
    ack_in(w.link);
    e2stop(w.link);
    char expected[16];
    std::snprintf(expected, sizeof expected, "S %02X 1 P", byte);
    EXPECT_EQ(test::decode_i2c(w.changes), expected);
  }
}

// Bits are sampled after SDA is released, one per clock, first sample the
// most significant.
TEST(TwoWire, ReceivesBytesFromTheSdaInput) {
  struct Case {
    std::vector<int> bits;
    uint8_t expected;
  };
  const Case cases[] = {{{0, 0, 0, 0, 0, 0, 0, 0}, 0x00},
                        {{1, 0, 1, 0, 0, 1, 0, 1}, 0xA5},
                        {{0, 0, 0, 0, 0, 0, 0, 1}, 0x01}};
  for (const Case& c : cases) {
    test::Wire w;
    std::deque<int> bits(c.bits.begin(), c.bits.end());
    w.input = [&](Line) {
      const int b = bits.front();
      bits.pop_front();
      return b == 1;
    };
    EXPECT_EQ(rd_8bits(w.link), c.expected);
    // The callback uses up one bit per sample, so an empty queue means all eight were taken.
    EXPECT_TRUE(bits.empty());
  }
}

TEST(TwoWire, DeviceSelectChangesOnlyAddressBitsThreeToOne) {
  struct Case {
    uint8_t eepage, write, read;
  };
  // The low three bits of eepage land in bits 3 to 1: 5 gives A0 + 0A = AA, 8 wraps to A0, and FF
  // counts as 7, giving AE. Reading adds bit 0.
  const Case cases[] = {
      {0, 0xA0, 0xA1}, {5, 0xAA, 0xAB}, {7, 0xAE, 0xAF}, {8, 0xA0, 0xA1}, {0xFF, 0xAE, 0xAF}};
  for (const Case& c : cases) {
    test::Wire w;
    w.start_high({Line::scl, Line::sda});
    dummy_wr(w.link, c.eepage, 0x42);
    dadr_rd(w.link, c.eepage);
    char expected[40];
    // No P before the second S: dummy_wr leaves the transaction open and dadr_rd starts again
    // within it.
    std::snprintf(expected, sizeof expected, "S %02X 1 42 1 S %02X 1", c.write, c.read);
    EXPECT_EQ(test::decode_i2c(w.changes), expected) << int{c.eepage};
  }
}

// One transaction: S A0 A 00 A Sr A1 A, bytes 0 to 126 each with M, byte 127
// with N, P; the bits of the answer land in order.
TEST(TwoWire, ReadIsOneSequentialTransaction) {
  test::Wire w;
  w.start_high({Line::scl, Line::sda});
  Image sent{};
  // 37 is odd, so the 128 bytes all differ and a misplaced one shows.
  for (int i = 0; i < 128; ++i) sent[i] = static_cast<uint8_t>(i * 37 + 11);
  int sample = 0;
  w.input = [&](Line) {
    // Three acknowledges before the data.
    const int k = sample++ - 3;
    // Sample 13 gives k = 10, which is bit 5 of byte 1.
    return k < 0 ? false : ((sent[k / 8] >> (7 - k % 8)) & 1) == 1;
  };
  Image got{};
  rd_page(w.link, got, 0);
  EXPECT_EQ(got, sent);
  std::string expected = "S A0 1 00 1 S A1 1";
  // The data bytes decode as FF because the master leaves SDA released while it reads.
  for (int i = 0; i < 127; ++i) expected += " FF 0";
  expected += " FF 1 P";
  EXPECT_EQ(test::decode_i2c(w.changes), expected);
}

TEST(TwoWire, NothingAnsweringReadsAllOnes) {
  test::Wire w;
  w.input = [](Line) { return true; };
  Image got{};
  rd_page(w.link, got, 0);
  Image ones;
  ones.fill(0xFF);
  EXPECT_EQ(got, ones);
}

// Sixteen transactions at 0, 8, ..., 120, eight bytes each, and the write
// cycle wait after every stop, the last included.
TEST(TwoWire, WriteIsSixteenPagesWithTheirWaits) {
  test::Wire w;
  Image out{};
  for (int i = 0; i < 128; ++i) out[i] = static_cast<uint8_t>(255 - i);
  w.start_high({Line::scl, Line::sda});  // bus idle
  std::vector<uint64_t> times;
  wr_page(w.link, out, 0);
  std::string expected;
  for (int k = 0; k < 16; ++k) {
    char head[24];
    std::snprintf(head, sizeof head, "%sS A0 1 %02X 1", k ? " " : "", 8 * k);
    expected += head;
    for (int i = 0; i < 8; ++i) {
      char byte[8];
      std::snprintf(byte, sizeof byte, " %02X 1", out[8 * k + i]);
      expected += byte;
    }
    expected += " P";
  }
  EXPECT_EQ(test::decode_i2c(w.changes, &times), expected);
  // One time per start and per stop, so page k starts at index 2k and stops at 2k + 1.
  ASSERT_EQ(times.size(), 32u);
  times.push_back(w.now());  // the end stands for the next start
  for (int k = 0; k < 16; ++k) {
    const uint64_t gap = times[2 * k + 2] - times[2 * k + 1];
    EXPECT_GE(gap, 11931u) << "after page " << k;
    EXPECT_LT(gap, 11931u + 500) << "after page " << k;
  }
}

TEST(TwoWire, PageWriteOutsideTheImageIsRefusedBeforeTheBus) {
  test::Wire w;
  Image out{};
  // 120 is the last offset with room for eight bytes; 121 would reach index 128.
  for (int16_t bufcnt : {int16_t{-1}, int16_t{121}, int16_t{200}}) {
    EXPECT_THROW(wr_8bytes(w.link, out, 0, 0, bufcnt), std::out_of_range);
  }
  EXPECT_TRUE(w.log.empty());
}

TEST(TwoWire, VerifyStopsAtTheFirstDifference) {
  Image a{};
  for (int i = 0; i < 128; ++i) a[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(verifybuf(a, a), 1);
  // The first and last bytes catch a comparison that starts late or ends early.
  for (int i : {0, 64, 127}) {
    Image b = a;
    b[i] ^= 0x01;
    EXPECT_EQ(verifybuf(a, b), 0) << i;
  }
}

}  // namespace
}  // namespace k55
