// The AT24C01 model against the programme's two-wire master.
#include <gtest/gtest.h>

#include "bench.h"

namespace k55::pager::test {
namespace {

// Counted in the units that clock.delay takes. Three quarters of it still finds the chip busy, as
// the write cycle test below shows, so a shorter wait could leave the next transfer
// unacknowledged.
constexpr uint32_t kWriteWait = 11931;

class Eeprom : public ::testing::Test {
 protected:
  void SetUp() override {
    release_pin(bench.link);  // the programme's start: bus idle, reset high
    // release_pin leaves reset high, and the chip acknowledges nothing in that state. ini_pin has
    // to follow it before any transfer.
    ini_pin(bench.link);
  }
  // One page write of the bytes at word address `address`, then the wait.
  void page_write(uint8_t address, const std::vector<uint8_t>& bytes) {
    // Sends the start, the device address and the word address, and leaves the bus open so that
    // data bytes can follow directly.
    dummy_wr(bench.link, 0, address);
    for (uint8_t byte : bytes) {
      wr_8bits(bench.link, byte);
      ack_in(bench.link);
    }
    // The bytes are stored on the stop, not as they arrive. Without it the page is dropped, as the
    // repeated start test shows.
    e2stop(bench.link);
    bench.clock.delay(kWriteWait);
  }
  std::vector<uint8_t> sequential_read(uint8_t address, int count) {
    dummy_wr(bench.link, 0, address);
    // A second start without a stop turns the bus round to reading. The word address just sent
    // stays in the chip as the place to read from.
    dadr_rd(bench.link, 0);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
      bytes.push_back(rd_8bits(bench.link));
      // An acknowledge asks the chip for another byte, so the last byte gets none.
      if (i + 1 < count) ack_out(bench.link);
    }
    // One clock pulse without an acknowledge ends the read. The log shows it as Event::nack,
    // before the stop.
    set_scl(bench.link);
    clr_scl(bench.link);
    e2stop(bench.link);
    return bytes;
  }

