// The link seam: the port registers and the clock that times the lines.
#pragma once

#include "link/clock.h"
#include "link/port.h"

namespace k55 {

struct Link {
  Port& port;
  Clock& clock;
};

}  // namespace k55
