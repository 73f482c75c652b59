/*
 * Turns changes of SCL and SDA into bus conditions and runs a serial memory chip on them. Data
 * bits are taken in on clock rises, and on clock falls the chip changes its output, acknowledges
 * or moves to the next byte. Written bytes gather in a buffer of one page and reach the cells only
 * at a stop, which also begins the busy time in which starts go unanswered. Reads come straight
 * from the cells at a pointer that both directions move.
 */
#include "pager/eeprom_model.h"

namespace k55::pager {

// -- bridge ----------------------------------------------------------------

std::optional<BusCondition> TwoWireBridge::scl_changed(bool scl) {
  if (scl == scl_) return std::nullopt;
  scl_ = scl;
  return scl ? BusCondition::clock_rise : BusCondition::clock_fall;
}

std::optional<BusCondition> TwoWireBridge::sda_changed(bool sda) {
  if (sda == sda_) return std::nullopt;
  // Recorded even while the clock is low, so that the next change is compared with the level the
  // bus really has.
  sda_ = sda;
  if (!scl_) return std::nullopt;  // data may change while the clock is low
  return sda ? BusCondition::stop : BusCondition::start;
}

// -- chip ------------------------------------------------------------------

EepromModel::EepromModel(const EepromParams& params, std::span<uint8_t> cells, PagerLog& log,
                         Options options)
    : params_(params), cells_(cells), log_(log), options_(options), pending_(params.page) {}

// Either change drops the byte in progress and releases SDA. The pointer and the busy time carry
// over, so a write cycle runs on through a reset.
void EepromModel::set_enabled(bool enabled) {
  enabled_ = enabled;
  state_ = State::idle;
  ninth_ = false;
  sda_out_ = true;
}

void EepromModel::on(BusCondition condition, bool sda, uint64_t t_ns) {
  if (!enabled_) return;
  switch (condition) {
    case BusCondition::stop:
      return stop(t_ns);
    case BusCondition::clock_rise:
      return rise(sda, t_ns);
    case BusCondition::clock_fall:
      return fall(t_ns);
    case BusCondition::start:
      return start(t_ns);
  }
}

void EepromModel::start(uint64_t t_ns) {
  sda_out_ = true;
  ninth_ = false;
  // Deaf while writing: the start is counted against the master, and nothing
  // up to the next start is answered.
  if (busy(t_ns)) {
    log_.add(Event::busy, t_ns);
    log_.violation(Violation::write_cycle, t_ns);
    state_ = State::idle;
    return;
  }
  // A repeated start abandons a page write that has had no stop.
  std::fill(pending_.begin(), pending_.end(), std::nullopt);
  pending_any_ = false;
  log_.add(Event::start, t_ns);
  state_ = State::device_address;
  bit_ = 0;
  shift_ = 0;
}

void EepromModel::stop(uint64_t t_ns) {
  log_.add(Event::stop, t_ns);
  sda_out_ = true;
  ninth_ = false;
  // The clock rise that leads up to a stop has already shifted one bit in as if a new byte began;
  // going idle drops it, and the next start clears the count.
  state_ = State::idle;
  // Here no busy time begins, so the next start is answered at once; it also clears the bytes a
  // read-only chip has buffered.
  if (!pending_any_ || options_.readonly) return;
  // The mask needs a page size that is a power of two: with 8, a write that began at 0x13 has its
  // base at 0x10.
  const uint8_t base = write_start_ & ~(params_.page - 1);
  for (int i = 0; i < params_.page; ++i)
    if (pending_[i]) cells_[base + i] = *pending_[i];
  std::fill(pending_.begin(), pending_.end(), std::nullopt);
  pending_any_ = false;
  busy_until_ns_ = t_ns + params_.write_cycle_ns;
  log_.add(Event::page_stored, t_ns, write_start_);
  if (stored_) stored_();
}

void EepromModel::rise(bool sda, uint64_t t_ns) {
  switch (state_) {
    case State::device_address:
    case State::word_address:
    case State::write_data:
      // The rise of the acknowledge clock carries no data bit.
      if (ninth_ || bit_ == 8) return;
      shift_ = static_cast<uint8_t>(shift_ << 1 | (sda ? 1 : 0));
      ++bit_;
      return;
    case State::read_data:
      if (!ninth_) {
        ++bit_;
        return;
      }
      // The master's acknowledge: low asks for the next byte.
      master_ack_ = !sda;
      log_.add(master_ack_ ? Event::ack : Event::nack, t_ns);
      return;
    case State::idle:
    case State::wait_stop:
      return;
  }
}

void EepromModel::fall(uint64_t t_ns) {
  switch (state_) {
    case State::device_address:
    case State::word_address:
    case State::write_data:
      if (ninth_) {
        // End of the acknowledge clock: let go of SDA, go on.
        ninth_ = false;
        sda_out_ = true;
        state_ = next_;
        bit_ = 0;
        shift_ = 0;
        if (state_ == State::read_data) load_byte();
      } else if (bit_ == 8) {
        ninth_ = true;
        // An acknowledge is a low level, hence the inversion.
        sda_out_ = !received(shift_, t_ns);
      }
      return;
    case State::read_data:
      if (ninth_) {
        ninth_ = false;
        if (master_ack_) {
          load_byte();
        } else {
          state_ = State::wait_stop;
        }
      } else if (bit_ < 8) {
        // load_byte() has already put out bit 7, so after the first rise bit_ is 1 and this fall
        // puts out bit 6.
        sda_out_ = (shift_ >> (7 - bit_) & 1) != 0;
      } else {
        log_.add(Event::data_read, t_ns, shift_);
        ninth_ = true;
        sda_out_ = true;
      }
      return;
    case State::idle:
    case State::wait_stop:
      return;
  }
}

bool EepromModel::received(uint8_t byte, uint64_t t_ns) {
  switch (state_) {
    case State::device_address:
      // The lowest bit is the direction: with code 0x50, 0xA0 asks for a write and 0xA1 for a
      // read.
      if ((byte >> 1) != params_.device_code) {
        log_.add(Event::address_other, t_ns, byte);
        next_ = State::wait_stop;
        return false;
      }
      log_.add((byte & 1) ? Event::address_read : Event::address_write, t_ns, byte);
      next_ = (byte & 1) ? State::read_data : State::word_address;
      break;
    case State::word_address:
      log_.add(Event::word_address, t_ns, byte);
      pointer_ = static_cast<uint8_t>(byte % params_.size);
      // Kept apart because pointer_ moves with each byte, while the stop still needs the page. A
      // repeated start leaves pointer_ alone, so a read can begin at the address just sent.
      write_start_ = pointer_;
      next_ = State::write_data;
      break;
    case State::write_data: {
      log_.add(Event::data_write, t_ns, byte);
      const int in_page = pointer_ % params_.page;
      pending_[in_page] = byte;
      pending_any_ = true;
      // Rolls over inside the page: with 8 bytes, 0x17 is followed by 0x10, and a ninth byte
      // replaces the first.
      pointer_ = static_cast<uint8_t>(pointer_ - in_page + (in_page + 1) % params_.page);
      next_ = State::write_data;
      break;
    }
    case State::read_data:
    case State::idle:
    case State::wait_stop:
      return false;
  }
  log_.add(Event::ack, t_ns);
  return true;
}

// Puts the byte at the pointer on SDA, its first bit at once.
void EepromModel::load_byte() {
  shift_ = cells_[pointer_];
  // Only the byte on its way out is inverted; the cell keeps its value.
  if (pointer_ == options_.flip_address) shift_ ^= options_.flip_mask;
  // Unlike a write, a read runs on across pages and wraps at the end of the memory.
  pointer_ = static_cast<uint8_t>((pointer_ + 1) % params_.size);
  bit_ = 0;
  sda_out_ = (shift_ & 0x80) != 0;
}

}  // namespace k55::pager
