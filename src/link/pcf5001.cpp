#include "link/pcf5001.h"

#include <stdexcept>

#include "link/lines.h"

namespace k55 {

namespace {

constexpr int kResetSteps = 100;

constexpr uint8_t kRead = 1;
constexpr uint8_t kWrite = 0;

// 49 counts: data set-up, frame start, read turnaround, the P16 pulse.
void wait_setup(Link& link) {
  delay(link, kLineSettle);
}

// 78 counts: clock high, clock low.
void wait_half_bit(Link& link) {
  delay(link, kHalfBit);
}

// 11931 counts: the MHz-enable pulse, one step of the reset wait.
void wait_pulse(Link& link) {
  delay(link, kLongWait);
}

// Direction bit, then the array number high bit first: 1 = 01, 2 = 10, 3 = 11.
void frame_head(Link& link, uint8_t direction, uint16_t arrayno) {
  frame_start(link);
  write_1bit(link, direction);
  write_1bit(link, arrayno != 1 ? 1 : 0);
  write_1bit(link, arrayno != 2 ? 1 : 0);
}

// The 10 ms programming pulse. Clock low on entry and exit.
void mhz_pulse(Link& link) {
  clr_write_data(link);
  set_mhz_enable(link);
  wait_pulse(link);
  clr_mhz_enable(link);
}

}  // namespace

// --- reset ----------------------------------------------------------------

// Every line to its rest level, a pulse on P16, then about 1 s for the decoder.
void reset_5001(Link& link) {
  clr_mhz_enable(link);
  set_data_enable(link);
  clr_write_data(link);
  clr_clock(link);
  clr_p09(link);
  set_p16(link);
  wait_setup(link);
  set_p09(link);
  clr_p16(link);
  set_write_data(link);
  for (int i = 0; i < kResetSteps; ++i) wait_pulse(link);
}

// --- bits -----------------------------------------------------------------

// Only the value 1 is sent as 1. Clock low on entry and exit.
void write_1bit(Link& link, uint8_t bitdata) {
  if (bitdata == 1) {
    set_write_data(link);
  } else {
    clr_write_data(link);
  }
  wait_setup(link);
  set_clock(link);
  wait_half_bit(link);
  clr_clock(link);
  wait_half_bit(link);
}

// Sampled while the clock is low. Clock low on entry and exit; data enable
// low on exit. Returns the sampled bit.
uint8_t rd_1bit(Link& link) {
  wait_half_bit(link);
  const uint8_t bit = read_data(link);
  set_clock(link);
  wait_half_bit(link);
  clr_clock(link);
  return bit;
}

// Lines at rest on entry; clock low, write data low on exit.
void frame_start(Link& link) {
  set_clock(link);
  clr_write_data(link);
  wait_setup(link);
  clr_clock(link);
}

// --- frames ---------------------------------------------------------------

// Lines at rest on entry and exit.
void rd_array(Link& link, Images& img, uint16_t arrayno) {
  Cells& cells = rarray(img, arrayno);
  stop_point(link, "array frame", arrayno - 1, 3);
  frame_head(link, kRead, arrayno);
  set_clock(link);
  wait_setup(link);
  clr_data_enable(link);
  clr_clock(link);
  for (uint8_t& cell : cells) {
    cell = rd_1bit(link);
    count_cell(link);
  }
  set_data_enable(link);
  for (int i = 0; i < 3; ++i) write_1bit(link, 1);
}

// Lines at rest on entry and exit; data enable stays high.
void wr_array(Link& link, const Images& img, uint16_t arrayno) {
  const Cells& cells = warray(img, arrayno);
  stop_point(link, "array frame", arrayno - 1, 3);
  frame_head(link, kWrite, arrayno);
  mhz_pulse(link);
  write_1bit(link, 0);
  for (uint8_t cell : cells) {
    write_1bit(link, cell);
    count_cell(link);
  }
  mhz_pulse(link);
  write_1bit(link, 0);
  write_1bit(link, 1);
  write_1bit(link, 1);
}

// --- arrays in memory -----------------------------------------------------

void mov38(Cells& destination, const Cells& source) {
  for (size_t i = 0; i < destination.size(); ++i) destination[i] = source[i];
}

uint8_t cmp38(const Cells& startadr1, const Cells& startadr2) {
  for (size_t i = 0; i < startadr1.size(); ++i) {
    if (startadr1[i] != startadr2[i]) return 0;
  }
  return 1;
}

}  // namespace k55