  Bench bench;
};

TEST_F(Eeprom, WholeImageWrittenByPagesReadsBackInOneSequentialRead) {
  Image out{};
  // The step of 3 makes all 128 values differ, so a byte stored at the wrong address shows. At i =
  // 86 the value is -3, which the cast wraps to 253.
  for (int i = 0; i < 128; ++i) out[i] = static_cast<uint8_t>(255 - i * 3);
  wr_page(bench.link, out, 0);
  Image in{};
  rd_page(bench.link, in, 0);
  release_pin(bench.link);

  EXPECT_EQ(in, out);
  EXPECT_EQ(eeprom_of(bench.pager.memory()), out);
  // 128 bytes at 8 to a page make 16 write cycles.
  EXPECT_EQ(bench.stores.size(), 16u);  // one save per completed write cycle
  EXPECT_EQ(bench.stores.back(), bench.pager.memory());
  EXPECT_EQ(bench.pager.timing_violations(), 0u);
}

TEST_F(Eeprom, ReadsTheStoredMemoryAndStoresNothing) {
  Image in{};
  rd_page(bench.link, in, 0);
  EXPECT_EQ(in, eeprom_of(patterned()));
  EXPECT_EQ(bench.pager.memory(), patterned());
  EXPECT_TRUE(bench.stores.empty());
  EXPECT_EQ(bench.pager.timing_violations(), 0u);
}

TEST_F(Eeprom, PageWriteRollsOverInsideItsPage) {
  // Ten bytes from word address 21 (page 16..23): the last two wrap to 16, 17
  // and land again on 21, 22.
  page_write(21, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  Memory expected = patterned();
  // Values 0, 1, 2 go to 21, 22, 23. Then 3 to 7 fill 16 to 20, and 8 and 9 replace the 0 and 1 at
  // 21 and 22. Address 23 keeps its 2.
  const uint8_t landed[8] = {3, 4, 5, 6, 7, 8, 9, 2};  // addresses 16 to 23
  for (int i = 0; i < 8; ++i) expected[16 + i] = landed[i];
  EXPECT_EQ(bench.pager.memory(), expected);
  EXPECT_EQ(bench.pager.timing_violations(), 0u);
}

TEST_F(Eeprom, AddressPointerWrapsAt128) {
  const Memory memory = patterned();
  struct Case {
    uint8_t address;
    uint8_t first;  // where the read begins
  };
  // From 126 the four reads give 126, 127, 0, 1. The third case sends 254, whose top bit the chip
  // ignores, so it reads the same bytes. Memory goes on past 128 with the array cells, which a
  // pointer that failed to wrap would return.
  for (const Case& c : {Case{126, 126}, Case{127, 127}, Case{0x80 | 126, 126}}) {
    SCOPED_TRACE(static_cast<int>(c.address));
    const std::vector<uint8_t> bytes = sequential_read(c.address, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], memory[(c.first + i) % 128]);
  }
}

TEST_F(Eeprom, WriteInsideTheWriteCycleIsNotAcknowledgedAndIsCounted) {
  dummy_wr(bench.link, 0, 8);
  wr_8bits(bench.link, 0x42);
  ack_in(bench.link);
  e2stop(bench.link);
  // 11931 * 3 / 4 is 8948 counts, still inside the cycle that the stop began.
  bench.clock.delay(kWriteWait * 3 / 4);
  EXPECT_EQ(address_acked(bench.link, 0xA0), 0);  // the cycle lasts the whole wait
  e2stop(bench.link);
  EXPECT_EQ(bench.pager.timing_violations(), 1u);
  // The refused attempt does not spoil the write in progress: after this wait the chip answers and
  // holds 0x42, and the violation count stays at 1.
  bench.clock.delay(kWriteWait);
  EXPECT_EQ(address_acked(bench.link, 0xA0), 1);
  e2stop(bench.link);
  EXPECT_EQ(bench.pager.memory()[8], 0x42);
  EXPECT_EQ(bench.pager.timing_violations(), 1u);
}

TEST_F(Eeprom, AnswersOnlyItsOwnAddressWhileResetIsLow) {
  struct Case {
    uint8_t address;
    uint8_t acked;
  };
  // Device selects 1 and 7, another device type, the address shifted by one.
  for (const Case& c :
       {Case{0xA0, 1}, Case{0xA2, 0}, Case{0xAE, 0}, Case{0xB0, 0}, Case{0x50, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.address));
    EXPECT_EQ(address_acked(bench.link, c.address), c.acked);
    // Each attempt is closed, acknowledged or not, so that the next begins from an idle bus.
    e2stop(bench.link);
  }
  // Reset goes high again, and now even the chip's own address gets no answer.
  release_pin(bench.link);
  EXPECT_EQ(address_acked(bench.link, 0xA0), 0);
  e2stop(bench.link);
  EXPECT_EQ(bench.pager.timing_violations(), 0u);
}

TEST_F(Eeprom, WithResetHighReadsAllOnesAndStoresNothing) {
  release_pin(bench.link);
  Image out{};
  wr_page(bench.link, out, 0);
  Image in{};
  rd_page(bench.link, in, 0);
  // With no chip driving SDA the released line stays high, so each bit reads as 1.
  EXPECT_TRUE(std::all_of(in.begin(), in.end(), [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(bench.pager.memory(), patterned());
  EXPECT_EQ(bench.pager.timing_violations(), 0u);
}

TEST_F(Eeprom, RepeatedStartAbandonsAPageWriteWithoutStop) {
  dummy_wr(bench.link, 0, 40);
  wr_8bits(bench.link, 0x99);
  ack_in(bench.link);
  // No wait is needed before this start, because no stop came and so no write cycle began.
  dadr_rd(bench.link, 0);
  const uint8_t byte = rd_8bits(bench.link);
  set_scl(bench.link);
  clr_scl(bench.link);
  e2stop(bench.link);
  EXPECT_EQ(byte, patterned()[41]);  // the pointer moved on; nothing was written
  EXPECT_EQ(bench.pager.memory(), patterned());
  EXPECT_EQ(bench.pager.timing_violations(), 0u);
}

TEST_F(Eeprom, LogOfATinyWriteAndRead) {
  // The expected list has to begin at the first start of the write.
  bench.pager.clear_log();
  page_write(3, {0x5A});
  EXPECT_EQ(sequential_read(3, 1), std::vector<uint8_t>{0x5A});
  const std::vector<Step> expected = {
      {Event::start},
      {Event::address_write, 0xA0},
      {Event::ack},
      {Event::word_address, 3},
      {Event::ack},
      {Event::data_write, 0x5A},
      {Event::ack},
      {Event::stop},
      {Event::page_stored, 3},
      {Event::start},
      {Event::address_write, 0xA0},
      {Event::ack},
      {Event::word_address, 3},
      {Event::ack},
      {Event::start},
      {Event::address_read, 0xA1},
      {Event::ack},
      {Event::data_read, 0x5A},
      {Event::nack},
      {Event::stop},
  };
  EXPECT_EQ(bench.steps(), expected);
}

TEST_F(Eeprom, LineChangesCloserThan41MicrosecondsAreCounted) {
  struct Case {
    uint32_t gap_counts;
    uint32_t violations;
  };
  // The limit lies between 48 and 49 counts. A fresh Bench for each case starts the violation
  // count at 0.
  for (const Case& c : {Case{49, 0}, Case{48, 1}, Case{0, 1}}) {
    SCOPED_TRACE(c.gap_counts);
    Bench b;
    b.clock.delay(1000);
    b.pager.set(Line::scl, true);
    b.clock.delay(c.gap_counts);
    b.pager.set(Line::sda, true);
    EXPECT_EQ(b.pager.timing_violations(), c.violations);
  }
  Bench both;
  both.clock.delay(1000);
  const LineLevel together[] = {{Line::scl, true}, {Line::sda, true}};
  // Two lines changed in one call count as a gap of 0, which makes one violation, not two.
  both.pager.set_lines(together);  // SCL and SDA in one step
  EXPECT_EQ(both.pager.timing_violations(), 1u);
}

}  // namespace
}  // namespace k55::pager::test
