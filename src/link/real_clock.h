// Real time from the monotonic clock, for the real port (and for the virtual
// pager when it is asked to keep real time).
#pragma once

#include <cstdint>

#include "link/clock.h"

namespace k55 {

class RealClock : public Clock {
 public:
  RealClock();
  // Sleeps through the long part of the wait and spins the last stretch.
  void delay(uint32_t counts) override;
  uint64_t now_ns() const override;

 private:
  uint64_t start_ns_;
};

}  // namespace k55
