// The PCF5001 model against the programme's frames.
#include <gtest/gtest.h>

#include "bench.h"

namespace k55::pager::test {
namespace {

// Sends frames to the virtual PCF5001 decoder, whole ones through wr_array and rd_array or
// hand-made ones with a single timing or level bent. A reset has to come before the first frame,
// or the decoder ignores it. Outcomes are judged by the pager's memory, the stores Bench records
// and the log of steps, where timing faults appear as violations. Time is virtual and given in
// counts.
constexpr uint32_t kPulse = 11931;

Cells cells_from(uint32_t seed) {
  Cells cells{};
  // The remainder keeps the shift below the seed's 32 bits, so the pattern repeats after 29 cells.
  // Seed 7 sets cells 0, 1 and 2 and again 29, 30 and 31.
  for (int i = 0; i < 38; ++i) cells[i] = static_cast<uint8_t>((seed >> (i % 29)) & 1);
  return cells;
}

// One bit with chosen set-up and clock times, in counts.
void bit(Link& link, uint8_t value, uint32_t setup, uint32_t high, uint32_t low) {
  value == 1 ? set_write_data(link) : clr_write_data(link);
  // The data level has to stand for the set-up time before the clock rises, so the line is set
  // first and the clock only after this delay.
  link.clock.delay(setup);
  set_clock(link);
  link.clock.delay(high);
  clr_clock(link);
  link.clock.delay(low);
}

void pulse(Link& link, uint32_t counts) {
  // Write data must be low for the whole pulse, otherwise the decoder logs a violation, so it is
  // cleared before the enable rises.
  clr_write_data(link);
  set_mhz_enable(link);
  link.clock.delay(counts);
  clr_mhz_enable(link);
}

// A write frame laid out as the programme does it, with chosen pulse lengths.
void write_frame(Link& link, int arrayno, const Cells& cells, uint32_t erase, uint32_t program) {
  frame_start(link);
  // A leading 0 makes this a write frame; the read frames below start with 1.
  write_1bit(link, 0);
  // The two address bits are 0, 1 for array 1, then 1, 0 for array 2 and 1, 1 for array 3.
  write_1bit(link, arrayno != 1 ? 1 : 0);
  write_1bit(link, arrayno != 2 ? 1 : 0);
  pulse(link, erase);
  // The dummy bit between the erase pulse and the first cell. It is not stored.
  write_1bit(link, 0);
  for (uint8_t cell : cells) write_1bit(link, cell);
  pulse(link, program);
  for (uint8_t b : {0, 1, 1}) write_1bit(link, b);
}

class Decoder : public ::testing::Test {
 protected:
  // Resets only the fixture's bench. A test that makes its own Bench has to reset that one itself.
  void SetUp() override { reset_5001(bench.link); }
  Bench bench;
  Images img{};
};

TEST_F(Decoder, EachArrayWrittenAloneReadsBack) {
  for (int arrayno = 1; arrayno <= 3; ++arrayno) {
    SCOPED_TRACE(arrayno);
    Bench b;
    Images img{};
    reset_5001(b.link);
    // Multiplying the seed gives each array a different pattern, so a frame stored in the wrong
    // place cannot match by chance.
    warray(img, arrayno) = cells_from(0x2A5F3C1u * arrayno);
    b.pager.clear_log();
    wr_array(b.link, img, arrayno);
    Memory expected = patterned();
    std::copy(warray(img, arrayno).begin(), warray(img, arrayno).end(),
              expected.begin() + kArrayOffset[arrayno]);
    EXPECT_EQ(b.pager.memory(), expected);  // the other arrays and the EEPROM untouched
    // One store for the whole array, not one per cell.
    ASSERT_EQ(b.stores.size(), 1u);
    EXPECT_EQ(b.stores[0], expected);

    for (int read = 1; read <= 3; ++read) rd_array(b.link, img, read);
    for (int read = 1; read <= 3; ++read) EXPECT_EQ(rarray(img, read), array_of(expected, read));
    const std::vector<Step> expected_log = {
        {Event::frame_write, arrayno}, {Event::array_stored, arrayno}, {Event::frame_read, 1},
        {Event::frame_read, 2},        {Event::frame_read, 3},
    };
    EXPECT_EQ(b.steps(), expected_log);
    EXPECT_EQ(b.pager.timing_violations(), 0u);
  }
}

TEST_F(Decoder, ReadLeavesTheLinesAtRestAndReadDataIdle) {
  rd_array(bench.link, img, 2);
  EXPECT_EQ(img.rarray2, array_of(patterned(), 2));
  EXPECT_FALSE(bench.pager.get(Line::read_data));  // pin 11 idles low
  EXPECT_EQ(bench.pager.timing_violations(), 0u);
}

TEST_F(Decoder, ShortMhzPulseStoresNothingAndIsCounted) {
  struct Case {
    uint32_t erase, program;
    uint32_t violations;
  };
  // One count below kPulse, 11930, is already too short, and either pulse alone is enough to
  // prevent the store. Two short pulses count as two violations.
  for (const Case& c : {Case{kPulse - 1, kPulse, 1}, Case{kPulse, kPulse - 1, 1},
                        Case{kPulse, 2000, 1}, Case{100, 100, 2}}) {
    SCOPED_TRACE(testing::Message() << c.erase << " " << c.program);
    Bench b;
    reset_5001(b.link);
    write_frame(b.link, 1, cells_from(0x155), c.erase, c.program);
    EXPECT_EQ(b.pager.memory(), patterned());
    EXPECT_TRUE(b.stores.empty());
    EXPECT_EQ(b.pager.timing_violations(), c.violations);
  }
  write_frame(bench.link, 1, cells_from(0x155), kPulse, kPulse);  // whole pulses store
  EXPECT_EQ(array_of(bench.pager.memory(), 1), cells_from(0x155));
}

TEST_F(Decoder, MhzPulseAnywhereElseSpoilsTheFrame) {
  frame_start(bench.link);
  write_1bit(bench.link, 0);
  write_1bit(bench.link, 0);
  write_1bit(bench.link, 1);
  pulse(bench.link, kPulse);
  write_1bit(bench.link, 0);
  // A full-length pulse in the wrong place. The later program pulse is correct in itself, yet the
  // frame is already spoilt and its store is refused.
  pulse(bench.link, kPulse);  // between the dummy bit and the cells
  for (uint8_t cell : cells_from(7)) write_1bit(bench.link, cell);
  pulse(bench.link, kPulse);
  EXPECT_EQ(bench.pager.memory(), patterned());
  const std::vector<Step> steps = bench.steps();
  EXPECT_EQ(std::count(steps.begin(), steps.end(), Step{Event::stray_mhz}), 1);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), Step{Event::store_refused, 1}), 1);
}

