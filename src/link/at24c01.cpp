#include "link/at24c01.h"

#include <stdexcept>

#include "link/lines.h"

namespace k55 {

namespace {

constexpr uint8_t kWriteAddress = 0xA0;
constexpr uint8_t kReadAddress = 0xA1;
constexpr int kPageBytes = 8;

uint8_t device_address(uint8_t base, uint8_t eepage) {
  return static_cast<uint8_t>(base | ((eepage << 1) & 0x0E));
}

}  // namespace

// --- bus conditions -------------------------------------------------------

// START: SDA falls while SCL is high. Bus idle or SCL low on entry; SCL low on exit.
void e2start(Link& link) {
  set_sda(link);
  set_scl(link);
  clr_sda(link);
  clr_scl(link);
}

// STOP: SDA rises while SCL is high. SCL low or bus idle on entry; bus idle on exit.
void e2stop(Link& link) {
  clr_scl(link);
  clr_sda(link);
  set_scl(link);
  set_sda(link);
}

// Master's acknowledge: SDA low through a clock. SCL low on entry and exit.
void ack_out(Link& link) {
  clr_sda(link);
  set_scl(link);
  clr_scl(link);
  set_sda(link);
}

// Ninth clock of a sent byte. SCL low on entry and exit. The sample is not
// looked at: a missing acknowledge shows only in the read-back.
void ack_in(Link& link) {
  set_scl(link);
  rd_sda(link);
  clr_scl(link);
}

// Takes the bus: reset low, then a stop. Bus idle on exit.
void ini_pin(Link& link) {
  clr_reset(link);
  delay(link, kBusTake);
  e2stop(link);
}

// Gives the bus back: a stop, then reset high. Bus idle on exit.
void release_pin(Link& link) {
  e2stop(link);
  set_reset(link);
}

// --- bytes ----------------------------------------------------------------

// Most significant bit first. SCL low on entry and exit; SDA left at the last bit.
void wr_8bits(Link& link, uint8_t dataout) {
  for (uint8_t mask = 0x80; mask != 0; mask >>= 1) {
    if ((dataout & mask) == mask) {
      set_sda(link);
    } else {
      clr_sda(link);
    }
    set_scl(link);
    clr_scl(link);
  }
}

// Each bit sampled while SCL is low. SCL low on entry and exit; SDA released.
// Returns the byte.
uint8_t rd_8bits(Link& link) {
  uint8_t result = 0;
  for (uint8_t mask = 0x80; mask != 0; mask >>= 1) {
    if (rd_sda(link) == 1) {
      result |= mask;
    } else {
      result &= static_cast<uint8_t>(~mask);
    }
    set_scl(link);
    clr_scl(link);
  }
  return result;
}

// --- transfers ------------------------------------------------------------

// S, address for writing, A, word address, A: loads the address pointer and
// leaves the bus busy with SCL low.
void dummy_wr(Link& link, uint8_t eepage, uint8_t eewadr) {
  e2start(link);
  wr_8bits(link, device_address(kWriteAddress, eepage));
  ack_in(link);
  wr_8bits(link, eewadr);
  ack_in(link);
}

// (Repeated) start and address for reading, A. SCL low on exit.
void dadr_rd(Link& link, uint8_t eepage) {
  e2start(link);
  wr_8bits(link, device_address(kReadAddress, eepage));
  ack_in(link);
}

// Bus idle on entry and exit.
bool address_acknowledged(Link& link, uint8_t eepage) {
  e2start(link);
  wr_8bits(link, device_address(kWriteAddress, eepage));
  set_scl(link);
  const bool acknowledged = rd_sda(link) == 0;
  clr_scl(link);
  e2stop(link);
  return acknowledged;
}

// One sequential read of all 128 bytes from word address 0. Bus idle on entry and exit.
void rd_page(Link& link, Image& databufin, uint8_t eepage) {
  dummy_wr(link, eepage, 0x00);
  dadr_rd(link, eepage);
  const size_t last = databufin.size() - 1;
  for (size_t i = 0; i < last; ++i) {
    databufin[i] = rd_8bits(link);
    ack_out(link);
    count_byte(link);
  }
  databufin[last] = rd_8bits(link);
  count_byte(link);
  // No acknowledge: a ninth clock with SDA still released.
  set_scl(link);
  clr_scl(link);
  e2stop(link);
}

// One page write of eight bytes, then the write-cycle wait. Bus idle on entry and exit.
void wr_8bytes(Link& link, const Image& databufout, uint8_t eepage, uint8_t eewadr,
               int16_t bufcnt) {
  if (bufcnt < 0 || bufcnt > static_cast<int>(databufout.size()) - kPageBytes) {
    throw std::out_of_range("page write outside the image");
  }
  dummy_wr(link, eepage, eewadr);
  for (int i = 0; i < kPageBytes; ++i) {
    wr_8bits(link, databufout[bufcnt + i]);
    ack_in(link);
    count_byte(link);
  }
  e2stop(link);
  delay(link, kLongWait);
}

// Sixteen page writes, word addresses 0, 8, ..., 120. A stop asked is taken
// only between two pages.
void wr_page(Link& link, const Image& databufout, uint8_t eepage) {
  const int size = static_cast<int>(databufout.size());
  for (int adr = 0; adr < size; adr += kPageBytes) {
    stop_point(link, "EEPROM page", adr / kPageBytes, size / kPageBytes);
    wr_8bytes(link, databufout, eepage, static_cast<uint8_t>(adr), static_cast<int16_t>(adr));
  }
}

uint8_t verifybuf(const Image& databufin, const Image& databufout) {
  uint8_t result = 1;
  for (size_t i = 0; i < databufin.size() && result == 1; ++i) {
    if (databufin[i] != databufout[i]) result = 0;
  }
  return result;
}

}  // namespace k55
