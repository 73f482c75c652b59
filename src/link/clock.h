// The clock seam: delays counted in clocks of the PC's interval timer.
#pragma once

#include <cstdint>

namespace k55 {

inline constexpr uint32_t kTimerHz = 1193182;

// Nanoseconds that `counts` timer clocks last, rounded up so that no delay
// looks shorter than its count.
inline constexpr uint64_t counts_to_ns(uint64_t counts) {
  return (counts * 1000000000ull + kTimerHz - 1) / kTimerHz;
}

class Clock {
 public:
  virtual ~Clock() = default;
  // Returns no sooner than `counts` timer clocks after the call.
  virtual void delay(uint32_t counts) = 0;
  // Time since the clock was made, in nanoseconds.
  virtual uint64_t now_ns() const = 0;
};

// Virtual time: a delay advances the clock at once by exactly its count.
class VirtualClock : public Clock {
 public:
  void delay(uint32_t counts) override { counts_ += counts; }
  uint64_t now_ns() const override { return counts_to_ns(counts_); }
  uint64_t now_counts() const { return counts_; }

 private:
  uint64_t counts_ = 0;
};

}  // namespace k55
