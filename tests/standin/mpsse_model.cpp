/*
 * Executes a stream of MPSSE commands against a modelled cable, in virtual time. Bytes given to
 * run() queue up until a command is whole, then time moves on by their transfer and the command
 * sets pins, reads them or clocks. A pin's level follows from direction, value and wiring; only
 * changes go to the cable, and each one counts towards an optional limit at which the cable is
 * pulled out. Replies are queued with the time they were made.
 */
#include "standin/mpsse_model.h"

namespace k55::standin {

namespace {

// A command added here also needs its length in length(), or run() answers it as a bad command,
// and a case in execute() if it has an effect.
enum Command : uint8_t {
  kSetLow = 0x80,
  kReadLow = 0x81,
  kSetHigh = 0x82,
  kReadHigh = 0x83,
  kLoopbackOn = 0x84,
  kLoopbackOff = 0x85,
  kDivisor = 0x86,
  kSendImmediate = 0x87,
  kDivideBy5Off = 0x8A,
  kDivideBy5On = 0x8B,
  kThreePhaseOn = 0x8C,
  kThreePhaseOff = 0x8D,
  kClockBits = 0x8E,   // n: n+1 clock bits, no data
  kClockBytes = 0x8F,  // n (16 bits): (n+1)*8 clock bits, no data
  kAdaptiveOn = 0x96,
  kAdaptiveOff = 0x97,
};

}  // namespace

MpsseEngine::MpsseEngine(CableSide& cable, DeviceTime& time, const GpioWiring& wiring)
    : cable_(cable), time_(time), wire_of_(kPins, -1), shown_(kPins, false) {
  for (int w = 0; w < kWireCount; ++w) {
    if (wiring.lines[w] < kPins) wire_of_[wiring.lines[w]] = w;
  }
  for (int i = 0; i < kPins; ++i) {
    const int w = wire_of_[i];
    if (w < 0 || !kWires[w].output) continue;
    // Driven directly and not through update(), which would skip a wire resting low because shown_
    // starts as false. These first levels do not count as changes.
    shown_[i] = pin(i);
    cable_.drive(kWires[w].pin, shown_[i]);
  }
}

// Switching on resets the engine just as switching off does: every pin becomes an input and the
// clock returns to its slowest prescale. Directions are cleared before the updates because pin()
// reads them.
void MpsseEngine::enable(bool on) {
  enabled_ = on;
  pending_.clear();
  direction_[0] = direction_[1] = 0;
  divide_by_5_ = true;
  divisor_ = 0;
  for (int i = 0; i < kPins; ++i) update(i);
}

// For example, index 10 is bit 2 of byte 1.
bool MpsseEngine::pin(int index) const {
  const int byte = index / 8;
  const uint8_t bit = static_cast<uint8_t>(1u << (index % 8));
  if (direction_[byte] & bit) return (value_[byte] & bit) != 0;
  const int w = wire_of_[index];
  if (w >= 0 && kWires[w].output) return rest_level(kWires[w].wire);
  return true;  // the chip's own weak pull-up
}

bool MpsseEngine::driven(int cable_pin) const {
  for (int i = 0; i < kPins; ++i) {
    const int w = wire_of_[i];
    if (w >= 0 && kWires[w].output && kWires[w].pin == cable_pin) return shown_[i];
  }
  return false;
}

void MpsseEngine::update(int index) {
  const int w = wire_of_[index];
  if (w < 0 || !kWires[w].output) return;
  const bool level = pin(index);
  // Keeps a rewritten but equal level from reaching the cable or counting as a change.
  if (level == shown_[index]) return;
  shown_[index] = level;
  cable_.drive(kWires[w].pin, level);
  ++changes_;
  // A limit of 0 means none. stopped_ is set before the updates below, which call this method
  // again, so that they cannot enter this branch a second time.
  if (stop_after_ != 0 && changes_ >= stop_after_ && !stopped_) {
    // Pulled out: the chip lets go of every pin, which the cable's pulls
    // take to rest, and runs nothing more.
    stopped_ = true;
    enabled_ = false;
    direction_[0] = direction_[1] = 0;
    pending_.clear();
    for (int i = 0; i < kPins; ++i) update(i);
  }
}

uint64_t MpsseEngine::bit_ticks() const {
  // Two half periods of divisor + 1 each: divisor 0 gives 10 ticks with the divide by 5 and 2
  // without.
  return (uint64_t{divisor_} + 1) * 2 * (divide_by_5_ ? 5 : 1);
}

// Counts the command byte itself; 0 marks an unknown command.
size_t MpsseEngine::length(uint8_t command) {
  switch (command) {
    case kSetLow:
    case kSetHigh:
    case kDivisor:
    case kClockBytes:
      return 3;
    case kClockBits:
      return 2;
    case kReadLow:
    case kReadHigh:
    case kLoopbackOn:
    case kLoopbackOff:
    case kSendImmediate:
    case kDivideBy5Off:
    case kDivideBy5On:
    case kThreePhaseOn:
    case kThreePhaseOff:
    case kAdaptiveOn:
    case kAdaptiveOff:
      return 1;
  }
  return 0;
}

void MpsseEngine::run(const uint8_t* bytes, size_t len) {
  if (!enabled_ || stopped_) return;
  pending_.insert(pending_.end(), bytes, bytes + len);
  size_t at = 0;
  while (at < pending_.size() && enabled_) {
    const size_t n = length(pending_[at]);
    if (n == 0) {
      time_.advance(kByteTicks);
      // The reply is the bad-command mark and the offending byte. Just that byte is skipped, so
      // whatever follows is read as a new command.
      answer(kBadCommand);
      answer(pending_[at]);
      ++at;
      continue;
    }
    // The rest may come with the next call: 0x80 0x08 waits here for its direction byte.
    if (at + n > pending_.size()) break;
    time_.advance(n * kByteTicks);
    execute(&pending_[at]);
    at += n;
  }
  // A pull-out during execute() has already emptied the queue, so erasing `at` bytes below would
  // run past its end.
  if (!enabled_) {
    pending_.clear();
    return;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
}

// `c` holds the command's own bytes only (length()).
void MpsseEngine::execute(const uint8_t* c) {
  // Low byte first: 0x1D 0x00 is 29. Call it only for three-byte commands.
  const auto arg = [c] { return static_cast<uint16_t>(c[1] | (c[2] << 8)); };
  switch (c[0]) {
    case kSetLow:
      return set_byte(0, c[1], c[2]);
    case kSetHigh:
      return set_byte(1, c[1], c[2]);
    case kReadLow:
      return answer(read_byte(0));
    case kReadHigh:
      return answer(read_byte(1));
    case kDivisor:
      divisor_ = arg();
      return;
    case kDivideBy5Off:
      divide_by_5_ = false;
      return;
    case kDivideBy5On:
      divide_by_5_ = true;
      return;
    case kClockBits:
      time_.advance((uint64_t{c[1]} + 1) * bit_ticks());
      return;
    case kClockBytes:
      // The count is 64 bits wide because 65536 * 8 bits at 655360 ticks each is about 3.4e11.
      time_.advance((uint64_t{arg()} + 1) * 8 * bit_ticks());
      return;
    case kSendImmediate:
      // Marks the replies queued so far; later ones start unmarked.
      for (ReplyByte& r : replies_) r.immediate = true;
      return;
  }
  // Loopback, three-phase and adaptive clocking change nothing a cable of
  // GPIO pins sees.
}

void MpsseEngine::set_byte(int byte, uint8_t value, uint8_t direction) {
  value_[byte] = value;
  direction_[byte] = direction;
  // Pins change one after another, lowest first, and the rest are left alone once the cable is
  // pulled out.
  for (int i = byte * 8; i < byte * 8 + 8 && !stopped_; ++i) update(i);
}

// Each pin reads its level: an output its drive, an input its wire's pin on
// the cable, or the chip's pull-up while nothing drives that pin.
uint8_t MpsseEngine::read_byte(int byte) {
  uint8_t value = 0;
  for (int b = 0; b < 8; ++b) {
    const int i = byte * 8 + b;
    const int w = wire_of_[i];
    bool level = pin(i);
    // An output wire whose pin is an input keeps the rest level from pin().
    if (!(direction_[byte] & (1u << b)) && w >= 0 && !kWires[w].output) {
      const int p = kWires[w].pin;
      level = cable_.floats(p) ? true : cable_.level(p);
    }
    if (level) value = static_cast<uint8_t>(value | (1u << b));
  }
  return value;
}

void MpsseEngine::answer(uint8_t value) {
  replies_.push_back({value, time_.now_ns(), false});
}

}  // namespace k55::standin
