// The link seam: the port registers and the clock that times the lines.
#pragma once

#include "link/clock.h"
#include "link/port.h"

namespace k55 {

// Told of each byte and cell as it crosses the cable, so the operator can see
// a transfer's progress.
class TransferMeter {
 public:
  virtual ~TransferMeter() = default;
  virtual void eeprom_byte() = 0;
  virtual void array_cell() = 0;
};

struct Link {
  Port& port;
  Clock& clock;
  TransferMeter* meter = nullptr;
};

inline void count_byte(Link& link) {
  if (link.meter) link.meter->eeprom_byte();
}

inline void count_cell(Link& link) {
  if (link.meter) link.meter->array_cell();
}

}  // namespace k55