TEST_F(Decoder, WriteDataNotLowThroughAnMhzPulseIsCounted) {
  struct Case {
    bool rise, middle, fall;  // write data at the pulse's rise, inside it, at its fall
    int violations;
  };
  for (const Case& c :
       {Case{false, false, false, 0}, Case{true, true, true, 1}, Case{false, true, false, 1}}) {
    SCOPED_TRACE(testing::Message() << c.rise << c.middle << c.fall);
    Bench b;
    reset_5001(b.link);
    frame_start(b.link);
    // Addresses array 1 for writing, so the pulse that follows falls where the erase pulse
    // belongs.
    for (uint8_t v : {0, 0, 1}) write_1bit(b.link, v);
    // Write data at `level` for a third of a pulse.
    auto hold = [&b](bool level) {
      level ? set_write_data(b.link) : clr_write_data(b.link);
      // Three holds inside the pulse last 3 * 3978 = 11934 counts, just over kPulse, so the length
      // is in order and only the write data level can cause a violation.
      b.clock.delay(kPulse / 3 + 1);
    };
    // Sets the level before the enable rises, so that c.rise is what the decoder sees at the edge.
    hold(c.rise);
    set_mhz_enable(b.link);
    hold(c.rise);
    hold(c.middle);
    hold(c.fall);
    clr_mhz_enable(b.link);
    const std::vector<Step> steps = b.steps();
    EXPECT_EQ(std::count(steps.begin(), steps.end(),
                         Step{Event::violation, 0, Violation::mhz_write_data}),
              c.violations);
  }
}

