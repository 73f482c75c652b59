// The link seam: the cable's lines and the clock that times them.
#pragma once

#include <csignal>
#include <stdexcept>
#include <string>

#include "link/cable.h"
#include "link/clock.h"

namespace k55 {

// Told of each byte and cell as it crosses the cable, so the operator can see
// a transfer's progress.
class TransferMeter {
 public:
  virtual ~TransferMeter() = default;
  virtual void eeprom_byte() = 0;
  virtual void array_cell() = 0;
};

// Set (from a signal handler too) when a transfer under way is to stop at
// the next EEPROM page or array frame boundary, never inside one: a STOP in
// the middle of a page makes the EEPROM store the bytes it has, and a frame
// cut short leaves the decoder's array half changed.
struct StopRequest {
  volatile std::sig_atomic_t asked = 0;
};

// Thrown at the boundary where a transfer stopped as asked; what() tells how
// far it got ("after EEPROM page 5 of 16"). The bus is idle when it is thrown.
class TransferStopped : public std::runtime_error {
 public:
  // `untouched`: stopped before the transfer's first write, so that the
  // pager holds what it held before.
  explicit TransferStopped(const std::string& what, bool untouched = false)
      : std::runtime_error(what), untouched_(untouched) {}
  bool untouched() const { return untouched_; }

 private:
  bool untouched_;
};

struct Link {
  Cable& cable;
  Clock& clock;
  TransferMeter* meter = nullptr;
  const StopRequest* stop = nullptr;
};

// At a boundary between two units of a transfer: throws TransferStopped
// ("after UNIT done of total") when a stop is asked.
inline void stop_point(const Link& link, const char* unit, int done, int total) {
  if (link.stop == nullptr || link.stop->asked == 0) return;
  throw TransferStopped(
      "after " + std::string(unit) + " " + std::to_string(done) + " of " + std::to_string(total),
      done == 0);
}

inline void count_byte(Link& link) {
  if (link.meter) link.meter->eeprom_byte();
}

inline void count_cell(Link& link) {
  if (link.meter) link.meter->array_cell();
}

}  // namespace k55