TEST_F(Decoder, FramesBeforeTheFirstResetAreIgnored) {
  Bench fresh;
  set_data_enable(fresh.link);  // the rest levels, but no P16 pulse
  set_write_data(fresh.link);
  set_p09(fresh.link);
  Images read{};
  warray(read, 2) = cells_from(99);
  wr_array(fresh.link, read, 2);
  rd_array(fresh.link, read, 2);
  EXPECT_EQ(fresh.pager.memory(), patterned());
  // An unanswered read leaves pin 11 idling low, and low reads as 1, so all 38 cells come back as
  // ones.
  EXPECT_TRUE(
      std::all_of(read.rarray2.begin(), read.rarray2.end(), [](uint8_t c) { return c == 1; }));
}

TEST_F(Decoder, BitTimingFaultsAreCounted) {
  struct Case {
    uint32_t setup, high, low;
    Violation violation;
  };
  // The first row is the good reference. The others shorten one time each, to 40 counts of set-up
  // or 70 of clock high.
  for (const Case& c : {Case{49, 78, 78, Violation::none}, Case{40, 78, 78, Violation::setup},
                        Case{49, 70, 78, Violation::clock_high}}) {
    SCOPED_TRACE(to_string(c.violation));
    Bench b;
    reset_5001(b.link);
    frame_start(b.link);
    for (uint8_t v : {1, 0, 1}) bit(b.link, v, c.setup, c.high, c.low);
    if (c.violation == Violation::none) {
      EXPECT_EQ(b.pager.timing_violations(), 0u);
      continue;
    }
    const std::vector<Step> steps = b.steps();
    // All three bits are sent with the same fault, and each is counted.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), Step{Event::violation, 0, c.violation}), 3);
  }
}

TEST_F(Decoder, ReadClockLowTooShortIsCounted) {
  frame_start(bench.link);
  for (uint8_t v : {1, 0, 1}) write_1bit(bench.link, v);
  set_clock(bench.link);
  bench.clock.delay(49);
  clr_data_enable(bench.link);
  clr_clock(bench.link);
  // Other bits here wait 78 counts with the clock low; 60 is too few.
  bench.clock.delay(60);  // the decoder needs 65 us to put out cell 0
  set_clock(bench.link);
  bench.clock.delay(78);
  clr_clock(bench.link);
  EXPECT_EQ(bench.pager.timing_violations(), 1u);
  EXPECT_EQ(bench.steps().back().violation, Violation::clock_low);
}

TEST_F(Decoder, DataEnableStillHighAtTheTurnaroundIsCounted) {
  frame_start(bench.link);
  for (uint8_t v : {1, 0, 1}) write_1bit(bench.link, v);
  set_clock(bench.link);
  bench.clock.delay(49);
  // The clock falls while data enable is still high, the reverse of the order used for a proper
  // read, where data enable drops first.
  clr_clock(bench.link);
  clr_data_enable(bench.link);
  EXPECT_EQ(bench.pager.timing_violations(), 1u);
  EXPECT_EQ(bench.steps().back().violation, Violation::turnaround);
}

TEST_F(Decoder, ReadDataShowsEachCellInvertedOnThePinBeforeItsPulse) {
  frame_start(bench.link);
  for (uint8_t v : {1, 1, 0}) write_1bit(bench.link, v);  // read array 2
  set_clock(bench.link);
  bench.clock.delay(49);
  clr_data_enable(bench.link);
  clr_clock(bench.link);
  const Cells cells = array_of(patterned(), 2);
  for (int i = 0; i < 38; ++i) {
    // The cell must be on the pin after this wait, before its own clock pulse; the pulse below
    // then moves on to the next one.
    bench.clock.delay(78);
    // Pin 11 is low while the cell is 1.
    EXPECT_EQ(bench.pager.get(Line::read_data) ? 0 : 1, cells[i]) << i;
    // Lifting data enable in mid-frame only hides the cell. Once it is low again the frame goes
    // on, and the following cells still have to match.
    set_data_enable(bench.link);
    EXPECT_FALSE(bench.pager.get(Line::read_data)) << "data enable high lets pin 11 idle low";
    clr_data_enable(bench.link);
    set_clock(bench.link);
    bench.clock.delay(78);
    clr_clock(bench.link);
  }
  EXPECT_EQ(bench.pager.timing_violations(), 0u);
}

}  // namespace
}  // namespace k55::pager::test
